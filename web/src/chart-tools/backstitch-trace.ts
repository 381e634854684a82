/**
 * Traces an outline colour as backstitch lines along the sides of its cells
 * that face open ground, joined into long straight lines, in a colour that
 * stands out from the outline.
 */
import { relativeLuminance } from '../core/color';
import type { Rgb } from '../core/model';

/** A line in half-cell units: twice the column or row of a cell corner. */
export interface TracedLine {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  key: number;
}

export interface TraceInput {
  cells: ArrayLike<number>;
  cols: number;
  rows: number;
  palette: readonly { key: number; rgb: Rgb }[];
  outlineKey: number;
  mask?: Uint8Array | null;
  frozen?: Uint8Array | null;
  existingLines?: readonly TracedLine[];
}

/** The darkest palette colour whose largest channel differs from the outline's by 24 or more. */
export function contrastLineColor(palette: readonly { key: number; rgb: Rgb }[], outline: Rgb): number | null {
  let best: { key: number; lum: number } | null = null;
  for (const e of palette) {
    const diff = Math.max(Math.abs(e.rgb.r - outline.r), Math.abs(e.rgb.g - outline.g), Math.abs(e.rgb.b - outline.b));
    if (diff < 24) continue;
    const lum = relativeLuminance(e.rgb);
    if (!best || lum < best.lum || (lum === best.lum && e.key < best.key)) best = { key: e.key, lum };
  }
  return best?.key ?? null;
}

export function traceBackstitch(input: TraceInput): { lines: TracedLine[]; backstitchContrast: boolean } {
  const { cells, cols, rows, outlineKey } = input;
  const outlineEntry = input.palette.find((e) => e.key === outlineKey);
  if (!outlineKey || !outlineEntry) return { lines: [], backstitchContrast: false };
  const n = cols * rows;
  const isLine = (i: number) => cells[i] === outlineKey;

  const outside = new Uint8Array(n);
  const stack: number[] = [];
  for (let i = 0; i < n; i++) {
    const r = (i / cols) | 0;
    const c = i - r * cols;
    if ((r === 0 || c === 0 || r === rows - 1 || c === cols - 1) && !isLine(i)) {
      outside[i] = 1;
      stack.push(i);
    }
  }
  const flood = (next: (i: number) => number[], ok: (j: number) => boolean, mark: Uint8Array | Int32Array, value: number) => {
    while (stack.length) {
      const i = stack.pop()!;
      for (const j of next(i)) {
        if (j >= 0 && !mark[j] && ok(j)) {
          mark[j] = value;
          stack.push(j);
        }
      }
    }
  };
  const four = (i: number) => {
    const r = (i / cols) | 0;
    const c = i - r * cols;
    return [r > 0 ? i - cols : -1, r < rows - 1 ? i + cols : -1, c > 0 ? i - 1 : -1, c < cols - 1 ? i + 1 : -1];
  };
  flood(four, (j) => !isLine(j), outside, 1);
  const enclosed = (i: number) => !isLine(i) && !outside[i];

  const group = new Int32Array(n);
  const encloses: boolean[] = [false];
  for (let s = 0; s < n; s++) {
    if (group[s] || !isLine(s)) continue;
    const id = encloses.length;
    group[s] = id;
    stack.push(s);
    const members: number[] = [];
    while (stack.length) {
      const i = stack.pop()!;
      members.push(i);
      for (const j of four(i)) {
        if (j >= 0 && !group[j] && isLine(j)) {
          group[j] = id;
          stack.push(j);
        }
      }
    }
    encloses.push(members.some((i) => four(i).some((j) => j >= 0 && enclosed(j))));
  }

  const color = contrastLineColor(input.palette, outlineEntry.rgb);
  const key = color ?? outlineKey;
  const horizontal: [number, number, number][] = [];
  const vertical: [number, number, number][] = [];
  for (let i = 0; i < n; i++) {
    if (!isLine(i) || (input.mask && !input.mask[i]) || (input.frozen && input.frozen[i])) continue;
    const r = (i / cols) | 0;
    const c = i - r * cols;
    const open = (rr: number, cc: number) => {
      if (rr < 0 || cc < 0 || rr >= rows || cc >= cols) return !encloses[group[i]!];
      const j = rr * cols + cc;
      if (isLine(j)) return false;
      return encloses[group[i]!] ? enclosed(j) : true;
    };
    if (open(r - 1, c)) horizontal.push([2 * r, 2 * c, 2 * c + 2]);
    if (open(r + 1, c)) horizontal.push([2 * r + 2, 2 * c, 2 * c + 2]);
    if (open(r, c - 1)) vertical.push([2 * c, 2 * r, 2 * r + 2]);
    if (open(r, c + 1)) vertical.push([2 * c + 2, 2 * r, 2 * r + 2]);
  }
  const join = (segments: [number, number, number][]) => {
    segments.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    const out: [number, number, number][] = [];
    for (const s of segments) {
      const last = out[out.length - 1];
      if (last && last[0] === s[0] && last[2] === s[1]) last[2] = s[2];
      else if (!(last && last[0] === s[0] && last[1] === s[1] && last[2] === s[2])) out.push([...s]);
    }
    return out;
  };
  const lines: TracedLine[] = [
    ...join(horizontal).map(([y, x0, x1]) => ({ x0, y0: y, x1, y1: y, key })),
    ...join(vertical).map(([x, y0, y1]) => ({ x0: x, y0, x1: x, y1, key })),
  ];
  const id = (l: TracedLine) => {
    const flip = l.x1 < l.x0 || (l.x1 === l.x0 && l.y1 < l.y0);
    return flip ? `${l.key}:${l.x1},${l.y1},${l.x0},${l.y0}` : `${l.key}:${l.x0},${l.y0},${l.x1},${l.y1}`;
  };
  const existing = new Set((input.existingLines ?? []).map(id));
  return { lines: lines.filter((l) => !existing.has(id(l))), backstitchContrast: color !== null };
}
