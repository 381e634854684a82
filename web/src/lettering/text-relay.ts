/**
 * Placed words lettered again at a new size, for rescaling a chart: the
 * layer's own font and settings go through the same stamp builder as a
 * draft, so a rescaled text layer is restitched rather than resampled.
 * A font that is not at hand (an outline font not loaded) gives nothing,
 * and the caller resamples the old stitches instead.
 */
import type { LayerText, Pattern, RescaleOptions } from '../core';
import type { OutlineFace } from '../fonts/outlineFont';
import type { EdgesSetting } from '../fonts/letteringEdges';
import type { LetteringAlign } from '../fonts/renderLettering';
import { readEffects } from './effects';
import { FONTS_KEY, readChartFonts } from './font-file';
import { buildStamp } from './stamp-builder';
import { DEFAULT_TEXT_SPEC, type RasterContext, type TextSpec } from './stamp-spec';
import type { StitchFont } from './stitch-font';
import { stitchFonts } from './stitch-layout';

export interface TextLayerFonts {
  /** The loaded outline face of a font id (in italic when asked), or null. */
  outlineFace(id: string, italic: boolean): OutlineFace | null;
  /** The smallest readable size of an outline font in rows, or null when unknown. */
  readableRows(id: string): number | null;
}

export interface TextFontRef { source: string; id: string }

/** The font reference of a text layer, or null when it is not one. */
export function textFontRef(font: unknown): TextFontRef | null {
  if (typeof font !== 'object' || font === null) return null;
  const { source, id } = font as { source?: unknown; id?: unknown };
  return typeof source === 'string' && typeof id === 'string' && id !== '' ? { source, id } : null;
}

/** The stitch font a reference names: a built-in one, or one the chart carries. */
export function stitchFontOfRef(ref: TextFontRef, pattern: Pick<Pattern, 'extensions'>): StitchFont | null {
  if (ref.source === 'quillora') return stitchFonts.byId(ref.id) ?? null;
  if (ref.source === 'yours') return readChartFonts(pattern.extensions[FONTS_KEY]).find((f) => f.id === ref.id) ?? stitchFonts.byId(ref.id) ?? null;
  return null;
}

const ALIGNS: readonly LetteringAlign[] = ['left', 'center', 'right', 'justify'];
const num = (v: unknown, fallback: number) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
const keyOrNull = (v: unknown) => (typeof v === 'number' && Number.isInteger(v) && v > 0 ? v : null);

/** The text spec a layer's stored settings stand for (anything unreadable takes its default). */
export function textSpecOfLayer(text: LayerText, alphabetId: string): TextSpec {
  const s = text.settings;
  const edges: EdgesSetting = s.edges === 'auto' ? 'auto' : typeof s.edges === 'number' && s.edges >= 0 && s.edges <= 1 ? s.edges : 'auto';
  const effects = readEffects(s.effects);
  return {
    ...DEFAULT_TEXT_SPEC,
    alphabetId,
    text: typeof s.text === 'string' ? s.text : '',
    sizeRows: num(s.sizeRows, DEFAULT_TEXT_SPEC.sizeRows),
    bold: s.bold === true,
    italic: s.italic === true,
    letterSpacing: num(s.letterSpacing, 0),
    lineSpacing: num(s.lineSpacing, 0),
    align: ALIGNS.includes(s.align as LetteringAlign) ? (s.align as LetteringAlign) : 'left',
    edges,
    quarterTurns: num(s.quarterTurns, 0),
    angle: num(s.angle, 0),
    key: keyOrNull(s.key) ?? 0,
    accentKey: keyOrNull(s.accentKey),
    outlineKey: keyOrNull(s.outlineKey),
    boxKey: keyOrNull(s.boxKey),
    boxPadding: num(s.boxPadding, DEFAULT_TEXT_SPEC.boxPadding),
    ...(effects ? { effects } : {}),
  };
}

/** `relayText` and `minTextRows` for rescaling a chart, made from the lettering engine and the readable sizes. */
export function textRescaling(pattern: Pick<Pattern, 'extensions' | 'grid'>, fonts: TextLayerFonts | null): Pick<RescaleOptions, 'relayText' | 'minTextRows'> {
  const { cellAspect, offset } = pattern.grid;
  return {
    relayText(text, sizeRows) {
      const ref = textFontRef(text.font);
      if (!ref) return null;
      const stitch = stitchFontOfRef(ref, pattern);
      const italic = text.settings.italic === true;
      const outline = stitch ? null : (fonts?.outlineFace(ref.id, italic) ?? null);
      if (!stitch && !outline) return null;
      const spec = { ...textSpecOfLayer(text, ref.id), sizeRows };
      const ctx: RasterContext = {
        // The new chart's size is not known here; the caller judges the fit.
        cols: Number.MAX_SAFE_INTEGER, rows: Number.MAX_SAFE_INTEGER,
        anchor: { col: text.col, row: text.row }, selection: null, palette: [], alphabet: stitch, outline,
        cellAspect: cellAspect || 1, offset: offset ?? 'none',
      };
      const built = buildStamp(spec, ctx);
      if (built.stamp.cols === 0 || built.stamp.rows === 0) return null;
      const { cols, rows, cells } = built.stamp;
      return { dx: built.col - text.col, dy: built.row - text.row, stamp: { cols, rows, cells: Uint16Array.from(cells) } };
    },
    minTextRows(text) {
      const ref = textFontRef(text.font);
      if (!ref) return null;
      const stitch = stitchFontOfRef(ref, pattern);
      return stitch ? stitch.height : (fonts?.readableRows(ref.id) ?? null);
    },
  };
}
