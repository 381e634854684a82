// The photo a chart was made from, as the chart keeps it
// ("quillora.sourcePhoto"): taken only when the record reads back whole and
// still fits the chart's size.
import type { Pattern } from '../core';
import type { PictureData } from '../services';

export const SOURCE_PHOTO_KEY = 'quillora.sourcePhoto';
const MAX_DATA_URL = 12_582_912;
const MAX_SIDE = 2048;
const DATA_URL = /^data:image\/(jpeg|png|webp);base64,[A-Za-z0-9+/=]+$/;

export interface SourcePhoto {
  dataUrl: string;
  width: number;
  height: number;
}

const side = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= MAX_SIDE;

/** The chart's source photo record, or null when it has none or it does not check out. */
export function readSourcePhoto(pattern: Pick<Pattern, 'extensions' | 'grid'>): SourcePhoto | null {
  const ext = pattern.extensions as Record<string, unknown>;
  const record = Object.hasOwn(ext, SOURCE_PHOTO_KEY) ? ext[SOURCE_PHOTO_KEY] : undefined;
  if (typeof record !== 'object' || record === null) return null;
  const r = record as Record<string, unknown>;
  if (r.version !== 1 || r.cols !== pattern.grid.cols || r.rows !== pattern.grid.rows) return null;
  const image = r.image as Record<string, unknown> | null | undefined;
  if (typeof image !== 'object' || image === null) return null;
  const { dataUrl, width, height } = image;
  if (typeof dataUrl !== 'string' || dataUrl.length > MAX_DATA_URL || !DATA_URL.test(dataUrl)) return null;
  if (!side(width) || !side(height)) return null;
  return { dataUrl, width, height };
}

/** The record's picture as RGBA pixels of its stated size; null when the page cannot decode it. */
export async function decodeSourcePhoto(photo: SourcePhoto): Promise<PictureData | null> {
  if (typeof document === 'undefined' || typeof Image === 'undefined') return null;
  try {
    const img = new Image();
    img.src = photo.dataUrl;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = photo.width;
    canvas.height = photo.height;
    const g = canvas.getContext('2d');
    if (!g) return null;
    g.fillStyle = '#fff';
    g.fillRect(0, 0, photo.width, photo.height);
    g.drawImage(img, 0, 0, photo.width, photo.height);
    const pixels = g.getImageData(0, 0, photo.width, photo.height);
    return { width: photo.width, height: photo.height, data: new Uint8Array(pixels.data.buffer) };
  } catch {
    return null;
  }
}
