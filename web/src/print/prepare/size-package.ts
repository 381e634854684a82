/**
 * A size package laid out from its drafted sizes, the same for a garment's
 * sizes and a single chart's: front matter with one colour key over every
 * size, the sizing table, one chart per piece with every size's outline, the
 * written rows of all sizes combined per piece, and the terms. A size whose
 * rows do not combine is left out and the package built again without it.
 */
import type { Pattern } from '../../core';
import type { MeasurementField } from '../../garment';
import type { PrintDocument, PrintDocumentInput } from '../print-document';
import { layoutPrintDocument } from '../print-document';
import type { PrintTranslator } from '../print-wording';
import { printInstructions } from '../written-instructions';
import {
  bandRepeat, combineSizeTexts, CombineSizeError, garmentPackageInputs, layoutNumbered, materialTable, packageOrder, packageTotals, packSampleStrips, repeatChart,
  type CombineOptions, type GarmentPackageWords, type MaterialTable, type PackagePiece, type SizeText,
} from '../packages';
import { PATTERN_MAKER_KEY, readPatternMakerRecord, type DraftedGarment } from '../../garment';
import type { PackageContext } from './packages';
import { sizeLinedChart } from './size-lined-chart';
import { sizingDocument, stitchRows, yarnRows } from './sizing-document';
import type { ExcludedSize, PrepareRequest } from './types';

const NO_SECTIONS = { cover: false, notes: false, materials: false, chart: false, instructions: false, terms: false } as const;

export const pieceIdOf = (pattern: Pattern): string | null => {
  const id = readPatternMakerRecord(pattern.extensions[PATTERN_MAKER_KEY])?.pieceId;
  return typeof id === 'string' ? id : null;
};

/** What ties a piece across sizes: the pattern maker's piece id, else the package's own id for it (a layer of a single chart). */
export const pieceKeyOf = (piece: Pick<PackagePiece, 'id' | 'pattern'>): string => pieceIdOf(piece.pattern) ?? piece.id;

export type SizeField = Pick<MeasurementField, 'meaning' | 'label' | 'value' | 'visibility'>;

/** One drafted size: its pieces, its finished measurements, and the drafter's own yarn estimate where it has one. */
export interface DraftedSize { size: string; pieces: PackagePiece[]; fields: readonly SizeField[]; yarn: DraftedGarment['yarn'] | null }

export interface SizePackageOptions {
  inputFor: (pattern: Pattern) => PrintDocumentInput;
  words: GarmentPackageWords;
  cover: PrepareRequest['coverPicture'];
  /** How the sizes' written rows combine. */
  combine: CombineOptions;
  /** Lines the front matter's notes add after the making notes. */
  notes?: readonly string[];
}

export const cellsOf = (pieces: readonly PackagePiece[]) => pieces.reduce((n, p) => n + p.pattern.grid.cols * p.pattern.grid.rows * p.quantity, 0);

export function translatorOf(context: PackageContext, pattern: Pattern): PrintTranslator {
  return context.chartInput(pattern).translator!;
}

export function buildSizePackage(request: PrepareRequest, context: PackageContext, drafted: DraftedSize[], excluded: ExcludedSize[], o: SizePackageOptions): PrintDocument[] {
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
      const failed = combineAll(kept, tr, o.combine);
      if (failed.kind === 'ok') { combined = failed.pieces; break; }
      excluded.push({ size: failed.size, pieceId: failed.pieceId, code: 'verificationFailed' });
      kept = kept.filter((d) => d.size !== failed.size);
      if (kept.length < 2) return buildSizePackage(request, context, kept, excluded, o);
    }
  }
  const sizeList = kept.map((d) => d.size).join(', ');
  const largest = kept.reduce((a, b) => (cellsOf(b.pieces) > cellsOf(a.pieces) ? b : a));
  const others = kept.filter((d) => d !== largest).flatMap((d) => d.pieces.map((p) => p.pattern));
  const table = materialTable([...largest.pieces.map((p) => p.pattern), ...others]);
  const parts = garmentPackageInputs({
    pieces: largest.pieces, title, settings: { ...settings, sections: { ...settings.sections, chart: false, instructions: false } }, inputFor: o.inputFor,
    coverPicture: o.cover, words: o.words, makingNotes: [...request.makingNotes, ...(o.notes ?? [])], additionalKeyPatterns: others, table,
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
      const id = pieceKeyOf(piece);
      const own = kept.flatMap((size) => size.pieces.filter((p) => pieceKeyOf(p) === id).map((p) => ({ size: size.size, piece: p })));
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
      const lined = sizeLinedChart(own.map((o) => ({ ...o, pattern: o.piece.pattern })));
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

type Combination = { kind: 'ok'; pieces: { name: string; pattern: Pattern; text: string }[] } | { kind: 'failed'; size: string; pieceId: string | null };

/** Every piece's written rows over the sizes, or the first size whose rows do not combine. */
function combineAll(sizes: readonly DraftedSize[], tr: PrintTranslator, options: CombineOptions): Combination {
  const words = {
    sizeHeading: (size: string) => tr.text('print.doc.sizes.sizeHeading', { size }), allSizes: tr.text('print.doc.sizes.allSizes'),
    rowRange: (from: number, to: number) => tr.text('print.doc.sizes.rowRange', { from, to }),
  };
  const pieces: { name: string; pattern: Pattern; text: string }[] = [];
  for (const piece of sizes[0]!.pieces) {
    const id = pieceKeyOf(piece);
    // A chart printed as one piece names none when a size is left out.
    const named = pieceIdOf(piece.pattern) ?? (sizes[0]!.pieces.length > 1 ? piece.id : null);
    const texts: SizeText[] = [];
    for (const size of sizes) {
      const own = size.pieces.find((p) => pieceKeyOf(p) === id);
      if (!own) return { kind: 'failed', size: size.size, pieceId: named };
      // A size's own draft is titled with its size; the text is written under the piece's one name so the
      // sizes' words can agree from the first line.
      const written = printInstructions({ ...own.pattern, meta: { ...own.pattern.meta, title: piece.name } });
      if (written.state !== 'included') return { kind: 'failed', size: size.size, pieceId: named };
      texts.push({ size: size.size, text: written.text, rows: written.rows });
    }
    try {
      const combined = combineSizeTexts(texts, words, options);
      const make = piece.quantity > 1 ? [tr.text('print.doc.sizes.pieceMake', { count: piece.quantity })] : [];
      pieces.push({ name: piece.name, pattern: piece.pattern, text: [...make, combined.text].join('\n') });
    } catch (error) {
      if (!(error instanceof CombineSizeError)) throw error;
      // The size whose text would not read back; the last one when the message names none.
      const failing = sizes.find((s) => error.message.endsWith(` ${s.size}`));
      return { kind: 'failed', size: (failing ?? sizes.at(-1)!).size, pieceId: named };
    }
  }
  return { kind: 'ok', pieces };
}

/** A notes page listing the sizes left out, when no size could be drafted. */
export function excludedNotes(request: PrepareRequest, context: PackageContext, excluded: readonly ExcludedSize[], inputFor: (p: Pattern) => PrintDocumentInput): PrintDocument {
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
  let yarn = table ? yarnRows(table, sizes.map((s) => garmentYards(s, table) ?? packageTotals(table, s.pieces).yards ?? null), base, tr) : [];
  let lede: string | undefined;
  if (table && yarn.length === 0) {
    // Some size has no yarn amounts: its stitches per colour, weighed against a swatch.
    yarn = stitchRows(table, sizes.map((s) => s.pieces), base, tr);
    if (yarn.length > 0) lede = tr.text('print.doc.sizes.swatchYarn');
  }
  return sizingDocument(base, tr, title, sizes.map((s) => s.size), measurements, yarn, lede);
}
