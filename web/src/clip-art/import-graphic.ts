/**
 * Reading a user's own graphic: size and extension before anything is read,
 * the header against the extension and the pixel limits before decoding,
 * SVG rebuilt clean; the picture comes back at most 512 pixels on its longer side.
 */
import { decodePhoto, pictureSize, type PictureDecoder, type RgbaPicture } from '../photo';
import { GraphicImportError } from './import-errors';
import { rasterizeClipArt, type RasterPlatform } from './rasterize';
import { cleanSvg, MAX_PIXELS, MAX_SIDE, MAX_SVG_CHARS } from './svg-clean';

export const MAX_GRAPHIC_BYTES = 10_485_760;
export const GRAPHIC_SIZE = 512;
export const GRAPHIC_EXTENSIONS = ['png', 'jpg', 'jpeg', 'webp', 'svg'] as const;
/** What the file picker offers. */
export const GRAPHIC_ACCEPT = '.png,.jpg,.jpeg,.webp,.svg,image/png,image/jpeg,image/webp,image/svg+xml';

type RasterFormat = 'png' | 'jpeg' | 'webp';

function headerFormat(b: Uint8Array): RasterFormat | null {
  if (b.length >= 8 && b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47) return 'png';
  if (b.length >= 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) return 'jpeg';
  const ascii = (from: number, n: number) => String.fromCharCode(...b.subarray(from, from + n));
  if (b.length >= 12 && ascii(0, 4) === 'RIFF' && ascii(8, 4) === 'WEBP') return 'webp';
  return null;
}

export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export interface GraphicReaders {
  decoder?: PictureDecoder;
  raster?: RasterPlatform;
}

export async function readGraphicFile(file: Blob & { name: string }, readers: GraphicReaders = {}): Promise<RgbaPicture> {
  if (!(file.size >= 1)) throw new GraphicImportError('unreadable');
  if (file.size > MAX_GRAPHIC_BYTES) throw new GraphicImportError('tooBig');
  const extension = extensionOf(file.name);
  if (!(GRAPHIC_EXTENSIONS as readonly string[]).includes(extension)) throw new GraphicImportError('format');
  let bytes: Uint8Array;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    throw new GraphicImportError('unreadable');
  }
  if (extension === 'svg') {
    let text: string;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch {
      throw new GraphicImportError('unreadable');
    }
    if (text.length > MAX_SVG_CHARS) throw new GraphicImportError('tooBig');
    const clean = cleanSvg(text);
    try {
      return await rasterizeClipArt(clean.svg, GRAPHIC_SIZE, readers.raster);
    } catch {
      throw new GraphicImportError('unreadable');
    }
  }
  const named: RasterFormat = extension === 'jpg' ? 'jpeg' : (extension as RasterFormat);
  if (headerFormat(bytes) !== named) throw new GraphicImportError('unreadable');
  const size = pictureSize(bytes);
  if (!size || !(size.width > 0 && size.height > 0)) throw new GraphicImportError('unreadable');
  if (size.width > MAX_SIDE || size.height > MAX_SIDE || size.width * size.height > MAX_PIXELS) throw new GraphicImportError('tooBig');
  try {
    const decoded = await decodePhoto(bytes, file.name, { workMaxSide: GRAPHIC_SIZE, displayMaxSide: GRAPHIC_SIZE, ...(readers.decoder ? { decoder: readers.decoder } : {}) });
    return decoded.image;
  } catch {
    throw new GraphicImportError('unreadable');
  }
}
