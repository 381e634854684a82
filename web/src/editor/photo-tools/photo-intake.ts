/**
 * A photo picked for the skein or swatch tool: refused by its size before it
 * is read, then by its header, then decoded to at most `maxSide` pixels.
 */
import { checkPictureHeader, decodePhoto, PhotoDecodeError, MAX_PHOTO_FILE_BYTES, type PictureDecoder, type RgbaPicture } from '../../photo';

const HEADER_BYTES = 65_536;

export async function readToolPhoto(file: Blob & { name?: string }, maxSide: number, decoder?: PictureDecoder): Promise<RgbaPicture> {
  if (!(file.size <= MAX_PHOTO_FILE_BYTES)) throw new PhotoDecodeError('tooBigFile');
  const name = file.name ?? '';
  checkPictureHeader(new Uint8Array(await file.slice(0, HEADER_BYTES).arrayBuffer()), name, file.size);
  const bytes = new Uint8Array(await file.arrayBuffer());
  const photo = await decodePhoto(bytes, name, { workMaxSide: maxSide, displayMaxSide: 16, ...(decoder ? { decoder } : {}) });
  return photo.image;
}

/** A copy of the pixels whose buffer can be moved to the vision worker. */
export const movableCopy = (image: RgbaPicture) => ({ width: image.width, height: image.height, data: new Uint8ClampedArray(image.data) });
