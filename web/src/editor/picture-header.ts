/**
 * The tracing photo's own intake caps, read from the picture's header before
 * anything decodes it: a picture too big in bytes, per side or in pixels is
 * refused here, so a hostile file never reaches the decoder.
 */
import { pictureSize } from '../photo';

export const MAX_PICTURE_FILE_BYTES = 104_857_600;
export const MAX_PICTURE_SIDE = 16_384;
export const MAX_PICTURE_PIXELS = 16_000_000;

export type PictureCheck =
  | { ok: true; width: number; height: number }
  | { ok: false; reason: 'tooBig' | 'unreadable' | 'tooLarge' };

/** The tracing photo's checks: byte size first, then the header's dimensions against the tracing caps. */
export function checkTracingPicture(bytes: Uint8Array): PictureCheck {
  if (bytes.length > MAX_PICTURE_FILE_BYTES) return { ok: false, reason: 'tooBig' };
  const size = pictureSize(bytes);
  if (!size || size.width < 1 || size.height < 1) return { ok: false, reason: 'unreadable' };
  if (size.width > MAX_PICTURE_SIDE || size.height > MAX_PICTURE_SIDE || size.width * size.height > MAX_PICTURE_PIXELS) {
    return { ok: false, reason: 'tooLarge' };
  }
  return { ok: true, ...size };
}
