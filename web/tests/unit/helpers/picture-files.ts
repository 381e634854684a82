import type { PictureDecoder, RgbaPicture } from '../../../src/photo';

/** A PNG signature and header naming a width × height picture (8-bit RGBA): enough for the size check. */
export function pngHeader(width: number, height: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(33);
  bytes.set([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82]);
  new DataView(bytes.buffer).setUint32(16, width);
  new DataView(bytes.buffer).setUint32(20, height);
  bytes.set([8, 6, 0, 0, 0], 24);
  return bytes;
}

/** A decoder that hands back `picture` whatever bytes it is given, as the platform's would after decoding. */
export const decoderOf = (picture: RgbaPicture): PictureDecoder => async () => ({
  originalWidth: picture.width, originalHeight: picture.height, image: picture, display: null, displayWidth: picture.width, displayHeight: picture.height,
});
