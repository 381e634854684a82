// What the skein and gauge tools change in the chart, each as one undoable
// edit: the matched colour, and the measured gauge with the yarn a square uses.
import {
  addPaletteEntry, defaultGauge, paletteEntry, setGauge, updatePaletteEntry, type Edit, type Gauge, type Pattern, type Rgb,
} from '../core';
import { yardsPerCellFromSwatch } from '../yarn/amounts';

const CM_PER_IN = 2.54;
const round2 = (n: number) => Math.round(n * 100) / 100;
const withLabel = (edit: Edit, label: string): Edit => Object.freeze({ ...edit, label });

/** Stitches and rows per 10 cm and per 4 inches from counts over marker distances in millimetres. */
export function gaugeFromCounts(stitches: number, stitchMm: number, rows: number, rowMm: number) {
  const per10cm = { stitches: (stitches / stitchMm) * 100, rows: (rows / rowMm) * 100 };
  return { per10cm, per4in: { stitches: per10cm.stitches * 1.016, rows: per10cm.rows * 1.016 } };
}

export interface SwatchYarn {
  /** Metres when `unit` is "cm", else yards. */
  yarnUsed: number;
  /** The swatch's width and height in `unit`. */
  width: number;
  height: number;
  unit: 'cm' | 'in';
}

/** The chart's gauge record with the measured gauge and, when the swatch's yarn and size are known, the yarn per square. */
export function measuredGauge(pattern: Pick<Pattern, 'gauge' | 'craft'>, per4in: { stitches: number; rows: number }, swatch: SwatchYarn | null): Gauge {
  const base: Gauge = pattern.gauge ?? defaultGauge(pattern.craft) ?? { stitchesPer4in: 16, rowsPer4in: 18, cellStitches: 1, cellRows: 1 };
  const gauge: Gauge = { ...base, stitchesPer4in: round2(per4in.stitches), rowsPer4in: round2(per4in.rows) };
  if (swatch && swatch.yarnUsed > 0 && swatch.width > 0 && swatch.height > 0) {
    const toIn = swatch.unit === 'cm' ? 1 / CM_PER_IN : 1;
    const squares = ((swatch.width * toIn * gauge.stitchesPer4in) / 4 / gauge.cellStitches) * ((swatch.height * toIn * gauge.rowsPer4in) / 4 / gauge.cellRows);
    gauge.yardsPerCell = yardsPerCellFromSwatch({ yarnUsed: swatch.yarnUsed, unit: swatch.unit === 'cm' ? 'meters' : 'yards', cells: squares });
  }
  return gauge;
}

/** "Use this gauge": one edit. */
export function useGaugeEdit(pattern: Pick<Pattern, 'gauge' | 'craft'>, per4in: { stitches: number; rows: number }, swatch: SwatchYarn | null, label: string): Edit {
  return withLabel(setGauge(measuredGauge(pattern, per4in, swatch)), label);
}

/**
 * "Set this color": the chosen colour takes the skein's colour, keeping its
 * yarn record but not the line it came from (the shade no longer matches
 * it); without a chosen colour a new one named `newName` is added.
 */
export function skeinColorEdit(pattern: Pattern, key: number | null, rgb: Rgb, newName: string, label: string): Edit {
  const entry = key === null ? undefined : paletteEntry(pattern, key);
  if (!entry) return withLabel(addPaletteEntry({ name: newName, abbrev: '', rgb, symbolId: '' }), label);
  const patch: { rgb: Rgb; yarn?: typeof entry.yarn } = { rgb };
  if (entry.yarn) {
    const { lineId: _lineId, ...yarn } = entry.yarn;
    patch.yarn = yarn;
  }
  return withLabel(updatePaletteEntry(entry.key, patch), label);
}
