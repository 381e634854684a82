/**
 * Symbol reading: blank cells, cell symbols grouped into templates, the key
 * (boxes with symbols, or symbols beside labels) and every cell matched to an
 * entry with a confidence.
 */
import { GLYPH_BYTES } from './cell-colours';
import { type GlyphGroup, clusterGlyphs, membersOf } from './glyph-groups';
import {
  type Template, TEMPLATE_SIZE, blankCells, cellInk, matchConfidence, matchGlyphs, meanGlyph, templateBytes, templateInk,
} from './glyphs';
import { type KeyCrop, cropKeyBoxes, findKeySymbols } from './key-symbols';
import { findKeyBoxes, findPaleSwatches } from './key-squares';
import { quadSize } from './quads';
import { type KeyAndCells, type ReadContext, keyQuads } from './read-context';
import type { ChartKeyEntry } from './read-types';
import { readingOrder } from './reading-order';

const POOR_MATCH = 0.35;

export function readSymbols(ctx: ReadContext): KeyAndCells {
  const crops = ctx.glyphs!;
  const N = crops.length / GLYPH_BYTES;
  const inks = new Float64Array(N);
  for (let i = 0; i < N; i++) inks[i] = cellInk(crops, i);
  const blank = blankCells(inks);
  const inked: number[] = [];
  for (let i = 0; i < N; i++) if (!blank[i]) inked.push(i);
  ctx.progress('key', 0);

  const groups = clusterGlyphs(crops, inked, inks);
  ctx.check();
  const { width, height } = quadSize(ctx.gridQuad);
  const aspect = width / ctx.mesh.cols / (height / ctx.mesh.rows);
  const boxes = findKeyBoxes(ctx.grey, ctx.gridQuad, ctx.cellSize);
  const pale = findPaleSwatches(boxes, ctx.grey).map((b) => ({ ...b, filled: false }));
  const allBoxes = boxes.length + pale.length
    ? readingOrder([...boxes, ...pale], [...boxes, ...pale].map((b) => b.side).sort((a, b) => a - b)[Math.floor((boxes.length + pale.length) / 2)])
    : [];
  const keyCrops: KeyCrop[] = allBoxes.length >= 2
    ? cropKeyBoxes(ctx.picture, ctx.G, allBoxes, aspect)
    : findKeySymbols(ctx.picture, ctx.grey, ctx.G, ctx.gridQuad, ctx.cellSize, groups.map((g) => g.t), aspect);
  if (ctx.diagnostics) { ctx.diagnostics.keyBoxes = allBoxes; ctx.diagnostics.keyCrops = keyCrops.map(({ crop: _c, ...k }) => k); }
  ctx.check();
  ctx.progress('match', 0);

  // Entries: the key's crops first, then symbol groups found only in the cells.
  const inkedInks = inked.map((i) => inks[i]).sort((a, b) => a - b);
  const emptyBelow = Math.max(5, 0.3 * (inkedInks.length ? inkedInks[Math.floor(inkedInks.length / 2)] : 0));
  const cropEmpty = keyCrops.map((k) => templateInk(k.crop) < emptyBelow);
  let templates: Template[] = [], entryOf: number[] = [];
  keyCrops.forEach((k, i) => {
    if (cropEmpty[i]) return;
    templates.push(k.group >= 0 ? groups[k.group].t : k.crop);
    entryOf.push(i);
  });
  let nextEntry = keyCrops.length;
  const addNew = (gs: readonly GlyphGroup[]) => gs.forEach((g) => { templates.push(g.t); entryOf.push(nextEntry++); });
  if (!templates.length) addNew(groups);
  else {
    const m = matchGlyphs(crops, inked, templates);
    const poor = inked.filter((_, k) => m.best[k] < POOR_MATCH);
    if (poor.length >= Math.max(5, 0.004 * N)) {
      const least = Math.max(3, 0.002 * N);
      addNew(clusterGlyphs(crops, poor, inks).filter((g) => g.count >= least));
    }
  }
  const keptAside = templates.slice();

  let m = matchGlyphs(crops, inked, templates);
  for (let round = 0; round < 2; round++) {
    let changed = false;
    templates = templates.slice();
    membersOf(m.labels, templates.length).forEach((members, t) => {
      if (members.length < 3) return;
      templates[t] = meanGlyph(crops, members.map((k) => inked[k]), members.map((k) => m.shift[k]));
      changed = true;
    });
    if (!changed) break;
    m = matchGlyphs(crops, inked, templates);
    ctx.check();
  }

  let blankEntry = -1;
  const anyBlank = inked.length < N;
  if (anyBlank) {
    const emptyCrop = cropEmpty.indexOf(true);
    blankEntry = emptyCrop >= 0 ? emptyCrop : nextEntry++;
  }
  const cells = new Int16Array(N), confidence = new Float32Array(N);
  for (let i = 0; i < N; i++) if (blank[i]) { cells[i] = blankEntry; confidence[i] = 1; }
  if (templates.length) {
    inked.forEach((cell, k) => { cells[cell] = entryOf[m.labels[k]]; confidence[cell] = matchConfidence(m.best[k], m.second[k]); });
  }
  // With no template at all, symbol cells keep entry 0 at confidence 0; when
  // neither the key nor blank cells gave an entry 0, a plain one is added so
  // that every cell names an entry of the key.
  if (!templates.length && inked.length) {
    if (nextEntry === 0) nextEntry = 1;
    for (const cell of inked) { cells[cell] = 0; confidence[cell] = 0; }
  }

  const counts = new Int32Array(nextEntry);
  for (let i = 0; i < N; i++) counts[cells[i]]++;
  const bitmapOf = new Map<number, Template>();
  entryOf.forEach((e, t) => { if (e >= keyCrops.length) bitmapOf.set(e, keptAside[t]); });
  const key: ChartKeyEntry[] = [];
  for (let e = 0; e < nextEntry; e++) {
    if (e < keyCrops.length) {
      const k = keyCrops[e];
      const entry: ChartKeyEntry = { symbolBitmap: templateBytes(k.crop), color: null, fromKey: true, count: counts[e] };
      if (cropEmpty[e]) entry.empty = true;
      Object.assign(entry, keyQuads(k.x, k.y, k.box, ctx.G));
      key.push(entry);
    } else if (e === blankEntry) {
      key.push({ symbolBitmap: new Uint8Array(TEMPLATE_SIZE).fill(255), color: null, fromKey: false, count: counts[e], empty: true });
    } else {
      const t = bitmapOf.get(e);
      key.push({ symbolBitmap: t ? templateBytes(t) : null, color: null, fromKey: false, count: counts[e] });
    }
  }
  ctx.progress('match', 1);
  return { key, cells, confidence, keyFound: keyCrops.length >= 2 };
}
