/**
 * The maker's own size table as the Print / Export dialog edits it: a table
 * family (a built-in one, or the maker's own lines), the size the chart
 * already is, and the background the artwork sits on. Remembering it puts
 * one record in the chart, as one undoable edit.
 */
import { extensionEdit, finishedSize, type Pattern } from '../../core';
import {
  backgroundOf, builtInSizes, cellsPerInch, CHART_SIZING_KEY, OFFERED_TABLES, parseCustomLines, readChartSizing,
  type ChartSize, type ChartSizing,
} from '../packages/chart-sizing';

export type OfferedTable = (typeof OFFERED_TABLES)[number];

export interface OwnTable {
  family: OfferedTable;
  /** The maker's own lines, kept while another family is chosen. */
  customText: string;
  /** The id of the size the chart already is; null until one can be chosen. */
  confirmSize: string | null;
  /** The background's palette key: the maker's choice, else the one the chart's edges share. */
  background: number | null;
  /** The edges do not tell the background, so the maker must choose it. */
  ambiguous: boolean;
}

export type TableSizes = { kind: 'ok'; sizes: ChartSize[] } | { kind: 'invalid'; line: number };

export function tableSizes(table: Pick<OwnTable, 'family' | 'customText'>): TableSizes {
  return table.family === 'custom' ? parseCustomLines(table.customText) : { kind: 'ok', sizes: builtInSizes(table.family) };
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
  const chosen = saved?.backgrounds['0'];
  const background = backgroundOf(pattern, chosen);
  const base = { background, ambiguous: backgroundOf(pattern, undefined) === null };
  if (saved && (OFFERED_TABLES as readonly string[]).includes(saved.table.id)) {
    const family = saved.table.id as OfferedTable;
    const customText = family === 'custom' ? saved.table.sizes.map((s) => `${s.label}, ${s.width}, ${s.length}`).join('\n') : '';
    const sizes = tableSizes({ family, customText });
    // A built-in table's ids are its own; the saved current size is found by its label.
    const label = saved.table.sizes.find((s) => s.id === saved.currentSize)?.label;
    const current = sizes.kind === 'ok' ? sizes.sizes.find((s) => s.label === label)?.id ?? null : null;
    return { family, customText, confirmSize: current, ...base };
  }
  return { family: 'pillow', customText: '', confirmSize: nearestSize(builtInSizes('pillow'), pattern), ...base };
}

/** Chooses another family: the confirmed size moves to the nearest one in it. */
export function withFamily(table: OwnTable, family: OfferedTable, pattern: Pattern): OwnTable {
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
  | { kind: 'needBackground' };

/** The record the chart keeps, checked as the chart's reader checks it. */
export function sizingRecord(table: OwnTable, pattern: Pattern): TableRecord {
  if (!cellsPerInch(pattern)) return { kind: 'needGauge' };
  const sizes = tableSizes(table);
  if (sizes.kind !== 'ok') return sizes;
  if (table.background === null || !pattern.palette.some((e) => e.key === table.background) && table.background !== 0) return { kind: 'needBackground' };
  const current = sizes.sizes.find((s) => s.id === table.confirmSize) ?? sizes.sizes[0]!;
  const record = {
    version: 1, table: { id: table.family, sizes: sizes.sizes }, currentSize: current.id,
    // The empty square (0) is no palette colour; a chart on it keeps no background choice.
    backgrounds: table.background > 0 ? { 0: table.background } : {}, layerPieces: false,
  };
  const read = readChartSizing(record);
  return read ? { kind: 'ok', record: read } : { kind: 'invalid', line: 1 };
}

/** The chart edit that keeps a size table, undone in one step. */
export function chartSizingEdit(record: ChartSizing, label: string) {
  const plain = JSON.parse(JSON.stringify(record)) as unknown;
  return extensionEdit('setChartSizing', label, () => ({ [CHART_SIZING_KEY]: plain }));
}
