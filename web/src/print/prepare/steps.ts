/**
 * The steps of a print preparation, the same in the worker and on the
 * interface thread: check the pieces, draft the sizes (through the package
 * builder), and lay out the documents, yielding between steps so that a
 * cancellation is seen.
 */
import type { Pattern } from '../../core';
import type { PrintFonts } from '../pdf-page';
import { PrintFont } from '../print-font';
import { layoutPrintDocument, type PrintDocument } from '../print-document';
import { PrintBudget } from './budget';
import { chartDocumentInput } from './chart-input';
import { PreparationError, preparationTexts, throwIfCancelled } from './errors';
import { COVER_LONG_SIDE, COVER_MARGIN, sceneGarmentCover, type GarmentCoverRenderer } from './garment-cover';
import type { PackageContext, PrintPackages } from './packages';
import type { PrepareProgress, PrepareRequest, PrepareResult } from './types';

export interface StepOptions {
  packages: PrintPackages | null;
  onProgress?: (progress: PrepareProgress) => void;
  signal?: AbortSignal;
  /** The cover renderer; the garment scene's (else the plain cover) when absent. */
  garmentCover?: GarmentCoverRenderer;
  /** The fonts already made from the request's bytes. */
  fonts?: PrintFonts;
}

const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export function fontsFromBytes(bytes: PrepareRequest['fontBytes']): PrintFonts {
  return { sans: new PrintFont(bytes.sans), sansBold: new PrintFont(bytes.sansBold), mono: new PrintFont(bytes.mono), monoBold: new PrintFont(bytes.monoBold) };
}

/** A request that needs a package: several sizes, or a garment of several pieces. */
export const needsPackage = (request: Pick<PrepareRequest, 'requestedSizes' | 'pieces'>) => request.requestedSizes.length > 0 || request.pieces.length > 1;

export async function runPreparation(request: PrepareRequest, options: StepOptions): Promise<PrepareResult> {
  const text = preparationTexts(request.strings, request.locale);
  const step = async (progress: PrepareProgress) => {
    options.onProgress?.(progress);
    await turn();
    throwIfCancelled(options.signal);
  };
  const sizeTotal = Math.max(1, request.requestedSizes.length);
  await step({ phase: 'checking', done: 0, total: sizeTotal });

  if (request.pieces.length === 0) throw new PreparationError(text('print.prepare.noPieces'));
  const pieceName = (i: number) => request.pieceNames[i]?.trim() || text('print.prepare.pieceNumber', { number: i + 1 });
  request.pieces.forEach((piece, i) => {
    if (!piece) throw new PreparationError(text('print.prepare.unreadablePiece', { piece: pieceName(i) }));
  });
  request.pieceQuantities?.forEach((quantity, i) => {
    if (quantity !== null && !(Number.isInteger(quantity) && quantity >= 1 && quantity <= 99)) {
      throw new PreparationError(text('print.prepare.invalidQuantity', { piece: pieceName(i), quantity: String(quantity) }));
    }
  });
  const pieces = request.pieces as readonly Pattern[];
  const fonts = options.fonts ?? fontsFromBytes(request.fontBytes);
  const renderCover = options.garmentCover ?? sceneGarmentCover;
  const chartInput = (pattern: Pattern) => chartDocumentInput({
    pattern, settings: request.settings, fonts, locale: request.locale, choice: request.choice,
    options: request.inputOptions, coverPicture: request.coverPicture, yarnLookup: request.yarnLookup,
  });
  const garmentCover = (list: readonly Pattern[]) => renderCover(list, COVER_LONG_SIDE, COVER_MARGIN);

  if (options.packages && needsPackage(request)) {
    const context: PackageContext = { fonts, budget: new PrintBudget(), step, text, chartInput, garmentCover };
    const result = await options.packages.prepare(request, context);
    throwIfCancelled(options.signal);
    return result;
  }

  // Without a package builder every piece in scope prints as it is, one document after another.
  const keys = request.pieceKeys ?? [];
  const chosen = request.pieceIds.length > 0 ? request.pieceIds.map((id) => {
    const index = keys.indexOf(id);
    if (index < 0) throw new PreparationError(text('print.prepare.missingPiece', { piece: id }));
    return pieces[index]!;
  }) : pieces;
  await step({ phase: 'layout', done: 0, total: chosen.length });
  const cover = request.renderGarmentCover && pieces.length > 1 ? garmentCover(pieces) : null;
  const inputs = chosen.map((pattern, i) => {
    const input = chartInput(pattern);
    if (i === 0 && cover) input.coverPicture = cover;
    if (i > 0) input.settings = { ...input.settings, sections: { ...input.settings.sections, cover: false } };
    return input;
  });
  let documents: PrintDocument[] = inputs.map((input) => layoutPrintDocument(input));
  if (documents.length > 1) {
    // The page numbers run through the whole package.
    const total = documents.reduce((sum, d) => sum + d.pages.length, 0);
    let offset = 0;
    documents = inputs.map((input) => {
      const document = layoutPrintDocument({ ...input, pageOffset: offset, totalPages: total });
      offset += document.pages.length;
      return document;
    });
  }
  await step({ phase: 'layout', done: chosen.length, total: chosen.length });
  const first = chosen[0]!;
  return {
    documents,
    multisize: null,
    writtenAvailable: true,
    capability: null,
    currentEssentialsAvailable: true,
    chartGrid: { cols: first.grid.cols, rows: first.grid.rows },
  };
}
