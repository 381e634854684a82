// Reading a yarn's true colour from a photo of the skein on white paper: the
// paper tells the colour of the light, and the yarn is corrected by it.
import { deltaE2000, labToXyz, linearToRgb, linearToXyz, xyzToLab, xyzToLinear, type Lab, type Rgb } from '../core';
import { channelMedian, linearWorkingCopy, regionOutline, type LinearImage, type RgbaPhoto } from './photo';
import type { SkeinSettings } from './settings';

const BLOCK = 8;
const WORKING_SIDE = 640;
const UNCLIPPED = 0.955;

type Lin = [number, number, number];

interface Block {
  rgb: Lin;
  y: number;
  cv: number;
  clipped: number;
  looked: number;
}

export interface SkeinAnalysis {
  image: LinearImage;
  bx: number;
  by: number;
  blocks: Block[];
  paper: Uint8Array | null;
  paperSource: 'auto' | 'tap';
  yarn: Uint8Array | null;
  yarnSource: 'auto' | 'tap';
}

export interface SkeinResult {
  asPhotographed: Rgb;
  corrected: Rgb;
  correction: 'none' | 'whiteBalanceOnly' | 'full';
  colors: { rgb: Rgb; share: number }[];
  variegated: boolean;
}

export interface SkeinSnapshot {
  paper: { outline: number[][]; source: 'auto' | 'tap'; rgb: Rgb } | null;
  yarn: { outline: number[][]; source: 'auto' | 'tap' } | null;
  result: SkeinResult | null;
  notes: string[];
  tapIsPaper?: boolean;
}

const lumY = (c: Lin) => 0.2126729 * c[0] + 0.7151522 * c[1] + 0.072175 * c[2];
const labOf = (c: Lin): Lab => xyzToLab(linearToXyz({ r: c[0], g: c[1], b: c[2] }));
const srgbOf = (c: Lin): Rgb => linearToRgb({ r: c[0], g: c[1], b: c[2] });
const chroma = (c: Lin): [number, number] => {
  const s = c[0] + c[1] + c[2] || 1e-6;
  return [c[0] / s, c[1] / s];
};
const chromaDistance = (a: Lin, b: Lin) => {
  const [ar, ag] = chroma(a), [br, bg] = chroma(b);
  return Math.hypot(ar - br, ag - bg);
};
const ratio = (a: number, b: number) => Math.max(a, b) / Math.max(1e-9, Math.min(a, b));

function blockPixels(a: SkeinAnalysis, i: number): Lin[] {
  const { image } = a;
  const bx = i % a.bx, by = (i - bx) / a.bx;
  const out: Lin[] = [];
  for (let y = by * BLOCK; y < Math.min(image.height, (by + 1) * BLOCK); y++) {
    for (let x = bx * BLOCK; x < Math.min(image.width, (bx + 1) * BLOCK); x++) {
      const o = (y * image.width + x) * 3;
      out.push([image.rgb[o]!, image.rgb[o + 1]!, image.rgb[o + 2]!]);
    }
  }
  return out;
}

function neighbours(a: { bx: number; by: number }, i: number): (number | -1)[] {
  const x = i % a.bx, y = (i - x) / a.bx;
  return [x > 0 ? i - 1 : -1, x < a.bx - 1 ? i + 1 : -1, y > 0 ? i - a.bx : -1, y < a.by - 1 ? i + a.bx : -1];
}

/** 4-connected groups of the blocks `take` accepts, joined where `joins` allows. */
function groups(a: SkeinAnalysis, take: (i: number) => boolean, joins: (i: number, j: number) => boolean): number[][] {
  const seen = new Uint8Array(a.blocks.length);
  const out: number[][] = [];
  for (let s = 0; s < a.blocks.length; s++) {
    if (seen[s] || !take(s)) continue;
    const group = [s];
    seen[s] = 1;
    for (let k = 0; k < group.length; k++) {
      for (const j of neighbours(a, group[k]!)) {
        if (j < 0 || seen[j] || !take(j) || !joins(group[k]!, j)) continue;
        seen[j] = 1;
        group.push(j);
      }
    }
    out.push(group);
  }
  return out;
}

const maskOf = (n: number, members: number[]) => {
  const m = new Uint8Array(n);
  for (const i of members) m[i] = 1;
  return m;
};

/** The photo's blocks, the paper and the yarn found automatically. */
export function analyseSkein(photo: RgbaPhoto): SkeinAnalysis {
  const image = linearWorkingCopy(photo, WORKING_SIDE);
  const bx = Math.ceil(image.width / BLOCK), by = Math.ceil(image.height / BLOCK);
  const a: SkeinAnalysis = { image, bx, by, blocks: [], paper: null, paperSource: 'auto', yarn: null, yarnSource: 'auto' };
  for (let i = 0; i < bx * by; i++) {
    const px = blockPixels(a, i);
    const mean: Lin = [0, 0, 0];
    let sy = 0, syy = 0;
    for (const p of px) {
      mean[0] += p[0]; mean[1] += p[1]; mean[2] += p[2];
      const y = lumY(p);
      sy += y;
      syy += y * y;
    }
    const n = px.length || 1;
    mean[0] /= n; mean[1] /= n; mean[2] /= n;
    const my = sy / n;
    const sd = Math.sqrt(Math.max(0, syy / n - my * my));
    // Clipped pixels on the full-size photo, every second row and column of the block's area.
    const x0 = Math.floor((i % bx) * BLOCK * image.scale), x1 = Math.min(photo.width, Math.floor(Math.min(image.width, ((i % bx) + 1) * BLOCK) * image.scale));
    const row = Math.floor(i / bx);
    const y0 = Math.floor(row * BLOCK * image.scale), y1 = Math.min(photo.height, Math.floor(Math.min(image.height, (row + 1) * BLOCK) * image.scale));
    let clipped = 0, looked = 0;
    for (let y = y0; y < y1; y += 2) {
      for (let x = x0; x < x1; x += 2) {
        const o = (y * photo.width + x) * 4;
        looked++;
        if (photo.data[o]! >= 250 || photo.data[o + 1]! >= 250 || photo.data[o + 2]! >= 250) clipped++;
      }
    }
    a.blocks.push({ rgb: mean, y: my, cv: my <= 1e-6 ? 0 : sd / my, clipped, looked });
  }
  findPaper(a);
  findYarn(a);
  return a;
}

function findPaper(a: SkeinAnalysis): void {
  const ys = a.blocks.map((b) => b.y).sort((p, q) => p - q);
  const p97 = ys[Math.min(ys.length - 1, Math.floor(0.97 * (ys.length - 1)))] ?? 0;
  const take = (i: number) => a.blocks[i]!.y >= 0.45 * p97 && a.blocks[i]!.cv <= 0.09;
  const joins = (i: number, j: number) => chromaDistance(a.blocks[i]!.rgb, a.blocks[j]!.rgb) <= 0.025 && ratio(a.blocks[i]!.y, a.blocks[j]!.y) <= 1.35;
  let best: number[] | null = null, bestY = -1;
  for (const g of groups(a, take, joins)) {
    const sum = g.reduce((s, i) => s + a.blocks[i]!.y, 0);
    if (sum > bestY) {
      bestY = sum;
      best = g;
    }
  }
  a.paper = best && best.length >= 0.04 * a.blocks.length ? maskOf(a.blocks.length, best) : null;
  a.paperSource = 'auto';
}

function findYarn(a: SkeinAnalysis): void {
  const paper = a.paper;
  const min = Math.max(2, 0.004 * a.blocks.length);
  let best: number[] | null = null, bestScore = -1;
  for (const g of groups(a, (i) => !paper?.[i], () => true)) {
    if (g.length < min) continue;
    const inGroup = new Set(g);
    let onPaper = 0, onEdge = 0;
    for (const i of g) {
      for (const j of neighbours(a, i)) {
        if (j < 0) onEdge++;
        else if (!inGroup.has(j) && paper?.[j]) onPaper++;
      }
    }
    const c = paper ? onPaper / Math.max(1, onPaper + onEdge) : 1;
    const score = g.length * c * c;
    if (score > bestScore) {
      bestScore = score;
      best = g;
    }
  }
  a.yarn = best ? maskOf(a.blocks.length, best) : null;
  a.yarnSource = 'auto';
}

const blockAt = (a: SkeinAnalysis, fx: number, fy: number) => {
  const x = Math.min(a.bx - 1, Math.max(0, Math.floor((fx * a.image.width) / BLOCK)));
  const y = Math.min(a.by - 1, Math.max(0, Math.floor((fy * a.image.height) / BLOCK)));
  return y * a.bx + x;
};

/** A tap on the paper: the even blocks of its colour around the tap become the paper. */
export function tapPaper(a: SkeinAnalysis, fx: number, fy: number): void {
  const t = blockAt(a, fx, fy);
  const tapped = a.blocks[t]!;
  const take = (i: number) => i === t || (a.blocks[i]!.cv <= 0.135 && Math.abs(a.blocks[i]!.y - tapped.y) < 0.6 * tapped.y);
  const joins = (i: number, j: number) => chromaDistance(a.blocks[i]!.rgb, a.blocks[j]!.rgb) <= 0.04 && ratio(a.blocks[i]!.y, a.blocks[j]!.y) <= 1.35;
  const group = groups(a, take, joins).find((g) => g.includes(t)) ?? [t];
  a.paper = maskOf(a.blocks.length, group);
  a.paperSource = 'tap';
  if (a.yarnSource === 'auto' || !a.yarn) findYarn(a);
}

/** A tap on the yarn; answers true when it hit the paper instead. */
export function tapYarn(a: SkeinAnalysis, fx: number, fy: number): boolean {
  const t = blockAt(a, fx, fy);
  if (a.paper?.[t]) return true;
  const lab = labOf(a.blocks[t]!.rgb);
  const take = (i: number) => !a.paper?.[i] && deltaE2000(labOf(a.blocks[i]!.rgb), lab, { kL: 3, kC: 1, kH: 1 }) <= 25;
  const group = groups(a, take, () => true).find((g) => g.includes(t)) ?? [t];
  a.yarn = maskOf(a.blocks.length, group);
  a.yarnSource = 'tap';
  return false;
}

function innerOr(a: SkeinAnalysis, mask: Uint8Array, least: number): number[] {
  const all: number[] = [], inner: number[] = [];
  for (let i = 0; i < mask.length; i++) {
    if (!mask[i]) continue;
    all.push(i);
    if (neighbours(a, i).every((j) => j >= 0 && mask[j])) inner.push(i);
  }
  return inner.length >= least ? inner : all;
}

interface PaperReading {
  linear: Lin;
  lab: Lab;
  spread: number;
  clippedFraction: number;
}

function readPaper(a: SkeinAnalysis, paper: Uint8Array): PaperReading {
  const unclipped = (blocks: number[]) => {
    const px = blocks.flatMap((i) => blockPixels(a, i));
    const kept = px.filter((p) => p[0] < UNCLIPPED && p[1] < UNCLIPPED && p[2] < UNCLIPPED);
    return { px, kept };
  };
  const { px, kept } = unclipped(innerOr(a, paper, 4));
  const linear = channelMedian(kept.length >= 16 ? kept : px);
  // Tint spread over a 3 × 3 cut of the paper's bounding box.
  let x0 = a.bx, y0 = a.by, x1 = -1, y1 = -1;
  for (let i = 0; i < paper.length; i++) {
    if (!paper[i]) continue;
    const x = i % a.bx, y = (i - x) / a.bx;
    x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
  }
  const parts: Lab[] = [];
  for (let py = 0; py < 3; py++) {
    for (let pxi = 0; pxi < 3; pxi++) {
      const bxs = [x0 + Math.floor(((x1 - x0 + 1) * pxi) / 3), x0 + Math.floor(((x1 - x0 + 1) * (pxi + 1)) / 3)];
      const bys = [y0 + Math.floor(((y1 - y0 + 1) * py) / 3), y0 + Math.floor(((y1 - y0 + 1) * (py + 1)) / 3)];
      const blocks: number[] = [];
      for (let y = bys[0]!; y < bys[1]!; y++) for (let x = bxs[0]!; x < bxs[1]!; x++) if (paper[y * a.bx + x]) blocks.push(y * a.bx + x);
      if (blocks.length < 2) continue;
      const part = unclipped(blocks).kept;
      if (part.length < 16) continue;
      parts.push({ ...labOf(channelMedian(part)), L: 70 });
    }
  }
  let spread = 0;
  for (let i = 0; i < parts.length; i++) for (let j = i + 1; j < parts.length; j++) spread = Math.max(spread, deltaE2000(parts[i]!, parts[j]!));
  let clipped = 0, looked = 0;
  for (let i = 0; i < paper.length; i++) {
    if (!paper[i]) continue;
    clipped += a.blocks[i]!.clipped;
    looked += a.blocks[i]!.looked;
  }
  return { linear, lab: labOf(linear), spread, clippedFraction: looked ? clipped / looked : 0 };
}

// The Bradford cone response matrix and its inverse.
const BRADFORD = [0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296];
const BRADFORD_INV = [0.9869929, -0.1470543, 0.1599627, 0.4323053, 0.5183603, 0.0492912, -0.0085287, 0.0400428, 0.9684867];
const mul = (m: number[], v: Lin): Lin => [m[0]! * v[0] + m[1]! * v[1] + m[2]! * v[2], m[3]! * v[0] + m[4]! * v[1] + m[5]! * v[2], m[6]! * v[0] + m[7]! * v[1] + m[8]! * v[2]];

/** The linear-RGB matrix that takes the paper's colour to the target white by Bradford adaptation. */
export function bradfordMatrix(paper: Lin, target: Lab): (c: Lin) => Lin {
  const src = linearToXyz({ r: paper[0], g: paper[1], b: paper[2] });
  const dst = labToXyz(target);
  const s = mul(BRADFORD, [src.X, src.Y, src.Z]);
  const d = mul(BRADFORD, [dst.X, dst.Y, dst.Z]);
  const gain: Lin = [d[0] / (s[0] || 1e-9), d[1] / (s[1] || 1e-9), d[2] / (s[2] || 1e-9)];
  return (c) => {
    const xyz = linearToXyz({ r: c[0], g: c[1], b: c[2] });
    const cone = mul(BRADFORD, [xyz.X, xyz.Y, xyz.Z]);
    const back = mul(BRADFORD_INV, [cone[0] * gain[0], cone[1] * gain[1], cone[2] * gain[2]]);
    const l = xyzToLinear({ X: back[0], Y: back[1], Z: back[2] });
    return [l.r, l.g, l.b];
  };
}

function trimmed(px: Lin[], percent: number): Lin[] {
  const sorted = [...px].sort((p, q) => lumY(p) - lumY(q));
  const cut = Math.floor((sorted.length * percent) / 100);
  const kept = sorted.slice(cut, sorted.length - cut);
  return kept.length ? kept : sorted.slice(sorted.length >> 1, (sorted.length >> 1) + 1);
}

const labDistance = (p: Lab, q: Lab) => 0.25 * (p.L - q.L) ** 2 + (p.a - q.a) ** 2 + (p.b - q.b) ** 2;

function clusters(px: Lin[]): { rgb: Lin; share: number }[] {
  const step = Math.max(1, Math.floor(px.length / 3000));
  const sample: Lin[] = [];
  for (let i = 0; i < px.length; i += step) sample.push(px[i]!);
  const labs = sample.map(labOf);
  if (labs.length === 0) return [];
  const mean = labs.reduce((m, l) => ({ L: m.L + l.L / labs.length, a: m.a + l.a / labs.length, b: m.b + l.b / labs.length }), { L: 0, a: 0, b: 0 });
  let first = 0;
  labs.forEach((l, i) => { if (labDistance(l, mean) < labDistance(labs[first]!, mean)) first = i; });
  const centres: Lab[] = [labs[first]!];
  while (centres.length < 4) {
    let far = -1, farD = 0;
    labs.forEach((l, i) => {
      const d = Math.min(...centres.map((c) => labDistance(l, c)));
      if (d > farD) { farD = d; far = i; }
    });
    if (far < 0 || farD === 0) break;
    centres.push(labs[far]!);
  }
  const owner = new Int32Array(labs.length).fill(-1);
  for (let round = 0; round < 20; round++) {
    let changed = false;
    labs.forEach((l, i) => {
      let best = 0;
      for (let c = 1; c < centres.length; c++) if (labDistance(l, centres[c]!) < labDistance(l, centres[best]!)) best = c;
      if (owner[i] !== best) { owner[i] = best; changed = true; }
    });
    if (!changed && round > 0) break;
    centres.forEach((_, c) => {
      const members = labs.filter((_, i) => owner[i] === c);
      if (members.length) centres[c] = { L: members.reduce((s, m) => s + m.L, 0) / members.length, a: members.reduce((s, m) => s + m.a, 0) / members.length, b: members.reduce((s, m) => s + m.b, 0) / members.length };
    });
  }
  return centres
    .map((_, c) => {
      const members = sample.filter((_, i) => owner[i] === c);
      return { rgb: channelMedian(members), share: members.length / sample.length };
    })
    .filter((c) => c.share >= 0.08)
    .sort((p, q) => q.share - p.share);
}

/** The yarn's colour as photographed and corrected by the paper, its clusters and the notes. */
export function readSkein(a: SkeinAnalysis, mode: 'full' | 'whiteBalanceOnly', settings: SkeinSettings, tapIsPaper?: boolean): SkeinSnapshot {
  const notes: string[] = [];
  const paper = a.paper ? readPaper(a, a.paper) : null;
  let correction: SkeinResult['correction'] = 'none';
  if (!paper) notes.push('noPaper');
  else {
    const blown = paper.clippedFraction > settings.clippedPercent / 100;
    if (blown) {
      notes.push('paperBlown');
      correction = paper.linear.every((c) => c >= UNCLIPPED) ? 'none' : 'whiteBalanceOnly';
    } else {
      correction = mode;
      if (paper.lab.L < settings.shadowL) notes.push('paperShadow');
    }
    if (paper.spread > settings.unevenDeltaE) notes.push('paperUneven');
    if (paper.lab.b < settings.brightenerB) notes.push('paperBlue');
  }
  let result: SkeinResult | null = null;
  if (!a.yarn) notes.push('noYarn');
  else {
    const px = innerOr(a, a.yarn, 2).flatMap((i) => blockPixels(a, i));
    const asPhotographed = srgbOf(channelMedian(trimmed(px, settings.trimPercent)));
    let fix: (c: Lin) => Lin = (c) => c;
    if (paper && correction !== 'none') {
      const target: Lab = { L: correction === 'full' ? settings.paperTargetL : paper.lab.L, a: 0, b: paper.lab.b < settings.brightenerB ? settings.brightenerAllowB : 0 };
      fix = bradfordMatrix(paper.linear, target);
    }
    const fixed = trimmed(px.map((p) => fix(p).map((v) => Math.max(0, v)) as Lin), settings.trimPercent);
    const found = clusters(fixed);
    let variegated = false;
    for (let i = 0; i < found.length && !variegated; i++) {
      for (let j = i + 1; j < found.length; j++) {
        if (deltaE2000(labOf(found[i]!.rgb), labOf(found[j]!.rgb), { kL: 3, kC: 1, kH: 1 }) > settings.variegatedDeltaE) variegated = true;
      }
    }
    const corrected = srgbOf(variegated ? found[0]!.rgb : channelMedian(fixed));
    result = {
      asPhotographed, corrected, correction, variegated,
      colors: variegated ? found.slice(0, 4).map((c) => ({ rgb: srgbOf(c.rgb), share: c.share })) : [{ rgb: corrected, share: 1 }],
    };
    if (variegated) notes.push('variegated');
  }
  const outline = (m: Uint8Array) => regionOutline((x, y) => m[y * a.bx + x] === 1, a.bx, a.by, BLOCK / a.image.width, BLOCK / a.image.height);
  const snapshot: SkeinSnapshot = {
    paper: a.paper && paper ? { outline: outline(a.paper), source: a.paperSource, rgb: srgbOf(paper.linear) } : null,
    yarn: a.yarn ? { outline: outline(a.yarn), source: a.yarnSource } : null,
    result,
    notes,
  };
  if (tapIsPaper !== undefined) snapshot.tapIsPaper = tapIsPaper;
  return snapshot;
}
