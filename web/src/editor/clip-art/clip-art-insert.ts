/**
 * What the clip-art dialog asks of the editor: the shared converter, the
 * favourites and recent drawings, the conversion target of the open chart,
 * and placing a converted stamp as a floating piece on a new layer.
 */
import {
  clipArtConverter, clipArtKey, clipArtPrefs, clipArtSvg, rasterizeClipArt, silhouetteSvg,
  type ArtConverter, type ArtResult, type ArtTarget, type ClipArtItem, type ClipArtPrefs, type ClipArtView,
} from '../../clip-art';
import { craftPhotoDefaults } from '../../photo';
import type { EditorController } from '../canvas/controller';
import { startFloatingPiece } from '../tools/pieces';
import { artBlock, artPaletteOf, paletteSignature } from './art-block';

export const INSERT_SIZES = [{ id: 'small', cols: 16 }, { id: 'medium', cols: 24 }, { id: 'large', cols: 36 }] as const;
export const IMPORT_SIZES = [16, 24, 36, 48, 64, 96, 128, 256] as const;
export const PREVIEW_RASTER = 96;
export const INSERT_RASTER = 512;

const converters = new WeakMap<EditorController, ArtConverter>();
const sessionPrefs = new WeakMap<EditorController, ClipArtPrefs>();

/** The catalogue dialog's converter, one per editor. */
export function converterOf(ctl: EditorController): ArtConverter {
  let converter = converters.get(ctl);
  if (!converter) {
    converter = clipArtConverter();
    converters.set(ctl, converter);
  }
  return converter;
}

/** The host's favourites and recent store; without one, a store for this session only. */
export function prefsOf(ctl: EditorController): ClipArtPrefs {
  const given = (ctl.props.clipArt as { prefs?: ClipArtPrefs } | null | undefined)?.prefs;
  if (given && typeof given.getState === 'function') return given;
  let prefs = sessionPrefs.get(ctl);
  if (!prefs) {
    prefs = clipArtPrefs(null, () => {});
    sessionPrefs.set(ctl, prefs);
  }
  return prefs;
}

export function targetOf(ctl: EditorController): ArtTarget {
  const pattern = ctl.doc.pattern;
  return { craft: pattern.craft, cellAspect: pattern.grid.cellAspect || 1, palette: artPaletteOf(pattern.palette) };
}

export const craftLimits = (ctl: EditorController) => craftPhotoDefaults(ctl.doc.pattern.craft);

/** The drawing's text as the view shows it, or null when the catalogue has none. */
export function itemSvg(item: ClipArtItem, view: ClipArtView): string | null {
  const svg = clipArtSvg(clipArtKey(item));
  if (svg === null) return null;
  return view === 'silhouette' ? silhouetteSvg(svg) : svg;
}

/** The cache key of an "As blocks" preview. */
export function previewKey(ctl: EditorController, item: ClipArtItem, view: ClipArtView, width: number, maxColors: number): string {
  return [item.id, view, width, maxColors, paletteSignature(ctl.doc.pattern.palette)].join('|');
}

/** A catalogue item's preview as squares, from a 96-pixel raster at the craft's width and colour limit. */
export async function previewItem(ctl: EditorController, item: ClipArtItem, view: ClipArtView): Promise<ArtResult> {
  const svg = itemSvg(item, view);
  if (svg === null) throw new Error('missing drawing');
  const { widthCells, maxColors } = craftLimits(ctl);
  const picture = await rasterizeClipArt(svg, PREVIEW_RASTER);
  return converterOf(ctl).convert(picture, targetOf(ctl), { width: widthCells, maxColors }, previewKey(ctl, item, view, widthCells, maxColors));
}

/** Floats a converted stamp on a new layer named after it; false at the layer limit or when editing is blocked. */
export function placeStamp(ctl: EditorController, result: ArtResult, name: string, at?: { col: number; row: number }): boolean {
  const block = artBlock(result, ctl.doc.pattern.palette, (id) => ctl.t(`colorName.${id}`));
  return startFloatingPiece(ctl, block, name, at, ctl.t('clipArt.inserted', { name }));
}

/** Converts a catalogue item at the chosen width and floats it; throws when it cannot be drawn or converted. */
export async function insertItem(ctl: EditorController, item: ClipArtItem, view: ClipArtView, width: number): Promise<boolean> {
  const svg = itemSvg(item, view);
  if (svg === null) throw new Error('missing drawing');
  const picture = await rasterizeClipArt(svg, INSERT_RASTER);
  const { maxColors } = craftLimits(ctl);
  const result = await converterOf(ctl).convert(picture, targetOf(ctl), { width, maxColors }, [item.id, view, width, maxColors, paletteSignature(ctl.doc.pattern.palette)].join('|'));
  const placed = placeStamp(ctl, result, item.name);
  if (placed) prefsOf(ctl).used(item.id);
  return placed;
}
