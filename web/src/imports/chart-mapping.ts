// Turning a read chart record into a chart document of ours: the colours in
// use become the palette, runs and rows become squares, part stitches and
// outline lines become the fractional and backstitch records.
import {
  BACKSTITCH_KEY,
  BackstitchLines,
  FRACTIONAL_KEY,
  FractionalStitches,
  createPattern,
  letterLabel,
  normalizeLine,
  type BackstitchLine,
  type CraftId,
  type FractionalEntry,
  type PaletteEntry,
  type Pattern,
  type YarnInfo,
} from '../core';
import type { SkippedSection } from './bytes';
import { pl, type ChartRgb, type ChartWarning } from './chart-record';
import type { PatChart } from './pcstitch';
import type { UrsaChart } from './ursa';

export interface MapOptions {
  keepUnusedColors?: boolean;
  title?: string;
  now?: Date;
}

export interface MappedChart {
  pattern: Pattern;
  unusedColorsDropped: number;
  backstitchLines: number;
  fractionalCells: number;
  warnings: ChartWarning[];
  skippedSections: SkippedSection[];
}

/** Keys 1, 2, … for the palette numbers in use (or all of them), in file order. */
function keysFor(size: number, used: ReadonlySet<number>, keepAll: boolean): { keyOf: Int32Array; kept: number[] } {
  const keyOf = new Int32Array(size + 1);
  const kept: number[] = [];
  for (let n = 1; n <= size; n++) {
    if (!keepAll && !used.has(n)) continue;
    kept.push(n);
    keyOf[n] = kept.length;
  }
  return { keyOf, kept };
}

function entry(position: number, name: string, rgb: ChartRgb): PaletteEntry {
  return { key: position + 1, name, abbrev: letterLabel(position), rgb: { ...rgb }, symbolId: '', order: position };
}

const fabricCount = (countX: number) => (Number.isInteger(countX) && countX >= 1 && countX <= 400 ? countX : 14);

export function mapPcStitch(chart: PatChart, options: MapOptions = {}): MappedChart {
  const { cols, rows } = chart;
  const used = new Set<number>();
  for (const r of chart.runs) if (r.type === 1 && r.index >= 1 && r.index <= chart.palette.length) used.add(r.index);
  for (const l of chart.backstitch) used.add(l.index);
  for (const f of chart.fractional) used.add(f.index);
  const { keyOf, kept } = keysFor(chart.palette.length, used, options.keepUnusedColors === true);
  const palette = kept.map((n, position) => {
    const t = chart.palette[n - 1]!;
    const e = entry(position, t.name || t.code || `Colour ${n}`, t.rgb);
    const brand = t.brand || t.brandCode;
    if (brand || t.code || t.name) e.thread = { brand, code: t.code, name: t.name };
    return e;
  });
  const pattern = createPattern({
    craft: 'crossStitch',
    cols,
    rows,
    palette,
    fabric: { count: fabricCount(chart.countX), color: { ...chart.fabricColor } },
    title: options.title ?? chart.title,
    ...(options.now ? { now: options.now } : {}),
  });
  pattern.meta.notes = chart.notes;
  if (chart.designer) pattern.meta.designer = chart.designer;
  if (chart.copyright) pattern.meta.copyright = chart.copyright;
  const cellOf = (at: number) => (at % rows) * cols + Math.floor(at / rows);
  for (const r of chart.runs) {
    if (r.type !== 1) continue;
    const key = keyOf[r.index] ?? 0;
    if (key === 0) continue;
    for (let at = r.at; at < r.at + r.length; at++) pattern.cells[cellOf(at)] = key;
  }

  const warnings = [...chart.warnings];
  const fractional = new FractionalStitches();
  const bySquare = new Map<number, { corner: number; key: number }[]>();
  for (const f of chart.fractional) {
    const key = keyOf[f.index] ?? 0;
    if (key === 0 || f.col >= cols || f.row >= rows) continue;
    const index = f.row * cols + f.col;
    const list = bySquare.get(index) ?? [];
    list.push({ corner: f.corner, key });
    bySquare.set(index, list);
  }
  let merged = 0;
  let dropped = 0;
  let otherSide = 0;
  const diagonalOf = (corner: number): 0 | 1 => (corner === 0 || corner === 2 ? 1 : 0);
  for (const [index, parts] of [...bySquare].sort((a, b) => a[0] - b[0])) {
    if (
      parts.length === 2 &&
      parts[0]!.key === parts[1]!.key &&
      parts[0]!.corner !== parts[1]!.corner &&
      diagonalOf(parts[0]!.corner) === diagonalOf(parts[1]!.corner)
    ) {
      pattern.cells[index] = parts[0]!.key;
      merged++;
      continue;
    }
    const e: FractionalEntry = { quarters: [0, 0, 0, 0], halves: [0, 0] };
    for (const p of parts) {
      const d = diagonalOf(p.corner);
      if (e.halves[d] !== 0 && e.halves[d] !== p.key) dropped++;
      e.halves[d] = p.key;
      if (p.corner === 2 || p.corner === 3) otherSide++;
    }
    fractional.set(index, e);
  }
  if (merged > 0) {
    warnings.push({
      kind: 'partStitchesMerged',
      detail: `${merged} ${pl(merged, 'square', 'squares')} held two part-stitches that together fill ${pl(merged, 'it', 'them')}; ${pl(merged, 'it', 'they')} came in as ${pl(merged, 'a whole stitch', 'whole stitches')}.`,
    });
  }
  if (dropped > 0) {
    warnings.push({
      kind: 'partStitchDropped',
      detail: `${dropped} half ${pl(dropped, 'stitch', 'stitches')} shared a diagonal with another of a different colour in the same square, which a chart of ours holds only one of; the last was kept and the other was dropped.`,
    });
  }
  if (otherSide > 0) {
    warnings.push({
      kind: 'halfStitchSide',
      detail: `${otherSide} half ${pl(otherSide, 'stitch', 'stitches')} sit on the right diagonal but on the side of it our charts do not record, so ${pl(otherSide, 'it', 'they')} may appear mirrored.`,
    });
  }
  const fractionalRecord = fractional.encode(cols, rows);
  if (fractionalRecord) pattern.extensions[FRACTIONAL_KEY] = fractionalRecord;

  const seen = new Set<string>();
  const lines: BackstitchLine[] = [];
  for (const l of chart.backstitch) {
    const key = keyOf[l.index] ?? 0;
    if (key === 0) continue;
    const line = normalizeLine({ x0: l.x0, y0: l.y0, x1: l.x1, y1: l.y1, key });
    if (!line) continue;
    const id = `${line.x0},${line.y0},${line.x1},${line.y1},${line.key}`;
    if (seen.has(id)) continue;
    seen.add(id);
    lines.push(line);
  }
  const backstitch = new BackstitchLines();
  backstitch.replaceAll(lines);
  const backstitchRecord = backstitch.encode(cols, rows);
  if (backstitchRecord) pattern.extensions[BACKSTITCH_KEY] = backstitchRecord;

  return {
    pattern,
    unusedColorsDropped: chart.palette.length - kept.length,
    backstitchLines: lines.length,
    fractionalCells: fractional.size,
    warnings,
    skippedSections: chart.skippedSections,
  };
}

function yarnOf(code: string, name: string): YarnInfo | undefined {
  const yarn: YarnInfo = {};
  const words = code.split(/\s+/).filter((w) => w !== '');
  if (words.length === 2) {
    yarn.line = words[0]!;
    yarn.colorCode = words[1]!;
  } else if (code !== '') yarn.colorCode = code;
  if (name !== '') yarn.colorName = name;
  return Object.keys(yarn).length > 0 ? yarn : undefined;
}

export function mapUrsa(chart: UrsaChart, options: MapOptions & { craft?: CraftId } = {}): MappedChart {
  const { cols, rows } = chart;
  const used = new Set<number>();
  for (const v of chart.cells) if (v !== 0) used.add(v);
  const { keyOf, kept } = keysFor(chart.palette.length, used, options.keepUnusedColors === true);
  const palette = kept.map((n, position) => {
    const c = chart.palette[n - 1]!;
    const e = entry(position, c.name || c.code || `Colour ${n}`, c.rgb);
    const yarn = yarnOf(c.code, c.name);
    if (yarn) e.yarn = yarn;
    return e;
  });
  const craft = options.craft ?? 'graphghan';
  const pattern = createPattern({
    craft,
    cols,
    rows,
    palette,
    ...(craft === 'crossStitch' ? { fabric: { count: 14, color: { ...chart.clothColor } } } : {}),
    title: options.title ?? chart.title,
    ...(options.now ? { now: options.now } : {}),
  });
  if (craft !== 'crossStitch') delete pattern.fabric;
  for (let i = 0; i < chart.cells.length; i++) pattern.cells[i] = keyOf[chart.cells[i]!] ?? 0;
  return {
    pattern,
    unusedColorsDropped: chart.palette.length - kept.length,
    backstitchLines: 0,
    fractionalCells: 0,
    warnings: [...chart.warnings],
    skippedSections: chart.skippedSections,
  };
}
