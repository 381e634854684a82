/**
 * The straight lines a PDF content stream draws: a small operator reader
 * that follows q/Q, cm and w, builds paths from m, l, h and re, records
 * stroked segments that run level or plumb and filled thin rectangles, and
 * sorts each axis's lines into the grid's minor and strong lines.
 */
import type { AxisLines, LineSet } from './decode-grid';

/** Numbers kept on the operand stack; older ones fall off. */
const MAX_OPERANDS = 64;
/** How far past an inline image's ID the reader looks for its EI. */
export const INLINE_IMAGE_SKIP = 4_000_000;
const MAX_SAVED_STATES = 1024;

type Matrix = [number, number, number, number, number, number];
interface Drawn { pos: number; lo: number; hi: number; width: number }
interface Subpath { points: [number, number][]; closed: boolean; open: boolean }

const multiply = (m: Matrix, n: Matrix): Matrix => [
  m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],
  m[2] * n[0] + m[3] * n[2], m[2] * n[1] + m[3] * n[3],
  m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5],
];

const REGULAR = 0, SPACE = 1, DELIMITER = 2;
const CLASSES = new Uint8Array(256);
for (const c of [0x20, 0x0a, 0x0d, 0x09, 0x0c, 0x00]) CLASSES[c] = SPACE;
for (const ch of '()<>[]{}/%') CLASSES[ch.charCodeAt(0)] = DELIMITER;
const classOf = (code: number) => (code < 256 ? CLASSES[code] : REGULAR);

/** The lines drawn by one content stream, per axis. */
export function readContentLines(text: string): LineSet {
  const vertical: Drawn[] = [];
  const horizontal: Drawn[] = [];
  let ctm: Matrix = [1, 0, 0, 1, 0, 0];
  let width = 1;
  const saved: { ctm: Matrix; width: number }[] = [];
  let operands: number[] = [];
  let path: Subpath[] = [];
  let current: Subpath | null = null;
  const point = (x: number, y: number): [number, number] => [x * ctm[0] + y * ctm[2] + ctm[4], x * ctm[1] + y * ctm[3] + ctm[5]];
  const scale = () => Math.sqrt(Math.abs(ctm[0] * ctm[3] - ctm[1] * ctm[2]));

  const stroke = () => {
    const w = width * scale();
    for (const sub of path) {
      const pts = sub.closed && sub.points.length > 1 ? [...sub.points, sub.points[0]] : sub.points;
      for (let i = 1; i < pts.length; i++) {
        const [x1, y1] = pts[i - 1];
        const [x2, y2] = pts[i];
        const length = Math.hypot(x2 - x1, y2 - y1);
        if (!(length >= 1)) continue;
        if (Math.abs(x2 - x1) <= 0.002 * length) vertical.push({ pos: (x1 + x2) / 2, lo: Math.min(y1, y2), hi: Math.max(y1, y2), width: w });
        else if (Math.abs(y2 - y1) <= 0.002 * length) horizontal.push({ pos: (y1 + y2) / 2, lo: Math.min(x1, x2), hi: Math.max(x1, x2), width: w });
      }
    }
  };
  const fill = () => {
    for (const sub of path) {
      let pts = sub.points;
      if (pts.length > 1 && pts[0][0] === pts[pts.length - 1][0] && pts[0][1] === pts[pts.length - 1][1]) pts = pts.slice(0, -1);
      if (pts.length < 4 || pts.length > 6) continue;
      const xs = pts.map((p) => p[0]);
      const ys = pts.map((p) => p[1]);
      const x0 = Math.min(...xs), x1 = Math.max(...xs), y0 = Math.min(...ys), y1 = Math.max(...ys);
      const onEdge = pts.every(([x, y]) => (Math.abs(x - x0) < 1e-3 || Math.abs(x - x1) < 1e-3) && (Math.abs(y - y0) < 1e-3 || Math.abs(y - y1) < 1e-3));
      if (!onEdge) continue;
      const w = x1 - x0, h = y1 - y0;
      const thin = Math.min(w, h), long = Math.max(w, h);
      if (!(thin < 1.5 && long > 8 * thin && long > 5)) continue;
      if (h > w) vertical.push({ pos: (x0 + x1) / 2, lo: y0, hi: y1, width: w });
      else horizontal.push({ pos: (y0 + y1) / 2, lo: x0, hi: x1, width: h });
    }
  };
  const endPath = () => { path = []; current = null; };
  const takes = (count: number): number[] | null => (operands.length >= count ? operands.slice(operands.length - count) : null);

  const operator = (op: string) => {
    switch (op) {
      case 'q': if (saved.length < MAX_SAVED_STATES) saved.push({ ctm, width }); break;
      case 'Q': { const s = saved.pop(); if (s) ({ ctm, width } = s); break; }
      case 'cm': { const m = takes(6); if (m) ctm = multiply(m as Matrix, ctm); break; }
      case 'w': { const v = takes(1); if (v && v[0] >= 0) width = v[0]; break; }
      case 'm': { const v = takes(2); if (v) { current = { points: [point(v[0], v[1])], closed: false, open: true }; path.push(current); } break; }
      case 'l': { const v = takes(2); if (v && current && current.open) current.points.push(point(v[0], v[1])); break; }
      case 'h': if (current) { current.closed = true; current.open = false; } break;
      case 're': {
        const v = takes(4);
        if (v) {
          const [x, y, w, h] = v;
          path.push({ points: [point(x, y), point(x + w, y), point(x + w, y + h), point(x, y + h)], closed: true, open: false });
          current = null;
        }
        break;
      }
      case 'c': case 'v': case 'y': if (current) current.open = false; break;
      case 'S': stroke(); endPath(); break;
      case 's': if (current) current.closed = true; stroke(); endPath(); break;
      case 'f': case 'F': case 'f*': fill(); endPath(); break;
      case 'B': case 'B*': fill(); stroke(); endPath(); break;
      case 'b': case 'b*': if (current) current.closed = true; fill(); stroke(); endPath(); break;
      case 'n': endPath(); break;
      default: break;
    }
    operands = [];
  };

  const n = text.length;
  let at = 0;
  while (at < n) {
    const code = text.charCodeAt(at);
    const kind = classOf(code);
    if (kind === SPACE) { at++; continue; }
    if (code === 0x25 /* % */) { while (at < n && text.charCodeAt(at) !== 0x0a && text.charCodeAt(at) !== 0x0d) at++; continue; }
    if (code === 0x28 /* ( */) {
      let depth = 0;
      for (; at < n; at++) {
        const c = text.charCodeAt(at);
        if (c === 0x5c /* \ */) { at++; continue; }
        if (c === 0x28) depth++;
        else if (c === 0x29 && --depth === 0) { at++; break; }
      }
      operands = [];
      continue;
    }
    if (code === 0x2f /* / */) {
      at++;
      while (at < n && classOf(text.charCodeAt(at)) === REGULAR) at++;
      continue;
    }
    if (kind === DELIMITER) {
      if (code === 0x3c /* < */ && text.charCodeAt(at + 1) !== 0x3c) {
        const close = text.indexOf('>', at);
        at = close < 0 ? n : close + 1;
      } else at++;
      continue;
    }
    let end = at + 1;
    while (end < n && classOf(text.charCodeAt(end)) === REGULAR) end++;
    if ((code >= 0x30 && code <= 0x39) || code === 0x2b || code === 0x2d || code === 0x2e) {
      const value = Number(text.slice(at, end));
      at = end;
      if (!Number.isNaN(value)) {
        operands.push(value);
        if (operands.length > MAX_OPERANDS) operands.shift();
      }
      continue;
    }
    const word = text.slice(at, end);
    at = end;
    if (word === 'BI') {
      // An inline image: skip its data up to an EI standing alone, within the limit.
      const data = text.indexOf('ID', at);
      const stop = Math.min(n, (data < 0 ? at : data) + INLINE_IMAGE_SKIP);
      const ei = /\sEI(?=\s|$)/g;
      ei.lastIndex = data < 0 ? at : data + 2;
      const found = ei.exec(text);
      if (!found || found.index >= stop) break;
      at = found.index + 3;
      operands = [];
      continue;
    }
    operator(word);
  }
  return { vertical: axisLines(vertical), horizontal: axisLines(horizontal) };
}

/** The largest group of lines with the same extent, merged and sorted into minor and strong. */
export function axisLines(lines: readonly Drawn[]): AxisLines {
  const groups = new Map<string, Drawn[]>();
  for (const line of lines) {
    const key = `${Math.round(line.lo * 2) / 2}:${Math.round(line.hi * 2) / 2}`;
    const group = groups.get(key);
    if (group) group.push(line);
    else groups.set(key, [line]);
  }
  let largest: Drawn[] = [];
  for (const group of groups.values()) if (group.length > largest.length) largest = group;
  if (largest.length < 5) return { positions: [], strong: [] };
  const sorted = [...largest].sort((a, b) => a.pos - b.pos);
  const merged: Drawn[] = [];
  for (const line of sorted) {
    const last = merged[merged.length - 1];
    if (last && line.pos - last.pos < 0.005) last.width = Math.max(last.width, line.width);
    else merged.push({ ...line });
  }
  let thinnest = Infinity;
  for (const line of merged) thinnest = Math.min(thinnest, line.width);
  const minorUpTo = Math.max(1.25 * thinnest, thinnest + 0.05);
  return { positions: merged.map((l) => l.pos), strong: merged.map((l) => l.width > minorUpTo) };
}
