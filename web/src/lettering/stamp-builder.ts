/**
 * The stamp builder: a spec and a raster context in, a placed stamp with its
 * warning out. The same function runs on the page and in the stamps worker.
 */
import { findBorder } from '../motifs';
import { LetteringError, renderLettering, type LetteringSettings, type LetteringSource } from '../fonts/renderLettering';
import { borderAround, buildBorder } from './border';
import { applyEffects } from './effects';
import { matchMotifSwatches, motifStamp } from './motif';
import type { BorderSpec, DraftWarning, MotifSpec, RasterContext, StampResult, StampSpec, TextSpec } from './stamp-spec';
import { stitchFonts, stitchSource } from './stitch-layout';
import { cutWords } from './words';

function empty(spec: StampSpec, ctx: RasterContext, warning?: DraftWarning): StampResult {
  const result: StampResult = { spec, col: ctx.anchor.col, row: ctx.anchor.row, stamp: { cols: 0, rows: 0, cells: new Uint16Array(0) }, missing: [] };
  if (warning) result.warning = warning;
  return result;
}

function buildText(spec: TextSpec, ctx: RasterContext): StampResult {
  const stitch = ctx.outline ? null : (ctx.alphabet ?? stitchFonts.byId(spec.alphabetId) ?? null);
  const source: LetteringSource | null = ctx.outline ? { kind: 'outline', face: ctx.outline } : stitch ? stitchSource(stitch) : null;
  if (!source) return empty(spec, ctx, { key: 'objects.text.noAlphabet' });
  if (spec.text.trim() === '') return empty(spec, ctx);
  if (!spec.key) return empty(spec, ctx, { key: 'objects.needColor' });
  const text = cutWords(spec.text);
  const sizeRows = spec.sizeRows > 0 ? spec.sizeRows : stitch ? stitch.height * Math.max(1, spec.scale) : 7;
  const settings: LetteringSettings = {
    text, sizeRows, bold: spec.bold, letterSpacing: spec.letterSpacing, lineSpacing: spec.lineSpacing, align: spec.align, edges: spec.edges,
    quarterTurns: spec.quarterTurns, angle: spec.angle || 0, key: spec.key, accentKey: spec.accentKey ?? 0, outlineKey: spec.outlineKey ?? 0,
    boxKey: spec.boxKey ?? 0, boxPadding: spec.boxPadding, effects: spec.effects ?? null,
  };
  const grid = { cellAspect: ctx.cellAspect || 1, offset: ctx.offset === 'none' ? null : ctx.offset };
  let lettered;
  try {
    lettered = renderLettering(source, settings, grid, ctx.anchor);
  } catch (error) {
    if (!(error instanceof LetteringError)) throw error;
    return empty(spec, ctx, { key: 'objects.text.tooBig', vars: { cols: 0, rows: 0 } });
  }
  const withEffects = applyEffects(lettered.stamp, spec.effects, grid);
  const stamp = withEffects.stamp;
  const col = ctx.anchor.col + lettered.dx + withEffects.dx;
  const row = ctx.anchor.row + lettered.dy + withEffects.dy;
  const result: StampResult = {
    spec, col, row, anchor: { ...ctx.anchor }, stamp, missing: lettered.missing, exact: lettered.exact, threshold: lettered.threshold,
  };
  if (stamp.cols > ctx.cols || stamp.rows > ctx.rows) result.warning = { key: 'objects.text.tooBig', vars: { cols: stamp.cols, rows: stamp.rows } };
  else if (stamp.cols > 0 && (col < 0 || row < 0 || col + stamp.cols > ctx.cols || row + stamp.rows > ctx.rows)) result.warning = { key: 'objects.text.partOff' };
  return result;
}

function buildBorderStamp(spec: BorderSpec, ctx: RasterContext): StampResult {
  const pattern = findBorder(spec.borderId);
  if (!pattern) return empty(spec, ctx, { key: 'objects.border.none' });
  if (!spec.key) return empty(spec, ctx, { key: 'objects.needColor' });
  const options = { key: spec.key, margin: spec.margin, fit: spec.fit, ...(spec.accentKey !== null ? { accentKey: spec.accentKey } : {}) };
  let built;
  let col: number;
  let row: number;
  if (spec.target === 'selection' && ctx.selection) {
    built = borderAround(pattern, ctx.selection, options);
    ({ col, row } = built);
  } else {
    const margin = Math.max(0, Math.round(spec.margin));
    const cols = ctx.cols - 2 * margin;
    const rows = ctx.rows - 2 * margin;
    if (cols < 2 * pattern.width || rows < 2 * pattern.width) {
      return empty(spec, ctx, { key: 'objects.border.tooSmall', vars: { needed: pattern.width * 2 + margin * 2 } });
    }
    built = buildBorder(pattern, cols, rows, options);
    col = margin;
    row = margin;
  }
  const result: StampResult = { spec, col, row, stamp: built.stamp, missing: [] };
  if (built.cornersOnly) result.warning = { key: 'objects.border.cornersOnly' };
  return result;
}

function buildMotif(spec: MotifSpec, ctx: RasterContext): StampResult {
  const motif = ctx.motif;
  if (!motif) return empty(spec, ctx, { key: 'objects.motif.missing' });
  const { keys, missing } = matchMotifSwatches(motif, ctx.palette);
  if (missing.length > 0) return empty(spec, ctx, { key: 'objects.motif.needColors', vars: { count: missing.length } });
  const { stamp } = motifStamp(motif, keys);
  const col = Math.min(Math.max(0, ctx.cols - stamp.cols), Math.max(0, ctx.anchor.col));
  const row = Math.min(Math.max(0, ctx.rows - stamp.rows), Math.max(0, ctx.anchor.row));
  return { spec, col, row, stamp, missing: [] };
}

export function buildStamp(spec: StampSpec, ctx: RasterContext): StampResult {
  switch (spec.kind) {
    case 'text':
      return buildText(spec, ctx);
    case 'border':
      return buildBorderStamp(spec, ctx);
    case 'motif':
      return buildMotif(spec, ctx);
  }
}
