/**
 * What a print preparation is asked for, what it answers, and the messages
 * between the interface and the preparation worker. Everything here is
 * plain data: it crosses to the worker by structured clone.
 */
import type { PaletteEntry, Pattern } from '../../core';
import type { PrintFontKey } from '../page-surface';
import type { PrintBrand, PrintBuyerMark, PrintDocument, PrintPicture } from '../print-document';
import type { PrintSettings } from '../print-settings';
import type { PrintLanguageChoice } from '../print-wording';

/** One yarn fact of a palette colour: its line and shade, and what the yarn library knows of it. */
export interface YarnFact { lineId: string; colorCode: string; discontinued: boolean; itemCode: boolean }
/**
 * A dye lot the maker noted for a palette key, with what the colour is
 * (`lotColourOf`): a colorway gives the same key another yarn, and that yarn's lot.
 */
export interface YarnLot { entry: number; colour: string; lot: string }
export interface YarnLookupFacts { facts: readonly YarnFact[]; lots: readonly YarnLot[] }

/** The options of a single document that are neither the chart, its fonts, its wording nor its objects. */
export interface ChartInputOptions {
  brand?: PrintBrand | null;
  noticeLine?: string;
  terms?: string;
  patternNumber?: string;
  version?: string;
  shop?: string;
  includeMakingEssentials?: boolean;
  requiredChartsNote?: string;
  garmentConstructionNote?: string;
  /** A buyer's copy: the mark every document of the package carries. */
  buyerMark?: PrintBuyerMark | null;
}

/** One colorway of a garment piece as it crosses to the worker: its name and the palette it gives the piece. */
export interface PieceColorway { id: string; name: string; active: boolean; palette: readonly PaletteEntry[] }

/** A built-in size template's sizes for a single chart. */
export interface BlankSizes { available: boolean; sizes: readonly string[]; currentSize: string | null; reason: string | null }

export interface PrepareRequest {
  /** The garment's pieces, or the one chart; null where a piece could not be read. */
  pieces: readonly (Pattern | null)[];
  pieceNames: readonly string[];
  /** The garment's keys of the pieces, which `pieceIds` name. */
  pieceKeys?: readonly string[];
  /** The garment quantity of each piece, where the garment gives one. */
  pieceQuantities?: readonly (number | null)[];
  /** Each piece's own colorways in their list order (a colorway is the piece's palette in its colours); empty where it keeps none. */
  pieceColorways?: readonly (readonly PieceColorway[])[];
  title: string;
  /** Single charts only: the maker's own size table, or a built-in template's sizes. */
  charts?: { worksheet?: unknown; blank?: BlankSizes } | null;
  settings: PrintSettings;
  fontBytes: Readonly<Record<PrintFontKey, Uint8Array>>;
  /** The interface text table, for the messages the worker writes. */
  strings: Readonly<Record<string, string>>;
  locale: string;
  choice: PrintLanguageChoice;
  instructionFormat?: string;
  inputOptions: ChartInputOptions;
  coverPicture: PrintPicture | null;
  renderGarmentCover: boolean;
  makingNotes: readonly string[];
  includeCurrentMakingNotes: boolean;
  includeCurrentAssembly: boolean;
  /** Size ids; empty asks for the chart as it is. */
  requestedSizes: readonly string[];
  /** The pieces to print, by key; empty prints every piece. */
  pieceIds: readonly string[];
  yarnLookup: YarnLookupFacts;
}

export interface ExcludedSize { size: string; pieceId: string | null; code: string }

export interface GradingCapability { available: boolean; sizes: readonly string[]; currentSize: string | null; garmentId: string | null; reason: string | null }

export interface PrepareResult {
  documents: PrintDocument[];
  multisize: { sizes: readonly string[]; excluded: readonly ExcludedSize[] } | null;
  writtenAvailable: boolean;
  capability: GradingCapability | null;
  currentEssentialsAvailable: boolean;
  chartGrid: { cols: number; rows: number } | null;
}

export type PreparePhase = 'checking' | 'drafting' | 'layout';
export interface PrepareProgress { phase: PreparePhase; done: number; total: number; size?: string }

export type WorkerAnswer =
  | { type: 'progress'; progress: PrepareProgress }
  | { type: 'complete'; result: unknown }
  | { type: 'error'; public: boolean; message: string };
