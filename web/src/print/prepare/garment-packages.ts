/**
 * The package builder of this build: a garment's pieces as one package, and
 * a garment in several sizes (each size drafted by the pattern maker,
 * checked, and printed with one colour key, a sizing table, every size's
 * charts and the written rows of all sizes combined).
 */
import type { Pattern } from '../../core';
import { measurementFields, readPatternMakerRecord, PATTERN_MAKER_KEY, type DraftedGarment, type MeasurementField } from '../../garment';
import type { PrintDocument, PrintDocumentInput } from '../print-document';
import type { PrintTranslator } from '../print-wording';
import { garmentPackageInputs, gradeSizes, layoutNumbered, packageOrder, sizeGradingCapability, type GarmentPackageWords, type GradingCapability, type PackagePiece } from '../packages';
import { chartCells } from './budget';
import { PreparationError } from './errors';
import { buildSizePackage, cellsOf, pieceKeyOf, translatorOf, type DraftedSize } from './size-package';
import type { PackageContext, PrintPackages } from './packages';
import type { ExcludedSize, PrepareRequest, PrepareResult } from './types';

/** More of one piece than any garment takes is a damaged record, not a pattern. */
const MAX_QUANTITY = 99;

/** The package's pieces from the request: names, how often each is made and the sleeve side from the pattern maker's record. */
export function packagePieces(request: Pick<PrepareRequest, 'pieceNames' | 'pieceKeys' | 'pieceQuantities' | 'pieceColorways'>, patterns: readonly Pattern[]): PackagePiece[] {
  return patterns.map((pattern, i) => {
    const colorways = request.pieceColorways?.[i] ?? [];
    const record = readPatternMakerRecord(pattern.extensions[PATTERN_MAKER_KEY]);
    // The record's count is checked with the others before anything is laid out.
    const recordQty = record && record.qty !== undefined ? (record.qty as number) : null;
    const side = record?.sleeveSide === 'left' || record?.sleeveSide === 'right' ? record.sleeveSide : undefined;
    return {
      id: request.pieceKeys?.[i] ?? (typeof record?.pieceId === 'string' ? record.pieceId : String(i)),
      name: request.pieceNames[i]?.trim() || (typeof record?.pieceName === 'string' ? record.pieceName : ''),
      quantity: request.pieceQuantities?.[i] ?? recordQty ?? 1,
      pattern, notes: [],
      ...(side ? { sleeveSide: side } : {}),
      ...(colorways.length > 0 ? {
        colorways: colorways.map((c) => ({ id: c.id, name: c.name, active: c.active, pattern: c.active ? pattern : { ...pattern, palette: [...c.palette] } })),
      } : {}),
    };
  });
}

export function wordsOf(translator: PrintTranslator): GarmentPackageWords {
  return {
    sleeve: translator.text('print.doc.package.sleeve'), makeTwice: translator.text('print.doc.package.makeTwice'),
    tool: translator.text('print.doc.package.tool'), notions: translator.text('print.doc.package.notions'),
    colorwayInUse: (colorway) => translator.text('print.doc.package.colorwayInUse', { colorway }),
  };
}

/** The refusal of a garment that cannot be drafted in other sizes, in the maker's words. */
function gradingRefusal(capability: GradingCapability, pieces: readonly PackagePiece[], context: PackageContext): PreparationError {
  const reason = capability.reason;
  if (!reason) return new PreparationError(context.text('print.prepare.cannotGrade'));
  const issue = context.text(`print.sizes.issue.${reason.code}`);
  const piece = reason.pieceId ? pieces.find((p) => p.id === reason.pieceId) : undefined;
  if (reason.pieceId) return new PreparationError(context.text('print.prepare.pieceProblem', { piece: piece?.name || reason.pieceId, reason: issue }));
  return new PreparationError(issue.charAt(0).toUpperCase() + issue.slice(1));
}

/**
 * A drafted size's finished measurements with their labels: the garment's
 * own labelled fields where the draft gives them; otherwise the named ones
 * only, since a lettered field means something different in each garment.
 */
function finishedFields(drafted: DraftedGarment): MeasurementField[] {
  return drafted.draft.measurementFields ?? measurementFields({ ...drafted.draft.finished }).filter((f) => !/^[A-Z]$/.test(f.field));
}

/** One size's pieces, those the request prints, named as the garment names them. */
function sizePieces(drafted: DraftedGarment, wanted: readonly PackagePiece[]): PackagePiece[] {
  const ids = new Map(wanted.map((p) => [pieceKeyOf(p), p]));
  return drafted.patterns.pieces.flatMap(({ piece, pattern }) => {
    const found = ids.get(piece.id);
    if (!found) return [];
    // A colorway holds the colours of the chart it was made for, not of a size drafted again.
    const { colorways: _colorways, ...asked } = found;
    return [{ ...asked, quantity: piece.qty, pattern, ...(piece.sleeveSide ? { sleeveSide: piece.sleeveSide } : {}), ...(piece.construction === 'band' ? { band: true } : {}) }];
  });
}

export class GarmentPackages implements PrintPackages {
  offeredSizes(pattern: Pattern): readonly string[] {
    return this.capabilityOf(pattern)?.sizes ?? [];
  }

  currentSize(pattern: Pattern): string | null {
    return this.capabilityOf(pattern)?.currentSize ?? null;
  }

  sizesIssue(pattern: Pattern): string | null {
    if (!Object.hasOwn(pattern.extensions, PATTERN_MAKER_KEY)) return null;
    return sizeGradingCapability([{ key: 'piece', status: 'ok', pattern }]).reason?.code ?? null;
  }

  private capabilityOf(pattern: Pattern): GradingCapability | null {
    if (!Object.hasOwn(pattern.extensions, PATTERN_MAKER_KEY)) return null;
    const capability = sizeGradingCapability([{ key: 'piece', status: 'ok', pattern }]);
    return capability.available ? capability : null;
  }

  async prepare(request: PrepareRequest, context: PackageContext): Promise<PrepareResult> {
    const all = packagePieces(request, request.pieces as readonly Pattern[]);
    for (const piece of all) {
      if (!(Number.isInteger(piece.quantity) && piece.quantity >= 1 && piece.quantity <= MAX_QUANTITY)) {
        throw new PreparationError(context.text('print.prepare.invalidQuantity', { piece: piece.name || piece.id, quantity: String(piece.quantity) }));
      }
    }
    const keys = request.pieceKeys ?? all.map((p) => p.id);
    const chosen = request.pieceIds.length ? request.pieceIds.map((id) => {
      const index = keys.indexOf(id);
      if (index < 0) throw new PreparationError(context.text('print.prepare.missingPiece', { piece: id }));
      return all[index]!;
    }) : all;
    const first = chosen[0]!.pattern;
    const inputFor = (pattern: Pattern) => context.chartInput(pattern);
    const words = wordsOf(translatorOf(context, first));
    const cover = request.renderGarmentCover && all.length > 1 ? context.garmentCover(all.map((p) => p.pattern)) : request.coverPicture;
    const result = (documents: PrintDocument[], multisize: PrepareResult['multisize'], capability: GradingCapability | null): PrepareResult => ({
      documents, multisize, writtenAvailable: true, currentEssentialsAvailable: true, chartGrid: { cols: first.grid.cols, rows: first.grid.rows },
      capability: capability ? { available: capability.available, sizes: capability.sizes, currentSize: capability.currentSize, garmentId: capability.garmentId, reason: capability.reason?.code ?? null } : null,
    });

    if (request.requestedSizes.length === 0) {
      await context.step({ phase: 'layout', done: 0, total: 1 });
      const parts = garmentPackageInputs({ pieces: chosen, title: request.title, settings: request.settings, inputFor, coverPicture: cover, words, makingNotes: request.makingNotes });
      // Every further colorway set lays its pieces out again: those charts are charged before any layout.
      const laid = parts.pieces.reduce((n, d) => n + chartCells(d.pattern), 0);
      context.budget.charge(Math.max(0, laid - chosen.reduce((n, p) => n + chartCells(p.pattern), 0)));
      const documents = layoutNumbered(packageOrder(parts));
      await context.step({ phase: 'layout', done: 1, total: 1 });
      return result(documents, null, null);
    }

    // Sizes: the garment is drafted again in each, from the request it was made with.
    const capability = sizeGradingCapability(all.map((p) => ({ key: p.id, status: 'ok' as const, pattern: p.pattern })));
    if (!capability.available) throw gradingRefusal(capability, all, context);
    const sizes = request.requestedSizes;
    const drafted: DraftedSize[] = [];
    const excluded: ExcludedSize[] = [];
    for (const [i, size] of sizes.entries()) {
      await context.step({ phase: 'drafting', done: i, total: sizes.length, size });
      const graded = gradeSizes(capability, [size], context.text('print.prepare.unexpected'));
      for (const e of graded.excluded) excluded.push({ size: e.size, pieceId: e.pieceId, code: e.code });
      for (const s of graded.sizes) {
        const pieces = sizePieces(s.drafted, chosen);
        const cells = cellsOf(pieces);
        context.budget.charge(cells, cells);
        drafted.push({ size: s.size, pieces, fields: finishedFields(s.drafted), yarn: s.drafted.yarn ?? null });
      }
    }
    await context.step({ phase: 'layout', done: 0, total: 1 });
    // Each size's rows were written for its own draft (row provenance): only the leading lines every size
    // words alike are shared and the rest prints per size. Garment rows each carry their own shaping, so they
    // are never tightened; their rows are checked for coverage.
    const documents = buildSizePackage(request, context, drafted, excluded, { inputFor, words, cover, combine: { rowProvenance: true } });
    await context.step({ phase: 'layout', done: 1, total: 1 });
    return result(documents, { sizes: drafted.map((d) => d.size), excluded }, capability);
  }
}
