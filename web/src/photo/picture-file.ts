/**
 * Reading a picture file for the photo tools: the byte and pixel limits read
 * from the header first, then the platform's decoder, a working copy and a
 * display copy. Every refusal is a `PhotoDecodeError` with its kind.
 */
import { looksLikeHeic, pictureSize, type PictureSize } from './picture-header';
import type { RgbaPicture } from './picture-checks';

export const MAX_PHOTO_FILE_BYTES = 104_857_600;
export const MAX_PHOTO_PIXELS = 100_000_000;
export const MAX_SET_PICTURES = 12;
export const MAX_SET_PIXELS = 32_000_000;
/** Longer side of the working copy of a first picture and of an added one. */
export const WORK_MAX_SIDE = 3000;
export const ADDED_WORK_MAX_SIDE = 2000;
export const DISPLAY_MAX_SIDE = 1600;
export const ADDED_DISPLAY_MAX_SIDE = 800;
/** A picture whose longer side, as decoded, is over this is `big`. */
export const BIG_PICTURE_SIDE = 4000;
/** How long loading a picture into the session may take. */
export const LOAD_TIMEOUT_MS = 20_000;
/** A first picture this small or smaller is kept aside for sharpening. */
export const SHARPEN_MAX_SIDE = 512;

export type PhotoDecodeKind = 'tooBigFile' | 'heic' | 'unreadable' | 'tooManyPixels' | 'tooManyPictures' | 'setTooBig';

export class PhotoDecodeError extends Error {
  override readonly name = 'PhotoDecodeError';
  constructor(
    readonly kind: PhotoDecodeKind,
    /** Megapixels, rounded, for `tooManyPixels`. */
    readonly megapixels?: number,
  ) {
    super(kind === 'tooManyPixels' ? `tooManyPixels: ${String(megapixels)} megapixels` : kind);
  }
}

/** The kind of a picture nothing can size or decode: HEIC by its brand or name, else unreadable. */
function undecodableKind(bytes: Uint8Array, name: string): PhotoDecodeKind {
  return looksLikeHeic(bytes, name) ? 'heic' : 'unreadable';
}

/**
 * The checks made before decoding: bytes, a size in the header, pixels.
 * `bytes` may be only the file's first part when `fileBytes` gives its length.
 */
export function checkPictureHeader(bytes: Uint8Array, name = '', fileBytes = bytes.length): PictureSize {
  if (!(fileBytes <= MAX_PHOTO_FILE_BYTES)) throw new PhotoDecodeError('tooBigFile');
  const size = pictureSize(bytes);
  if (!size || size.width < 1 || size.height < 1) throw new PhotoDecodeError(undecodableKind(bytes, name));
  if (size.width * size.height > MAX_PHOTO_PIXELS) {
    throw new PhotoDecodeError('tooManyPixels', Math.round((size.width * size.height) / 1_000_000));
  }
  return size;
}

/** A decoded picture: its pixels, or a failure. The platform's decoder in the page; tests hand in their own. */
export type PictureDecoder = (bytes: Uint8Array, maxSides: { work: number; display: number }) => Promise<DecodedPicture>;

export interface DecodedPicture {
  originalWidth: number;
  originalHeight: number;
  image: RgbaPicture;
  /** The display copy: a canvas where the page has one. */
  display: unknown;
  displayWidth: number;
  displayHeight: number;
}

export interface DecodedPhoto extends DecodedPicture {
  name: string;
  big: boolean;
  /** A first picture small enough to offer sharpening for. */
  sharpenable?: boolean;
}

/** The size that fits `maxSide` on the longer side, never enlarged, at least 1. */
export function fitSize(width: number, height: number, maxSide: number): PictureSize {
  const f = Math.min(1, maxSide / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * f)), height: Math.max(1, Math.round(height * f)) };
}

type Canvas2d = { getContext(kind: '2d'): CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null; width: number; height: number };

function makeCanvas(width: number, height: number): Canvas2d {
  if (typeof OffscreenCanvas !== 'undefined') return new OffscreenCanvas(width, height) as unknown as Canvas2d;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

/** The page's decoder: `createImageBitmap`, then copies drawn with high-quality smoothing. */
export const platformPictureDecoder: PictureDecoder = async (bytes, maxSides) => {
  const bitmap = await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>]));
  try {
    const draw = (size: PictureSize) => {
      const canvas = makeCanvas(size.width, size.height);
      const g = canvas.getContext('2d');
      if (!g) throw new Error('no 2d context');
      g.imageSmoothingEnabled = true;
      g.imageSmoothingQuality = 'high';
      g.drawImage(bitmap, 0, 0, size.width, size.height);
      return { canvas, g };
    };
    const work = fitSize(bitmap.width, bitmap.height, maxSides.work);
    const { g } = draw(work);
    const pixels = g.getImageData(0, 0, work.width, work.height).data;
    const display = fitSize(bitmap.width, bitmap.height, maxSides.display);
    return {
      originalWidth: bitmap.width,
      originalHeight: bitmap.height,
      image: { width: work.width, height: work.height, data: new Uint8ClampedArray(pixels.buffer) },
      display: draw(display).canvas,
      displayWidth: display.width,
      displayHeight: display.height,
    };
  } finally {
    bitmap.close();
  }
};

export interface DecodeOptions {
  workMaxSide?: number;
  displayMaxSide?: number;
  decoder?: PictureDecoder;
}

/** Checks and decodes a picture file; a decoder failure is `heic` or `unreadable`. */
export async function decodePhoto(bytes: Uint8Array, name: string, options: DecodeOptions = {}): Promise<DecodedPhoto> {
  checkPictureHeader(bytes, name);
  const decoder = options.decoder ?? platformPictureDecoder;
  let decoded: DecodedPicture;
  try {
    decoded = await decoder(bytes, { work: options.workMaxSide ?? WORK_MAX_SIDE, display: options.displayMaxSide ?? DISPLAY_MAX_SIDE });
  } catch {
    throw new PhotoDecodeError(undecodableKind(bytes, name));
  }
  if (decoded.originalWidth * decoded.originalHeight > MAX_PHOTO_PIXELS) {
    throw new PhotoDecodeError('tooManyPixels', Math.round((decoded.originalWidth * decoded.originalHeight) / 1_000_000));
  }
  return { ...decoded, name, big: Math.max(decoded.originalWidth, decoded.originalHeight) > BIG_PICTURE_SIDE };
}

/** The pictures already in a set, as far as the limits of adding one go. */
export interface PictureSetRoom {
  count: number;
  /** Working pixels of the pictures in the set. */
  workingPixels: number;
}

/**
 * The screen's intake of one picture file: a first picture (no `set`) or one
 * added to a set, which must leave room for it in count and pixels.
 */
export async function readPictureFile(
  bytes: Uint8Array,
  name: string,
  set: PictureSetRoom | null = null,
  decoder?: PictureDecoder,
): Promise<DecodedPhoto> {
  const size = checkPictureHeader(bytes, name);
  if (set) {
    if (set.count >= MAX_SET_PICTURES) throw new PhotoDecodeError('tooManyPictures');
    const scaled = fitSize(size.width, size.height, ADDED_WORK_MAX_SIDE);
    if (set.workingPixels + scaled.width * scaled.height > MAX_SET_PIXELS) throw new PhotoDecodeError('setTooBig');
  }
  const photo = await decodePhoto(bytes, name, {
    workMaxSide: set ? ADDED_WORK_MAX_SIDE : WORK_MAX_SIDE,
    displayMaxSide: set ? ADDED_DISPLAY_MAX_SIDE : DISPLAY_MAX_SIDE,
    ...(decoder ? { decoder } : {}),
  });
  if (!set && Math.max(photo.originalWidth, photo.originalHeight) <= SHARPEN_MAX_SIDE) photo.sharpenable = true;
  return photo;
}

export type Platform = 'windows' | 'macos' | 'linux' | string;

/** The message key for a photo that cannot be used; HEIC has its own advice only where the system can add support. */
export function photoDecodeKey(error: unknown, platform: Platform): string {
  const kind = error instanceof PhotoDecodeError ? error.kind : null;
  switch (kind) {
    case 'tooBigFile':
      return 'photo.tooBig.file';
    case 'tooManyPixels':
      return 'photo.tooBig.pixels';
    case 'tooManyPictures':
      return 'photo.set.tooMany';
    case 'setTooBig':
      return 'photo.set.tooBig';
    case 'heic':
      return platform === 'windows' ? 'error.heic' : 'error.photoUnreadable';
    default:
      return 'error.photoUnreadable';
  }
}

/** The values a `photoDecodeMessage` key is filled with. */
export function photoDecodeValues(error: unknown): Record<string, number> {
  const kind = error instanceof PhotoDecodeError ? error.kind : null;
  if (kind === 'tooBigFile') return { max: 100 };
  if (kind === 'tooManyPixels') return { mp: (error as PhotoDecodeError).megapixels ?? 0, max: 100 };
  if (kind === 'tooManyPictures') return { max: MAX_SET_PICTURES };
  if (kind === 'setTooBig') return { max: 32 };
  return {};
}

/** The text for a photo that cannot be used, through the string table's `translate`. */
export function photoDecodeMessage(
  translate: (key: string, values?: Record<string, number>) => string,
  error: unknown,
  platform: Platform,
): string {
  return translate(photoDecodeKey(error, platform), photoDecodeValues(error));
}
