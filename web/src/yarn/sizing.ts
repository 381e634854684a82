/**
 * Sizing arithmetic between a chart's size, a gauge and a finished size, and
 * the standard blanket sizes. The finished size uses the same formula as the
 * status bar's rounded figure.
 */
import { chartLimits, gaugeInches, type Gauge } from '../core';
import { CM_PER_INCH } from './amounts';

const EPSILON = 0.000000001;

export type SizingGauge = Pick<Gauge, 'stitchesPer4in' | 'rowsPer4in' | 'cellStitches' | 'cellRows'>;

const GAUGE_FIELDS = ['stitchesPer4in', 'rowsPer4in', 'cellStitches', 'cellRows'] as const;

function checkGauge(gauge: SizingGauge): void {
  for (const field of GAUGE_FIELDS) {
    const value = gauge?.[field];
    if (!(typeof value === 'number' && Number.isFinite(value) && value > 0)) throw new RangeError(`Gauge ${field} must be > 0 (got ${String(value)}).`);
  }
}

export interface FinishedDimensions {
  widthIn: number;
  lengthIn: number;
  widthCm: number;
  lengthCm: number;
}

export function finishedSize(cols: number, rows: number, gauge: SizingGauge): FinishedDimensions {
  checkGauge(gauge);
  const { width, length } = gaugeInches(cols, rows, gauge);
  return { widthIn: width, lengthIn: length, widthCm: width * CM_PER_INCH, lengthCm: length * CM_PER_INCH };
}

export type GridRounding = 'nearest' | 'up' | 'down';

export interface GridForSize {
  cols: number;
  rows: number;
  stitches: number;
  workedRows: number;
  finishedWidthIn: number;
  finishedLengthIn: number;
  finishedWidthCm: number;
  finishedLengthCm: number;
  clamped: boolean;
}

function rounded(value: number, mode: GridRounding): number {
  const whole = Math.round(value);
  const snapped = Math.abs(value - whole) <= EPSILON ? whole : value;
  return mode === 'up' ? Math.ceil(snapped) : mode === 'down' ? Math.floor(snapped) : Math.round(snapped);
}

export function gridForSize(size: { width: number; length: number; unit: 'in' | 'cm' }, gauge: SizingGauge, rounding: GridRounding = 'nearest'): GridForSize {
  const { width, length } = size;
  if (!(Number.isFinite(width) && width > 0 && Number.isFinite(length) && length > 0)) throw new RangeError('gridForSize: width and length must be > 0.');
  checkGauge(gauge);
  const factor = size.unit === 'cm' ? 1 / CM_PER_INCH : 1;
  const rawCols = rounded((width * factor * gauge.stitchesPer4in) / 4 / gauge.cellStitches, rounding);
  const rawRows = rounded((length * factor * gauge.rowsPer4in) / 4 / gauge.cellRows, rounding);
  const cols = Math.min(chartLimits.maxCols, Math.max(1, rawCols));
  const rows = Math.min(chartLimits.maxRows, Math.max(1, rawRows));
  const done = finishedSize(cols, rows, gauge);
  return {
    cols, rows, stitches: cols * gauge.cellStitches, workedRows: rows * gauge.cellRows,
    finishedWidthIn: done.widthIn, finishedLengthIn: done.lengthIn, finishedWidthCm: done.widthCm, finishedLengthCm: done.lengthCm,
    clamped: cols !== Math.max(1, rawCols) || rows !== Math.max(1, rawRows),
  };
}

export interface BlanketPreset {
  id: string;
  width: number;
  length: number;
}

export const BLANKET_PRESETS: readonly BlanketPreset[] = Object.freeze(
  ([
    ['lovey', 12, 12], ['baby', 40, 40], ['stroller', 30, 36], ['crib', 45, 60], ['lapghan', 36, 48],
    ['throw', 50, 60], ['twin', 66, 90], ['full', 80, 90], ['queen', 90, 100], ['king', 108, 100],
  ] as const).map(([id, width, length]) => Object.freeze({ id, width, length })),
);

export function blanketPreset(id: string): BlanketPreset {
  const preset = BLANKET_PRESETS.find((p) => p.id === id);
  if (!preset) throw new RangeError(`Unknown blanket preset "${id}".`);
  return preset;
}
