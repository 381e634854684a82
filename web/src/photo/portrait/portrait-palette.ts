/**
 * The portrait palette: colours reserved for skin, dark features and accent
 * hues of the face, then the rest reduced from the whole picture with the
 * face weighing double; and the assignment that keeps dark neutrals neutral
 * and skin in skin colours.
 */
import { rgbToOklab, type Rgb } from '../../core';
import { exactColours, reducePalette } from '../colour-reduction';
import type { RunGrid } from '../convert';
import { clampedCrop } from '../sampling';
import type { Work } from '../work';
import { readEyes } from '../keep/kept-details';
import { isSkin } from './protection-guess';

export interface PortraitPaletteAnswer {
  palette: Rgb[];
  /** Palette indexes of the reserved skin colours. */
  skinColours: number[];
  /** Palette indexes of the reserved dark-feature colours. */
  darkColours: number[];
  /** Squares taken as skin. */
  skin: Uint8Array;
}

interface Ellipse {
  cx: number;
  cy: number;
  rx: number;
  ry: number;
}

/** The face ellipse in grid squares (centre and radii), from the eyes when there are two or more. */
export function faceEllipse(run: Pick<RunGrid, 'cols' | 'rows' | 'settings'>): Ellipse {
  const s = run.settings;
  const crop = clampedCrop(s.crop);
  let cx = 0.5, cy = 0.36, rx = 0.34, ry = 0.34;
  const eyes = readEyes(s.keepDetails?.eyes);
  if (eyes.length >= 2) {
    const xs = eyes.map((e) => (e.x - crop.x) / crop.width), ys = eyes.map((e) => (e.y - crop.y) / crop.height);
    const spread = Math.max(...eyes.map((e) => e.x)) - Math.min(...eyes.map((e) => e.x));
    cx = xs.reduce((a, b) => a + b, 0) / xs.length;
    cy = ys.reduce((a, b) => a + b, 0) / ys.length + (0.6 * spread) / crop.height;
    rx = Math.max(0.08, (1.7 * spread) / crop.width);
    ry = Math.max(0.12, (2 * spread) / crop.height);
  }
  const place = s.place && !(s.place.col === 0 && s.place.row === 0 && s.place.cols === s.cols && s.place.rows === s.rows) ? s.place : null;
  const ox = place ? place.col : 0, oy = place ? place.row : 0, w = place ? place.cols : run.cols, h = place ? place.rows : run.rows;
  return { cx: ox + cx * w, cy: oy + cy * h, rx: rx * w, ry: ry * h };
}

const chromaOf = (lab: Float32Array, i: number) => Math.hypot(lab[i * 3 + 1]!, lab[i * 3 + 2]!);

export function* portraitPalette(run: RunGrid): Work<PortraitPaletteAnswer> {
  const n = run.settings.maxColors;
  const { cols, rows, rgb, lab, opaque } = run;
  const squares = cols * rows;
  const none: PortraitPaletteAnswer = { palette: [], skinColours: [], darkColours: [], skin: new Uint8Array(squares) };
  const exact = exactColours(rgb, opaque, n);
  if (exact) return { ...none, palette: exact };

  const e = faceEllipse(run);
  const inside = new Uint8Array(squares);
  const weights = new Float32Array(squares);
  const candidate = new Uint8Array(squares);
  const sectors: number[][] = Array.from({ length: 12 }, () => []);
  for (let i = 0; i < squares; i++) {
    if (!opaque[i]) continue;
    const c = i % cols, r = (i - c) / cols;
    const dx = (c + 0.5 - e.cx) / e.rx, dy = (r + 0.5 - e.cy) / e.ry;
    inside[i] = dx * dx + dy * dy <= 1 ? 1 : 0;
    weights[i] = (run.weights ? run.weights[i]! : 1) * (inside[i] ? 2 : 1);
    if (inside[i] && weights[i]! > 0 && isSkin(rgb[i * 3]!, rgb[i * 3 + 1]!, rgb[i * 3 + 2]!)) candidate[i] = 1;
    else if (weights[i]! > 0 && chromaOf(lab, i) >= 0.045) {
      let hue = Math.atan2(lab[i * 3 + 2]!, lab[i * 3 + 1]!);
      if (hue < 0) hue += 2 * Math.PI;
      sectors[Math.min(11, Math.floor((hue / (2 * Math.PI)) * 12))]!.push(i);
    }
  }
  yield null;

  const reserved: Rgb[] = [];
  const skinColours: number[] = [];
  const darkColours: number[] = [];
  const skin = new Uint8Array(squares);
  // The skin group nearest the face's centre.
  const label = new Int32Array(squares).fill(-1);
  let bestGroup: number[] = [], bestScore = -1;
  for (let start = 0; start < squares; start++) {
    if (!candidate[start] || label[start]! >= 0) continue;
    const group = [start];
    label[start] = start;
    let score = 0;
    for (let k = 0; k < group.length; k++) {
      const i = group[k]!;
      const c = i % cols, r = (i - c) / cols;
      score += Math.exp(-2 * (((c + 0.5 - e.cx) / (0.65 * e.rx)) ** 2 + ((r + 0.5 - e.cy) / (0.65 * e.ry)) ** 2));
      for (const j of [r > 0 ? i - cols : -1, r < rows - 1 ? i + cols : -1, c > 0 ? i - 1 : -1, c < cols - 1 ? i + 1 : -1]) {
        if (j >= 0 && candidate[j] && label[j]! < 0) {
          label[j] = start;
          group.push(j);
        }
      }
    }
    if (score > bestScore) {
      bestScore = score;
      bestGroup = group;
    }
  }
  if (bestGroup.length >= Math.max(4, 0.002 * squares) && n >= 6) {
    const only = new Uint8Array(squares);
    for (const i of bestGroup) only[i] = 1;
    const k = Math.min(4, Math.max(2, Math.floor(n / 4)));
    const skinPalette = (yield* reducePalette(rgb, lab, only, k, null)).palette;
    const skinLab = skinPalette.map((c) => rgbToOklab(c.r, c.g, c.b));
    skinPalette.forEach((c) => {
      skinColours.push(reserved.length);
      reserved.push(c);
    });
    for (const i of bestGroup) skin[i] = 1;
    for (let i = 0; i < squares; i++) {
      if (!opaque[i] || !inside[i] || skin[i] || !isSkin(rgb[i * 3]!, rgb[i * 3 + 1]!, rgb[i * 3 + 2]!)) continue;
      if (skinLab.some((s) => (s[1]! - lab[i * 3 + 1]!) ** 2 + (s[2]! - lab[i * 3 + 2]!) ** 2 < 0.0005)) skin[i] = 1;
    }
    const dark = new Uint8Array(squares);
    let anyDark = false;
    for (let i = 0; i < squares; i++) {
      if (opaque[i] && inside[i] && weights[i]! > 0 && lab[i * 3]! < 0.43 && chromaOf(lab, i) < 0.045) {
        dark[i] = 1;
        anyDark = true;
      }
    }
    if (anyDark && n >= 10) {
      for (const c of (yield* reducePalette(rgb, lab, dark, 2, null)).palette) {
        darkColours.push(reserved.length);
        reserved.push(c);
      }
    }
  }

  // Accent hues, biggest sectors first.
  const least = Math.max(3, 0.0003 * squares);
  const accents: { colour: Rgb; ab: [number, number]; size: number }[] = [];
  const order = sectors.map((list, k) => ({ list, k })).filter((s) => s.list.length >= least).sort((a, b) => b.list.length - a.list.length || a.k - b.k);
  for (const { list } of order) {
    const chromas = list.map((i) => chromaOf(lab, i)).sort((a, b) => b - a);
    const floor = 0.8 * chromas[Math.min(2, chromas.length - 1)]!;
    const only = new Uint8Array(squares);
    for (const i of list) if (chromaOf(lab, i) >= floor) only[i] = 1;
    const colour = (yield* reducePalette(rgb, lab, only, 1, null)).palette[0];
    if (!colour) continue;
    const ok = rgbToOklab(colour.r, colour.g, colour.b);
    accents.push({ colour, ab: [ok[1]!, ok[2]!], size: list.length });
  }
  const reservedAb = reserved.map((c) => {
    const ok = rgbToOklab(c.r, c.g, c.b);
    return [ok[1]!, ok[2]!] as [number, number];
  });
  const room = Math.min(6, Math.max(0, n - reserved.length - 4));
  for (let taken = 0; taken < room && accents.length; taken++) {
    let best = -1, bestScore2 = -Infinity;
    accents.forEach((a, k) => {
      const near = reservedAb.reduce((m, r) => Math.min(m, (r[0] - a.ab[0]) ** 2 + (r[1] - a.ab[1]) ** 2), Infinity);
      const score = near * Math.log2(2 + a.size);
      if (score > bestScore2) {
        bestScore2 = score;
        best = k;
      }
    });
    if (bestScore2 < 0.002) break;
    const [pick] = accents.splice(best, 1);
    reserved.push(pick!.colour);
    reservedAb.push(pick!.ab);
  }

  const rest = (yield* reducePalette(rgb, lab, opaque, Math.max(1, n - reserved.length), weights)).palette;
  return { palette: [...reserved, ...rest].slice(0, n), skinColours: skinColours.filter((k) => k < n), darkColours: darkColours.filter((k) => k < n), skin };
}

/** Dark neutrals to the nearest neutral colour, skin squares to the nearest skin colour. */
export function portraitAssign(run: RunGrid, answer: PortraitPaletteAnswer): void {
  const labs = run.palette.map((c) => rgbToOklab(c.r, c.g, c.b));
  const neutral = labs.map((l, k) => (Math.hypot(l[1]!, l[2]!) <= 0.035 ? k : -1)).filter((k) => k >= 0);
  const nearestOf = (within: number[], i: number) => {
    let best = -1, bestD = Infinity;
    for (const k of within) {
      const l = labs[k]!;
      const d = (l[0]! - run.lab[i * 3]!) ** 2 + (l[1]! - run.lab[i * 3 + 1]!) ** 2 + (l[2]! - run.lab[i * 3 + 2]!) ** 2;
      if (d < bestD) {
        bestD = d;
        best = k;
      }
    }
    return best;
  };
  for (let i = 0; i < run.keys.length; i++) {
    if (!run.opaque[i]) continue;
    const r = run.rgb[i * 3]!, g = run.rgb[i * 3 + 1]!, b = run.rgb[i * 3 + 2]!;
    if (run.lab[i * 3]! < 0.5 && chromaOf(run.lab, i) < 0.035 && b <= 1.12 * r) {
      const k = nearestOf(neutral, i);
      if (k >= 0) run.keys[i] = k + 1;
    } else if (answer.skin[i] && isSkin(r, g, b) && answer.skinColours.length) {
      run.keys[i] = nearestOf(answer.skinColours, i) + 1;
    }
  }
}
