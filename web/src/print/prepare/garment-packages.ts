/**
 * The package builder of this build: a garment's pieces as one package, and
 * a garment in several sizes (each size drafted by the pattern maker,
 * checked, and printed with one colour key, a sizing table, every size's
 * charts and the written rows of all sizes combined).
 */
import { noStitchOf, type Pattern } from '../../core';
import type { PrintSizeLine } from '../paint-size-lines';
import { METERS_PER_YARD } from '../../yarn';
import { measurementFields, readPatternMakerRecord, PATTERN_MAKER_KEY, type DraftedGarment, type MeasurementField } from '../../garment';
import type { PrintDocument, PrintDocumentInput } from '../print-document';
import { layoutPrintDocument } from '../print-document';
import type { PrintTranslator } from '../print-wording';
import { printInstructions } from '../written-instructions';
import {
  bandRepeat, combineSizeTexts, CombineSizeError, garmentPackageInputs, packageOrder, packSampleStrips, repeatChart, gradeSizes, layoutNumbered, materialTable, packageTotals, sizeGradingCapability, sizeLinesFor, sizingTablePages,
  type GarmentPackageWords, type GradingCapability, type MaterialTable, type PackagePiece, type SizeArea, type SizeSpan, type SizeText,
} from '../packages';
import { chartCells } from './budget';
import { PreparationError } from './errors';
import type { PackageContext, PrintPackages } from './packages';
import type { ExcludedSize, PrepareRequest, PrepareResult } from './types';

/** More of one piece than any garment takes is a damaged record, not a pattern. */
const MAX_QUANTITY = 99;

const NO_SECTIONS = { cover: false, notes: false, materials: false, chart: false, instructions: false, terms: false } as const;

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

const pieceIdOf = (pattern: Pattern): string | null => {
  const id = readPatternMakerRecord(pattern.extensions[PATTERN_MAKER_KEY])?.pieceId;
  return typeof id === 'string' ? id : null;
};

function wordsOf(translator: PrintTranslator): GarmentPackageWords {
  return {
    sleeve: translator.text('print.doc.package.sleeve'), makeTwice: translator.text('print.doc.package.makeTwice'),
    tool: translator.text('print.doc.package.tool'), notions: translator.text('print.doc.package.notions'),
    colorwayInUse: (colorway) => translator.text('print.doc.package.colorwayInUse', { colorway }),
  };
}

function translatorOf(context: PackageContext, pattern: Pattern): PrintTranslator {
  return context.chartInput(pattern).translator!;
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

interface DraftedSize { size: string; pieces: PackagePiece[]; fields: readonly MeasurementField[]; yarn: DraftedGarment['yarn'] | null }

const cellsOf = (pieces: readonly PackagePiece[]) => pieces.reduce((n, p) => n + p.pattern.grid.cols * p.pattern.grid.rows * p.quantity, 0);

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
  const ids = new Map(wanted.map((p) => [pieceIdOf(p.pattern) ?? p.id, p]));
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
    const documents = this.sizePackage(request, context, drafted, excluded, { inputFor, words, cover });
    await context.step({ phase: 'layout', done: 1, total: 1 });
    return result(documents, { sizes: drafted.map((d) => d.size), excluded }, capability);
  }

  private sizePackage(
    request: PrepareRequest, context: PackageContext, drafted: DraftedSize[], excluded: ExcludedSize[],
    o: { inputFor: (pattern: Pattern) => PrintDocumentInput; words: GarmentPackageWords; cover: PrepareRequest['coverPicture'] },
  ): PrintDocument[] {
    const { settings, title } = request;
    const tr = translatorOf(context, request.pieces[0]!);
    if (drafted.length === 0) return [excludedNotes(request, context, excluded, o.inputFor)];
    if (drafted.length === 1) {
      const parts = garmentPackageInputs({
        pieces: drafted[0]!.pieces, title, settings, inputFor: o.inputFor, coverPicture: o.cover, words: o.words, makingNotes: request.makingNotes,
        coverNote: tr.text('print.doc.sizes.one', { size: drafted[0]!.size }),
      });
      return layoutNumbered(packageOrder(parts));
    }

    // Written rows are combined per piece across sizes; a size whose rows cannot be combined is left out.
    let kept = drafted;
    let combined: { name: string; pattern: Pattern; text: string }[] = [];
    if (settings.sections.instructions) {
      for (;;) {
        const failed = combineAll(kept, tr);
        if (failed.kind === 'ok') { combined = failed.pieces; break; }
        excluded.push({ size: failed.size, pieceId: failed.pieceId, code: 'verificationFailed' });
        kept = kept.filter((d) => d.size !== failed.size);
        if (kept.length < 2) return this.sizePackage(request, context, kept, excluded, o);
      }
    }
    const sizeList = kept.map((d) => d.size).join(', ');
    const largest = kept.reduce((a, b) => (cellsOf(b.pieces) > cellsOf(a.pieces) ? b : a));
    const others = kept.filter((d) => d !== largest).flatMap((d) => d.pieces.map((p) => p.pattern));
    const table = materialTable([...largest.pieces.map((p) => p.pattern), ...others]);
    const parts = garmentPackageInputs({
      pieces: largest.pieces, title, settings: { ...settings, sections: { ...settings.sections, chart: false, instructions: false } }, inputFor: o.inputFor,
      coverPicture: o.cover, words: o.words, makingNotes: request.makingNotes, additionalKeyPatterns: others, table,
      coverNote: [tr.text('print.doc.sizes.title', { sizes: sizeList }), tr.text('print.doc.sizes.keyCountSize', { size: largest.size })].join('\n\n'),
    });
    const inputs: (PrintDocumentInput | PrintDocument)[] = [];
    if (parts.front) inputs.push(parts.front);
    // The sizing table: finished measurements per size, laid out on the front matter's page.
    const sizing = sizingInput(kept, tr, o.inputFor(largest.pieces[0]!.pattern), title, settings.sections.materials ? table : null);
    if (sizing) inputs.push(sizing);
    if (settings.sections.chart) {
      const chartOnly = { ...settings, sections: { ...NO_SECTIONS, chart: true } };
      const strips: PrintDocumentInput[] = [];
      for (const piece of largest.pieces) {
        const id = pieceIdOf(piece.pattern);
        const own = kept.flatMap((size) => size.pieces.filter((p) => pieceIdOf(p.pattern) === id).map((p) => ({ size: size.size, piece: p })));
        // A band charted as a repeat prints that repeat once as a sample strip, shared by the sizes whose repeat is the same.
        const repeats = piece.band ? sampleStrips(own, table) : null;
        if (repeats) {
          for (const strip of repeats) {
            const base = o.inputFor(table.apply(strip.pattern));
            const stripTitle = `${tr.text('print.doc.sizes.stripTitle', { piece: piece.name })} · ${strip.sizes.join(', ')}`;
            strips.push({
              ...base, settings: { ...chartOnly, sizing: 'cell', cellMm: STRIP_CELL_MM, fillChartPages: false, bwSheet: false },
              info: { ...base.info, title: stripTitle }, instructions: null,
            });
          }
          continue;
        }
        // One chart with every size's outline, drawn on the size with the most cells.
        const lined = sizeLinedChart(own);
        if (lined) {
          const base = o.inputFor(table.apply(lined.base.piece.pattern));
          inputs.push({
            ...base, settings: chartOnly, info: { ...base.info, title: lined.base.piece.name }, instructions: null,
            sizeLines: lined.lines, sizeLinesLabel: tr.text('print.doc.sizes.sizeLines', { size: lined.base.size }),
          });
          continue;
        }
        for (const { size, piece: mine } of own) {
          const base = o.inputFor(table.apply(mine.pattern));
          inputs.push({ ...base, settings: chartOnly, info: { ...base.info, title: tr.text('print.doc.sizes.pieceInSize', { piece: mine.name, size }) }, instructions: null });
        }
      }
      // The strips share pages; laid out here, they carry no page references and only take their place in the numbering.
      if (strips.length > 0) inputs.push(...packSampleStrips(strips.map((strip) => layoutPrintDocument(strip)), title));
    }
    for (const piece of combined) {
      const base = o.inputFor(table.apply(piece.pattern));
      inputs.push({
        ...base, settings: { ...settings, sections: { ...NO_SECTIONS, instructions: true } }, info: { ...base.info, title: piece.name },
        instructions: { state: 'included', text: piece.text, rows: [] },
      });
    }
    if (parts.terms) inputs.push(parts.terms);
    return layoutNumbered(inputs);
  }
}

type Combination = { kind: 'ok'; pieces: { name: string; pattern: Pattern; text: string }[] } | { kind: 'failed'; size: string; pieceId: string | null };

/** Every piece's written rows over the sizes, or the first size whose rows do not combine. */
function combineAll(sizes: readonly DraftedSize[], tr: PrintTranslator): Combination {
  const words = { sizeHeading: (size: string) => tr.text('print.doc.sizes.sizeHeading', { size }), allSizes: tr.text('print.doc.sizes.allSizes') };
  const pieces: { name: string; pattern: Pattern; text: string }[] = [];
  for (const piece of sizes[0]!.pieces) {
    const id = pieceIdOf(piece.pattern);
    const texts: SizeText[] = [];
    for (const size of sizes) {
      const own = size.pieces.find((p) => pieceIdOf(p.pattern) === id);
      if (!own) return { kind: 'failed', size: size.size, pieceId: id };
      // A size's own draft is titled with its size; the text is written under the piece's one name so the
      // sizes' words can agree from the first line.
      const written = printInstructions({ ...own.pattern, meta: { ...own.pattern.meta, title: piece.name } });
      if (written.state !== 'included') return { kind: 'failed', size: size.size, pieceId: id };
      texts.push({ size: size.size, text: written.text, rows: written.rows });
    }
    try {
      // Each size's rows were written for its own draft (row provenance): only the leading lines every size
      // words alike are shared and the rest prints per size. Garment rows each carry their own shaping, so they
      // are never tightened; their rows are checked for coverage.
      const combined = combineSizeTexts(texts, words, { rowProvenance: true });
      const make = piece.quantity > 1 ? [tr.text('print.doc.sizes.pieceMake', { count: piece.quantity })] : [];
      pieces.push({ name: piece.name, pattern: piece.pattern, text: [...make, combined.text].join('\n') });
    } catch (error) {
      if (!(error instanceof CombineSizeError)) throw error;
      // The size whose text would not read back; the last one when the message names none.
      const named = sizes.find((s) => error.message.endsWith(` ${s.size}`));
      return { kind: 'failed', size: (named ?? sizes.at(-1)!).size, pieceId: id };
    }
  }
  return { kind: 'ok', pieces };
}

/** Sample strips print at the large square size, so a few stitches read at a glance. */
const STRIP_CELL_MM = 6.35;

/**
 * A band's sample strips over the sizes: each size's repeat, the sizes whose
 * repeats hold the same materials in the same cells sharing one strip. Null
 * when some size's band does not repeat, so the band prints as a chart.
 */
function sampleStrips(own: readonly { size: string; piece: PackagePiece }[], table: MaterialTable): { sizes: string[]; pattern: Pattern }[] | null {
  const strips = new Map<string, { sizes: string[]; pattern: Pattern }>();
  for (const { size, piece } of own) {
    const repeat = bandRepeat(piece.pattern);
    if (!repeat) return null;
    const pattern = repeatChart(piece.pattern, repeat);
    const key = `${repeat.cols}x${repeat.rows}:${Array.from(pattern.cells, (cell) => (cell === 0 ? 0 : table.keyOf(pattern, cell) ?? -1)).join(',')}`;
    const strip = strips.get(key);
    if (strip) strip.sizes.push(size);
    else strips.set(key, { sizes: [size], pattern });
  }
  return strips.size > 0 ? [...strips.values()] : null;
}

/** The cells a piece covers in its own chart: runs of stitched cells, row by row from the top. */
function coveredSpans(pattern: Pattern): SizeSpan[] {
  const { cols, rows } = pattern.grid;
  const mask = noStitchOf(pattern)?.mask ?? null;
  const spans: SizeSpan[] = [];
  for (let row = 0; row < rows; row++) {
    let lo = -1;
    for (let col = 0; col <= cols; col++) {
      const i = row * cols + col;
      const stitched = col < cols && pattern.cells[i] !== 0 && !mask?.[i];
      if (stitched && lo < 0) lo = col;
      if (!stitched && lo >= 0) { spans.push({ row, lo, hi: col - 1 }); lo = -1; }
    }
  }
  return spans;
}

/**
 * A piece's sizes on one chart: the size with the most cells is printed and
 * every size's outline drawn over it, centred across and lined up where the
 * work starts (the bottom row for charts read from the bottom). Null when a
 * size would reach past the printed chart, or there is one size.
 */
function sizeLinedChart(own: readonly { size: string; piece: PackagePiece }[]): { base: { size: string; piece: PackagePiece }; lines: PrintSizeLine[] } | null {
  if (own.length < 2) return null;
  const base = own.reduce((a, b) => (chartCells(b.piece.pattern) > chartCells(a.piece.pattern) ? b : a));
  const { cols, rows } = base.piece.pattern.grid;
  const fromBottom = base.piece.pattern.instructions.rowNumbering === 'bottomUp';
  const areas: SizeArea[] = [];
  for (const { size, piece } of own) {
    const grid = piece.pattern.grid;
    if (grid.cols > cols || grid.rows > rows) return null;
    areas.push({ label: size, spans: coveredSpans(piece.pattern), offset: { x: Math.floor((cols - grid.cols) / 2), y: fromBottom ? rows - grid.rows : 0 } });
  }
  return { base, lines: sizeLinesFor(areas) };
}

/** A notes page listing the sizes left out, when no size could be drafted. */
function excludedNotes(request: PrepareRequest, context: PackageContext, excluded: readonly ExcludedSize[], inputFor: (p: Pattern) => PrintDocumentInput): PrintDocument {
  const base = inputFor(request.pieces[0]!);
  const tr = base.translator!;
  const lines = [tr.text('print.doc.sizes.excluded'), ...excluded.map((e) => `${tr.text('print.doc.sizes.skipped', { size: e.size })} — ${context.text(`print.sizes.issue.${e.code}`)}`)];
  return layoutPrintDocument({
    ...base, settings: { ...request.settings, sections: { ...NO_SECTIONS, notes: true } }, info: { ...base.info, title: request.title, notes: lines.join('\n') }, instructions: null,
  });
}

/** The pattern maker's own yarn estimate of a size (the upper amount) in table keys; null when it has none. */
function garmentYards(size: DraftedSize, table: MaterialTable): Map<number, number> | null {
  if (!size.yarn || size.yarn.perColor.length === 0) return null;
  const yards = new Map<number, number>();
  for (const line of size.yarn.perColor) {
    const holder = size.pieces.find((p) => p.pattern.palette.some((e) => e.key === line.color));
    const key = holder ? table.keyOf(holder.pattern, line.color) : undefined;
    if (key === undefined || !Number.isFinite(line.yardsHigh)) continue;
    yards.set(key, (yards.get(key) ?? 0) + line.yardsHigh);
  }
  return yards.size > 0 ? yards : null;
}

/**
 * The sizing table's document: each size's finished measurements, one column
 * a size, then (with materials) the yarn of each colour in each size and the
 * total, rounded up, "—" where a size has none of a colour.
 */
function sizingInput(sizes: readonly DraftedSize[], tr: PrintTranslator, base: PrintDocumentInput, title: string, table: MaterialTable | null): PrintDocumentInput | null {
  const fields = new Map<string, { label: string; values: Map<string, number> }>();
  for (const size of sizes) {
    for (const field of size.fields) {
      if (field.visibility !== 'finished') continue;
      const row = fields.get(field.meaning) ?? { label: field.label, values: new Map() };
      row.values.set(size.size, field.value);
      fields.set(field.meaning, row);
    }
  }
  const number = new Intl.NumberFormat(tr.locale, { maximumFractionDigits: 1 });
  const measurements = [...fields.values()].map((row) => [row.label, ...sizes.map((s) => (row.values.has(s.size) ? number.format(row.values.get(s.size)!) : '—'))]);
  const yarn: string[][] = [];
  if (table) {
    const perSize = sizes.map((s) => garmentYards(s, table) ?? packageTotals(table, s.pieces).yards ?? null);
    if (perSize.every((y) => y !== null)) {
      const metric = base.pattern.units === 'metric';
      const amount = (yards: number | undefined) => (yards && yards > 0 ? (metric ? base.wording.meters(yards * METERS_PER_YARD) : base.wording.yards(yards)) : '—');
      for (const entry of table.palette) {
        if (perSize.every((y) => !y!.get(entry.key))) continue;
        yarn.push([[entry.abbrev, entry.name].filter(Boolean).join(' '), ...perSize.map((y) => amount(y!.get(entry.key)))]);
      }
      if (yarn.length > 0) {
        const total = (y: ReadonlyMap<number, number>) => [...y.values()].reduce((a, b) => a + b, 0);
        yarn.push([tr.text('print.doc.totalAmount', { amount: '' }).trim(), ...perSize.map((y) => amount(total(y!)))]);
      }
    }
  }
  if (measurements.length === 0 && yarn.length === 0) return null;
  const layout = layoutPrintDocument({ ...base, settings: { ...base.settings, sections: { ...NO_SECTIONS, notes: true } }, info: { ...base.info, notes: ' ' }, instructions: null });
  const pages = sizingTablePages(base.fonts, {
    title: tr.text('print.doc.sizes.combinedSizing'), columns: ['', ...sizes.map((s) => s.size)], measurements, yarn,
  }, layout.content, (t) => base.wording.pieceHeadingContinued({ piece: t }));
  return { ...base, settings: { ...base.settings, sections: { ...NO_SECTIONS } }, info: { ...base.info, title }, sizeTablePages: pages, instructions: null };
}
