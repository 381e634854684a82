// The photo a chart is made from, kept in the chart for smart selection's
// "The photo": the turned picture cropped as the chart was, scaled to fit
// 2,048 pixels, drawn over white and stored as a JPEG data URL.
import type { Crop } from '../photo/sampling';
import { cropRect } from '../photo/sampling';
import { readSourcePhoto, SOURCE_PHOTO_KEY, type SourcePhoto } from '../smart-select';

const MAX_SIDE = 2048;
const QUALITY = 0.82;

export interface SourcePhotoRecord {
  version: 1;
  image: SourcePhoto;
  cols: number;
  rows: number;
}

/** The record for a chart of cols × rows made from `shown` (the turned picture); null where it cannot be made or does not read back. */
export function sourcePhotoRecord(shown: { width: number; height: number; data: Uint8ClampedArray }, crop: Crop | undefined, cols: number, rows: number): SourcePhotoRecord | null {
  if (typeof document === 'undefined') return null;
  try {
    const rect = cropRect(crop ?? { x: 0, y: 0, width: 1, height: 1 }, shown.width, shown.height);
    const scale = Math.min(1, MAX_SIDE / Math.max(rect.width, rect.height));
    const width = Math.max(1, Math.round(rect.width * scale)), height = Math.max(1, Math.round(rect.height * scale));
    const whole = document.createElement('canvas');
    whole.width = shown.width;
    whole.height = shown.height;
    whole.getContext('2d')?.putImageData(new ImageData(new Uint8ClampedArray(shown.data), shown.width, shown.height), 0, 0);
    const out = document.createElement('canvas');
    out.width = width;
    out.height = height;
    const g = out.getContext('2d');
    if (!g) return null;
    g.fillStyle = '#fff';
    g.fillRect(0, 0, width, height);
    g.drawImage(whole, rect.left, rect.top, rect.width, rect.height, 0, 0, width, height);
    const record: SourcePhotoRecord = { version: 1, image: { dataUrl: out.toDataURL('image/jpeg', QUALITY), width, height }, cols, rows };
    return readSourcePhoto({ extensions: { [SOURCE_PHOTO_KEY]: record }, grid: { cols, rows } as never }) ? record : null;
  } catch {
    return null;
  }
}

export { SOURCE_PHOTO_KEY };
