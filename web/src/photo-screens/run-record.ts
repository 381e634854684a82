// The run record a photo screen sends to the picture session, built from its
// state and the picture, and the key that tells whether a new run is needed.
import type { Rgb } from '../core';
import type { ColourCatalog, PhotoRunSettings, PictureAnalysis, RgbaPicture } from '../photo';
import { chartSize, cropAspect, placement, projectCellAspect, type PictureShape } from './chart-size';
import { BACKGROUND_COLOURS, LINE_COLOURS, type PhotoScreenState } from './screen-state';

export interface PictureFacts extends PictureShape {
  analysis: PictureAnalysis;
  /** A small picture of few flat colours: enlarging it first would only blur it. */
  flatArtwork: boolean;
  /** The colour of the photo's own background (its border). */
  edgeColour?: Rgb;
}

export interface RunRecordContext {
  catalog?: ColourCatalog | null;
  /** The usable stash shades, when "My stash" is chosen. */
  stashShades?: number;
  subjectMaskId?: number;
  /** The protect mask sent to the session while details are kept. */
  keepDetailsId?: number;
  /** The kept-details settings (the configuration's `keepDetails` block) and its simplify step for plain photos. */
  keepSettings?: Record<string, unknown>;
  keepSimplify?: number;
  /** The subject mask was picked by clicks. */
  picked?: boolean;
  /** The edge mask a line drawing uses. */
  edgeMaskId?: number;
  /** Keep-brush discs painted: a portrait without any falls back to its own protection. */
  strokes?: number;
}

/** The simplify step of kept details when the configuration names none. */
export const DEFAULT_KEEP_SIMPLIFY = 2;

/** The count of colours sent: pixel art of at most 256 colours keeps them all. */
export function runColours(state: PhotoScreenState, picture: PictureFacts): number {
  if (state.pixelArt && picture.analysis.distinctColors <= 256) return 256;
  return state.colors;
}

function fillColour(state: PhotoScreenState, picture: PictureFacts): Rgb | undefined {
  if (!state.backgroundFill) return undefined;
  if (state.backgroundFill === 'photo') return picture.edgeColour ?? BACKGROUND_COLOURS.cream;
  return BACKGROUND_COLOURS[state.backgroundFill];
}

/** Whether background removal can be offered for the picture. */
export const offersBackgroundRemoval = (state: PhotoScreenState, picture: PictureFacts): boolean =>
  !picture.analysis.hasTransparency && !state.pixelArt;

export function buildRunSettings(state: PhotoScreenState, picture: PictureFacts, context: RunRecordContext = {}): PhotoRunSettings {
  const size = chartSize(state, picture);
  const removing = (state.removeBackground || (state.portrait && state.portraitBackground === 'plain')) && offersBackgroundRemoval(state, picture);
  const fill = fillColour(state, picture) ?? (state.portrait && state.portraitBackground === 'plain' ? BACKGROUND_COLOURS.cream : undefined);
  const lasso = state.lasso && state.lasso.length >= 3 ? state.lasso : null;
  const pixelArt = state.pixelArt;
  const settings: PhotoRunSettings = {
    craft: state.project.craft,
    brightness: state.brightness,
    contrast: state.contrast,
    crop: { ...state.crop },
    rotation: state.rotation,
    cols: size.cols,
    rows: size.rows,
    maxColors: runColours(state, picture),
    mode: pixelArt ? 'pixelArt' : 'photo',
    dither: !pixelArt && state.dither,
    ditherStrength: state.ditherStrength / 100,
    removeBackground: removing,
    backgroundTolerance: state.tolerance,
    cleanup: state.tidy && !pixelArt ? state.tidyLevel : 0,
    catalog: context.catalog ?? null,
  };
  if (state.keepProportions) {
    const place = placement(size.cols, size.rows, cropAspect(picture, state.crop), projectCellAspect(state.project));
    if (place) settings.place = place;
  }
  if (removing && state.backgroundMethod === 'subject' && context.subjectMaskId !== undefined) {
    settings.backgroundMethod = 'subject';
    settings.subjectMaskId = context.subjectMaskId;
  }
  if (!pixelArt && !picture.analysis.looksLikePixelArt && !picture.flatArtwork) settings.preEnlarge = true;
  if ((removing || lasso) && fill) settings.backgroundFill = fill;
  if (lasso) settings.lasso = lasso;
  if (context.keepDetailsId !== undefined) {
    settings.keepDetailsId = context.keepDetailsId;
    // Simplifying around kept details is for plain photos: portraits and cut-out subjects keep it off.
    settings.keepSimplify = state.portrait || removing ? 0 : (context.keepSimplify ?? DEFAULT_KEEP_SIMPLIFY);
    // The session attaches the protect mask only to runs that carry the settings; an empty record takes every default.
    settings.keepSettings = state.passSettings.keepSettings ?? context.keepSettings ?? {};
  }
  if (state.passSettings.cleanEdges !== undefined) settings.cleanEdges = state.passSettings.cleanEdges;
  if (state.mode === 'lines' && !pixelArt) useLines(settings, state, context);
  if (state.portrait) {
    settings.portrait = {
      detail: state.portraitDetail,
      fallbackProtection: !context.strokes,
      softenBackground: state.portraitBackground === 'soften',
      showChanged: false,
      compare: state.step === 'prepare' || state.step === 'preview',
    };
  }
  return settings;
}

/** A line drawing: two colours at most, no dithering, tidying or catalogue, and the edge mask. */
function useLines(settings: PhotoRunSettings, state: PhotoScreenState, context: RunRecordContext): void {
  const l = state.lines;
  settings.mode = 'lines';
  settings.maxColors = 2;
  settings.dither = false;
  settings.cleanup = 0;
  settings.catalog = null;
  settings.lines = {
    color: { ...LINE_COLOURS[l.color] },
    thickness: l.thickness,
    detail: (Math.min(10, Math.max(1, l.detail)) - 1) / 9,
    cleanTiny: l.cleanTiny,
    closeGaps: l.closeGaps,
    subjectEdge: l.subjectEdge && !!context.picked,
  };
  if (context.edgeMaskId !== undefined) settings.edgeMaskId = context.edgeMaskId;
  if (l.behind === 'color') settings.backgroundFill = { ...BACKGROUND_COLOURS[l.behindColour] };
  else delete settings.backgroundFill;
}

/** The result key: the record's text with the catalogue by its id, and the picture's key. */
export function runKey(settings: PhotoRunSettings, pictureKey: string, compositionKey = ''): string {
  const { catalog, ...rest } = settings;
  return JSON.stringify({ ...rest, catalog: catalog ? catalog.id : null, picture: pictureKey, composition: compositionKey });
}

/** The key whose change asks for a new colour recommendation: crop, size, background, picture. */
export function recommendationKey(settings: PhotoRunSettings, pictureKey: string): string {
  const { crop, rotation, cols, rows, removeBackground, backgroundTolerance, backgroundMethod, lasso, place } = settings;
  return JSON.stringify({ crop, rotation, cols, rows, removeBackground, backgroundTolerance, backgroundMethod, lasso, place, picture: pictureKey });
}

const FLAT_MAX_SIDE = 512;

/**
 * A small picture of flat colours: longer side at most 512, the five commonest
 * 12-bit colours covering at least 55 % of at least 16 opaque pixels, and at
 * most 65 % of the neighbouring pairs that differ at all differing softly.
 */
export function isFlatArtwork(p: RgbaPicture): boolean {
  if (Math.max(p.width, p.height) > FLAT_MAX_SIDE) return false;
  const counts = new Map<number, number>();
  let opaque = 0;
  const d = p.data;
  for (let i = 0; i < p.width * p.height; i++) {
    if (d[i * 4 + 3]! < 128) continue;
    opaque++;
    const key = ((d[i * 4]! >> 4) << 8) | ((d[i * 4 + 1]! >> 4) << 4) | (d[i * 4 + 2]! >> 4);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  if (opaque < 16) return false;
  const top = [...counts.values()].sort((a, b) => b - a).slice(0, 5).reduce((a, b) => a + b, 0);
  if (top < 0.55 * opaque) return false;
  let differing = 0;
  let soft = 0;
  for (let y = 0; y < p.height; y++) {
    for (let x = 1; x < p.width; x++) {
      const a = (y * p.width + x - 1) * 4;
      const b = a + 4;
      const diff = Math.abs(d[a]! - d[b]!) + Math.abs(d[a + 1]! - d[b + 1]!) + Math.abs(d[a + 2]! - d[b + 2]!);
      if (diff <= 6) continue;
      differing++;
      if (diff < 40) soft++;
    }
  }
  return differing === 0 || soft <= 0.65 * differing;
}
