/** The pattern maker's records: the request, issues, templates, drafts and pieces. */
import type { PaletteEntry, Pattern, YarnInfo } from '../core';
import type { Point } from './numeric';

export interface GarmentGauge {
  stitchesPer4in: number;
  rowsPer4in: number;
}

/** The maker's request. Read from files too, so every field is checked before use (see the common check). */
export interface GarmentInput {
  size: string;
  fit?: string;
  stitch?: string;
  gauge?: GarmentGauge;
  measurements?: Record<string, number>;
  lengthAdjust?: number;
  sleeveAdjust?: number;
  cup?: string;
  stripes?: string;
  stripeOrder?: StripeEntry[];
  crown?: string;
  brim?: string;
  skirtStyle?: string;
  skirtLength?: string;
  chartOrientation?: string;
  letterChest?: string;
  letterHood?: string;
  letterHoodBack?: string;
  letterSleeve?: string;
  finishedPreview?: number;
  dressRevision?: number;
  exportMetadata?: boolean;
  separateRightSleeve?: boolean;
  sleeveBackFaces?: boolean;
  separateCollarLining?: boolean;
  pockets?: boolean;
  plainRibs?: boolean;
  smallPockets?: boolean;
  neckCord?: boolean;
  hood?: boolean;
  hoodUp?: boolean;
  neckBand?: boolean;
  drawstring?: boolean;
  backNeckBand?: { height: number };
  childPocket?: Record<string, number>;
  childClosure?: Record<string, unknown>;
}

export type StripeEntry = 'MC' | 'A' | 'B';

export type Severity = 'error' | 'warning';

export interface GarmentIssue {
  severity: Severity;
  code: string;
  fields: string[];
  params: Record<string, string | number>;
  message: string;
  suggested?: number;
}

export interface ValidationAnswer {
  errors: GarmentIssue[];
  warnings: GarmentIssue[];
}

/** An error raised by a draft: the first error, with the whole list. */
export class DraftError extends Error {
  override readonly name = 'DraftError';
  constructor(
    readonly code: string,
    message: string,
    readonly fields: string[] = [],
    readonly issues: GarmentIssue[] = [],
  ) {
    super(message);
  }
}

/** A row with no stitches; each family turns it into its own code. */
export class RowCollapseError extends Error {
  override readonly name = 'RowCollapseError';
  constructor(readonly pieceId: string) {
    super(`A row of the ${pieceId} has no stitches.`);
  }
}

export const isDraftError = (e: unknown): e is DraftError => e instanceof DraftError;

export type Shape = 'mens' | 'womens' | 'kids' | 'unisex' | 'adult';

export interface FitOption {
  id: string;
  available: boolean;
  ease: number;
  easeUnit?: 'fractionOfHead';
  easeBySize?: Record<string, number>;
}

export interface StitchOption {
  id: string;
  available: boolean;
}

export interface SectionDef {
  id: string;
  fallback: string | null;
  default?: { name: string; hex: string };
}

export interface BodyWorksheet {
  id: 'men' | 'women' | 'kids';
  order: number;
  widthBodyFields: string[];
  widthScale: number;
  lengthField: string;
}

/** A text source: one lookup of a key with optional values. */
export interface GarmentWording {
  text(key: string, values?: Record<string, string | number>): string;
  /** Whether the key has a text of its own. */
  has(key: string): boolean;
}

export type FinishedRecord = Record<string, number>;

export interface GarmentTemplate {
  id: string;
  shape: Shape;
  status: 'available' | 'comingSoon';
  sizes: readonly string[];
  estimatedSizes: readonly string[];
  fits: readonly FitOption[];
  stitches: readonly StitchOption[];
  sections: readonly SectionDef[];
  defaultGauge: GarmentGauge;
  bodyWorksheet?: BodyWorksheet;
  prefill(size: string): Record<string, number>;
  /** Present where this engine drafts; the others are not built yet. */
  validate?(input: unknown, wording?: GarmentWording): ValidationAnswer;
  finishedMeasurements?(input: GarmentInput): FinishedRecord;
  draft?(input: GarmentInput, wording?: GarmentWording): GarmentDraft;
}

export type ConstructionKind = 'bottomUp' | 'topDown' | 'sidewaysBand' | 'inRound';
export type DirectionLabel = 'crown' | 'neck' | 'brim' | 'hem' | 'attach' | 'free' | 'start' | 'end';
export type Edge = 'top' | 'bottom' | 'left' | 'right';

export interface ConstructionDirection {
  kind: ConstructionKind;
  rowsFrom: 'bottom' | 'top' | 'left';
  startLabel: DirectionLabel;
  endLabel: DirectionLabel;
  attachEdge?: Edge;
  stitchesFrom?: 'top' | 'bottom';
  bandAxis?: 'horizontal' | 'vertical';
  fold?: { axis: 'rows' | 'columns'; at: number; visible: 'first' | 'last'; turn: boolean };
  railAxis?: 'rows' | 'columns';
  railStart?: Edge;
  railReverse?: boolean;
}

export type Worked = 'bottomUp' | 'sideways' | 'folded' | 'rounds' | 'attachedRows' | 'edging' | 'inRound' | 'round';

export type Run = [number, number];

export interface ShapingEvent {
  row: number;
  from: number;
  to: number;
  leftEdge: number;
  rightEdge: number;
  kind: 'split' | 'join' | 'shape';
}

export interface Notch {
  id: string;
  kind: 'single' | 'double';
  at: Point;
  row: number;
  col: number;
  meets: string;
  seamDistanceFromUnderarm?: number;
}

export interface RibJoin {
  edgeStitches: number;
  ribRows: number;
  rowPairs: number;
  advance1: number;
  advance2: number;
  advance3plus: number;
  ratio: number;
  advances?: number[];
}

export interface GarmentPiece {
  id: string;
  qty: number;
  section: string;
  construction: 'shaped' | 'band';
  worked: Worked;
  constructionDirection: ConstructionDirection;
  backLoopOnly: boolean;
  backLoopFromRow?: number;
  stitch?: 'sc' | 'dc';
  cols: number;
  rows: number;
  baseStitches: number;
  gauge: GarmentGauge;
  profile: Run[][];
  intervals: Run[][];
  rowCounts: number[];
  totalStitches: number;
  shaping: ShapingEvent[];
  dividers: { row: number; col: number }[];
  landmarks: { id: string; row: number }[];
  sectionByColumn: string[];
  sectionByCell?: string[][];
  outline: Point[];
  finished: Record<string, number>;
  counts: Record<string, number>;
  matchPoints: Record<string, unknown>;
  notches: Notch[];
  parts: { id: string; row: number; col: number }[];
  noteCodes: string[];
  join?: RibJoin;
  slitRows?: [number, number];
  mirrorOf?: string;
  /** Worked like its mirror image and turned over: the chart starts bottom left, left-handed. */
  leftHanded?: boolean;
  sleeveSide?: 'left' | 'right';
  sleeveFaces?: { back: [number, number]; front: [number, number] };
  chartZones?: unknown[];
  materialExtras?: Record<string, unknown>;
  /** Values for the piece's note placeholders. */
  noteValues?: Record<string, string | number>;
  [more: string]: unknown;
}

export interface MeasurementField {
  field: string;
  meaning: string;
  label: string;
  labelKey: string;
  visibility: 'finished' | 'drafting';
  value: number;
}

export interface GarmentDraft {
  garmentId: string;
  shape: Shape;
  size: string;
  fit: string;
  stitch: string;
  status: 'draft';
  gauge: GarmentGauge;
  ribGauge: GarmentGauge;
  finished: FinishedRecord;
  measurementFields?: MeasurementField[];
  pieces: GarmentPiece[];
  pieceCount: number;
  sections: SectionDef[];
  warnings: GarmentIssue[];
  noteCodes: string[];
  measurements: Record<string, number>;
}

export interface ColourChoice {
  name: string;
  hex: string;
  yarn?: YarnInfo;
}

export interface GarmentColours {
  colors: (Omit<PaletteEntry, 'order' | 'symbolId' | 'abbrev'> & { sections: string[]; hex: string; abbrev: string; symbolId: string; nameAuto: boolean })[];
  keyOfSection: Record<string, number>;
}

export interface GarmentPatternSet {
  colors: GarmentColours;
  assembly: AssemblyRecipe;
  pieces: { piece: GarmentPiece; pattern: Pattern; bust?: { piece: GarmentPiece; pattern: Pattern } }[];
}

export interface AssemblyPieceLine {
  name: string;
  qty: number;
  pieceId?: string;
  requiresPieceIds?: string[];
}

export interface AssemblyStep {
  key: string;
  params: Record<string, string | number>;
  pieceIds?: string[];
  sewnPieceIds?: string[];
}

export interface AssemblyRecipe {
  pieces: AssemblyPieceLine[];
  steps: AssemblyStep[];
  sewnPieceIds?: string[];
}
