/**
 * The maker's own size table as the Print / Export dialog edits it: a table
 * family (a built-in one, or the maker's own lines), the size the chart
 * already is, whether each visible layer is a separate piece, and the
 * background each part sits on. Remembering it puts one record in the
 * chart, as one undoable edit.
 */
import { extensionEdit, finishedSize, type Pattern } from '../../core';
import {
  backgroundOf, builtInSizes, cellsPerInch, CHART_SIZING_KEY, eachChartPart, OFFERED_TABLES, parseCustomLines, readChartSizing,
  type BuiltInTable, type ChartSize, type ChartSizing, type TableId,
} from '../packages/chart-sizing';


export interface OwnTable {
  family: TableId;
  /**
   * The chart's remembered table when the editor builds no such family
   * (a women's, men's or children's table): offered as it stands, so
   * opening the editor never puts another table in its place.
   */
  kept: { id: TableId; sizes: readonly ChartSize[] } | null;
  /** The maker's own lines, kept while another family is chosen. */
  customText: string;
  /** The id of the size the chart already is; null until one can be chosen. */
  confirmSize: string | null;
  /** Each visible layer is a piece of its own, drafted on its own background. */
  layerPieces: boolean;
  /** The backgrounds the maker chose, by part index; a part not named here takes the colour its edges share. */
  backgrounds: Readonly<Record<string, number>>;
  /**
   * Body measurements of the remembered table's sizes, by label folded to
   * lower case: typed lines hold a name, a width and a length only, so a
   * size the maker keeps keeps the measurements it was made for.
   */
  bodies: Readonly<Record<string, Readonly<Record<string, number>>>>;
}

/** One part as the editor shows it: its background, and whether the maker must choose it. */
export interface PartBackground { index: number; name: string | null; background: number | null; ambiguous: boolean }

/** The parts the table drafts and the background of each. */
export function partBackgrounds(table: Pick<OwnTable, 'layerPieces' | 'backgrounds'>, pattern: Pattern): PartBackground[] {
  const out: PartBackground[] = [];
  // One layer's copy at a time: only its edges are read.
  for (const part of eachChartPart(pattern, table.layerPieces)) {
    const chosen = Object.hasOwn(table.backgrounds, String(part.index)) ? table.backgrounds[String(part.index)] : undefined;
    out.push({ index: part.index, name: part.name, background: backgroundOf(part.pattern, chosen), ambiguous: backgroundOf(part.pattern, undefined) === null });
  }
  return out;
}

const fold = (label: string) => label.toLocaleLowerCase('en');
const emptyRecord = <T>() => Object.create(null) as Record<string, T>;

export type TableSizes = { kind: 'ok'; sizes: ChartSize[] } | { kind: 'invalid'; line: number };

export function tableSizes(table: Pick<OwnTable, 'family' | 'customText' | 'kept'>): TableSizes {
  if (table.family === 'custom') return parseCustomLines(table.customText);
  if (table.kept && table.family === table.kept.id) return { kind: 'ok', sizes: table.kept.sizes.map((s) => ({ ...s })) };
  return isBuiltIn(table.family) ? { kind: 'ok', sizes: builtInSizes(table.family) } : { kind: 'invalid', line: 1 };
}

const isBuiltIn = (id: TableId): id is BuiltInTable => id !== 'custom' && (OFFERED_TABLES as readonly string[]).includes(id);

/** The families the editor offers: the built-in ones, the maker's own lines, and a remembered table of another family. */
export function familiesOf(table: Pick<OwnTable, 'kept'>): TableId[] {
  return table.kept ? [...OFFERED_TABLES.filter((f) => f !== 'custom'), table.kept.id, 'custom'] : [...OFFERED_TABLES];
}

/** The size nearest the chart's own finished size, by the sum of the differences. */
function nearestSize(sizes: readonly ChartSize[], pattern: Pattern): string | null {
  const measured = measuredInches(pattern);
  if (!measured || sizes.length === 0) return sizes[0]?.id ?? null;
  const distance = (s: ChartSize) => Math.abs(s.width - measured.width) + Math.abs(s.length - measured.length);
  return sizes.reduce((a, b) => (distance(b) < distance(a) ? b : a)).id;
}

function measuredInches(pattern: Pattern): { width: number; length: number } | null {
  const perInch = cellsPerInch(pattern);
  return perInch ? { width: pattern.grid.cols / perInch.across, length: pattern.grid.rows / perInch.down } : null;
}

/** The chart's finished size as the dialog shows it; null without a gauge. */
export function measuredSize(pattern: Pattern): { width: number; height: number; unit: 'in' | 'cm' } | null {
  return cellsPerInch(pattern) ? finishedSize(pattern, pattern.units === 'metric' ? 'metric' : 'imperial') : null;
}

/** The editor's opening state: the chart's remembered table, else the pillow table at the nearest size. */
export function openingTable(pattern: Pattern): OwnTable {
  const saved = Object.hasOwn(pattern.extensions, CHART_SIZING_KEY) ? readChartSizing(pattern.extensions[CHART_SIZING_KEY]) : null;
  const backgrounds = emptyRecord<number>();
  const bodies = emptyRecord<Readonly<Record<string, number>>>();
  if (saved) {
    Object.assign(backgrounds, saved.backgrounds);
    for (const size of saved.table.sizes) if (size.body) bodies[fold(size.label)] = size.body;
  }
  const base = { layerPieces: saved?.layerPieces ?? false, backgrounds, bodies };
  if (saved && !(OFFERED_TABLES as readonly string[]).includes(saved.table.id)) {
    return { family: saved.table.id, kept: { id: saved.table.id, sizes: saved.table.sizes }, customText: '', confirmSize: saved.currentSize, ...base };
  }
  if (saved) {
    const family = saved.table.id;
    const customText = family === 'custom' ? saved.table.sizes.map((s) => `${s.label}, ${s.width}, ${s.length}`).join('\n') : '';
    const sizes = tableSizes({ family, customText, kept: null });
    // A built-in table's ids are its own; the saved current size is found by its label.
    const label = saved.table.sizes.find((s) => s.id === saved.currentSize)?.label;
    const current = sizes.kind === 'ok' ? sizes.sizes.find((s) => s.label === label)?.id ?? null : null;
    return { family, kept: null, customText, confirmSize: current, ...base };
  }
  return { family: 'pillow', kept: null, customText: '', confirmSize: nearestSize(builtInSizes('pillow'), pattern), ...base };
}

/** Chooses another family: the confirmed size moves to the nearest one in it. */
export function withFamily(table: OwnTable, family: TableId, pattern: Pattern): OwnTable {
  const next = { ...table, family };
  const sizes = tableSizes(next);
  return { ...next, confirmSize: sizes.kind === 'ok' ? nearestSize(sizes.sizes, pattern) : null };
}

/** New custom lines: the confirmed size stays where its id still names a size. */
export function withCustomText(table: OwnTable, customText: string, pattern: Pattern): OwnTable {
  const next = { ...table, customText };
  const sizes = tableSizes(next);
  if (sizes.kind !== 'ok') return { ...next, confirmSize: null };
  return { ...next, confirmSize: sizes.sizes.some((s) => s.id === table.confirmSize) ? table.confirmSize : nearestSize(sizes.sizes, pattern) };
}

export type TableRecord =
  | { kind: 'ok'; record: ChartSizing }
  | { kind: 'invalid'; line: number }
  | { kind: 'needGauge' }
  | { kind: 'needBackground'; part: number };

/** The record the chart keeps, checked as the chart's reader checks it. */
export function sizingRecord(table: OwnTable, pattern: Pattern): TableRecord {
  if (!cellsPerInch(pattern)) return { kind: 'needGauge' };
  const sizes = tableSizes(table);
  if (sizes.kind !== 'ok') return sizes;
  const backgrounds = emptyRecord<number>();
  for (const part of partBackgrounds(table, pattern)) {
    if (part.background === null) return { kind: 'needBackground', part: part.index };
    // The empty square (0) is no palette colour; a part on it keeps no background choice.
    if (part.background > 0) backgrounds[String(part.index)] = part.background;
  }
  const current = sizes.sizes.find((s) => s.id === table.confirmSize) ?? sizes.sizes[0]!;
  const kept = sizes.sizes.map((s) => {
    const body = Object.hasOwn(table.bodies, fold(s.label)) ? table.bodies[fold(s.label)] : undefined;
    return body ? { ...s, body } : s;
  });
  const record = { version: 1, table: { id: table.family, sizes: kept }, currentSize: current.id, backgrounds, layerPieces: table.layerPieces };
  const read = readChartSizing(record);
  return read ? { kind: 'ok', record: read } : { kind: 'invalid', line: 1 };
}

/** The chart edit that keeps a size table, undone in one step. */
export function chartSizingEdit(record: ChartSizing, label: string) {
  const plain = JSON.parse(JSON.stringify(record)) as unknown;
  return extensionEdit('setChartSizing', label, () => ({ [CHART_SIZING_KEY]: plain }));
}
