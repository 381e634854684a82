import { describe, expect, it } from 'vitest';
import { checkTracingPicture } from '../../../src/editor/picture-header';
import { isPictureFile } from '../../../src/editor/picture-paste';
import {
  checkPictureHeader, decodePhoto, PhotoDecodeError, photoDecodeMessage, pictureSize, readPictureFile, type PictureDecoder,
} from '../../../src/photo';
import { bmpCore, bmpInfo, gif, heif, jpeg, png, tiff, webpExtended, webpLossless, webpLossy } from './fixtures/headers';

const kindOf = (run: () => unknown) => {
  try {
    run();
    return null;
  } catch (err) {
    return err instanceof PhotoDecodeError ? err.kind : `other: ${String(err)}`;
  }
};

describe('picture header sizes', () => {
  const cases: [string, Uint8Array, { width: number; height: number } | null][] = [
    ['png', png(640, 480), { width: 640, height: 480 }],
    ['gif', gif(300, 200), { width: 300, height: 200 }],
    ['bmp core header, 16-bit sizes', bmpCore(120, 90), { width: 120, height: 90 }],
    ['bmp info header, bottom-up height', bmpInfo(800, -600), { width: 800, height: 600 }],
    ['webp lossy', webpLossy(1024, 768), { width: 1024, height: 768 }],
    ['webp lossless', webpLossless(16384, 1), { width: 16384, height: 1 }],
    ['webp extended', webpExtended(5000, 3000), { width: 5000, height: 3000 }],
    ['jpeg after an APP0 segment', jpeg(600, 300), { width: 600, height: 300 }],
    ['tiff little-endian', tiff(4000, 3000, true), { width: 4000, height: 3000 }],
    ['tiff big-endian', tiff(4000, 3000, false), { width: 4000, height: 3000 }],
    ['heic: the largest item, not the thumbnail', heif(['heic', 'mif1', 'heic'], [[320, 240], [4032, 3024]]), { width: 4032, height: 3024 }],
    ['avif sizes are read too', heif(['avif', 'mif1', 'miaf'], [[1920, 1080]]), { width: 1920, height: 1080 }],
    ['webp lossy without its frame tag', (() => { const b = webpLossy(10, 10); b[23] = 0; return b; })(), null],
    ['jpeg reaching its scan before a frame', new Uint8Array([0xff, 0xd8, 0xff, 0xda, 0, 2, 0xff, 0xc0, 0, 17, 8, 0, 9, 0, 9]), null],
    ['jpeg segment of length 0', new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 0, 0, 0, 0, 0, 0, 0]), null],
    ['tiff directory past the end', (() => { const b = tiff(5, 5, true); b[4] = 0xff; b[5] = 0xff; return b; })(), null],
    ['tiff claiming 65,535 entries', (() => { const b = tiff(5, 5, true); b[8] = 0xff; b[9] = 0xff; return b; })(), null],
    ['three bytes', new Uint8Array([0x89, 0x50, 0x4e]), null],
    ['text', new TextEncoder().encode('hello, not a picture'), null],
  ];
  it.each(cases)('%s', (_, bytes, size) => {
    expect(pictureSize(bytes)).toEqual(size);
  });

  it('answers null or a size, never throws, for every truncation of every header', () => {
    for (const [, bytes] of cases) {
      for (let n = 0; n <= bytes.length; n++) {
        const size = pictureSize(bytes.subarray(0, n));
        if (size) expect(Number.isInteger(size.width) && Number.isInteger(size.height)).toBe(true);
      }
    }
  });
});

describe('photo intake limits', () => {
  it.each([
    ['a 24-megapixel photo', png(6000, 4000), '', null],
    ['100,000,000 pixels', png(10000, 10000), '', null],
    ['100,000,001 pixels', png(17, 5_882_353), '', 'tooManyPixels'],
    ['a hostile 4-billion-pixel side', png(0xffffffff, 0xffffffff), '', 'tooManyPixels'],
    ['0 × 0', png(0, 0), '', 'unreadable'],
    ['heic without sizes, by brand', heif(['heic', 'mif1'], []), '', 'heic'],
    ['avif without sizes is not heic', heif(['avif', 'mif1', 'miaf'], []), '', 'unreadable'],
    ['an unknown file named .HEIF', new Uint8Array(40), 'IMG_1.HEIF', 'heic'],
    ['an unknown file', new Uint8Array(40), 'notes.txt', 'unreadable'],
  ])('%s', (_, bytes, name, kind) => {
    expect(kindOf(() => checkPictureHeader(bytes, name))).toBe(kind);
  });

  it('refuses a file over 100 MiB by its length alone', () => {
    expect(kindOf(() => checkPictureHeader(png(10, 10), '', 104_857_601))).toBe('tooBigFile');
    expect(kindOf(() => checkPictureHeader(png(10, 10), '', 104_857_600))).toBeNull();
  });

  it('gives the megapixels of a picture with too many', () => {
    try {
      checkPictureHeader(png(20000, 20000));
    } catch (err) {
      expect((err as PhotoDecodeError).megapixels).toBe(400);
    }
  });

  it('lets the photo tools take a picture the tracing photo still refuses', async () => {
    const file = (bytes: Uint8Array) => new Blob([bytes as Uint8Array<ArrayBuffer>]);
    expect(await isPictureFile(file(png(6000, 4000)))).toBe(true);
    expect(await isPictureFile(file(png(17, 5_882_353)))).toBe(false);
    expect(await isPictureFile(file(tiff(3000, 2000, false)))).toBe(true);
    expect(checkTracingPicture(png(20000, 20000))).toEqual({ ok: false, reason: 'tooLarge' });
  });
});

describe('decoding and sets', () => {
  const decoder = (w: number, h: number): PictureDecoder => async (_bytes, max) => {
    const f = Math.min(1, max.work / Math.max(w, h));
    const width = Math.round(w * f), height = Math.round(h * f);
    return { originalWidth: w, originalHeight: h, image: { width, height, data: new Uint8ClampedArray(width * height * 4) }, display: null, displayWidth: 1, displayHeight: 1 };
  };
  const failing: PictureDecoder = async () => {
    throw new Error('bad data');
  };

  it('scales the work copy of a first picture to 3,000 and marks pictures over 4,000 as big', async () => {
    const photo = await decodePhoto(png(6000, 4000), 'a.png', { decoder: decoder(6000, 4000) });
    expect([photo.image.width, photo.image.height, photo.big, photo.name]).toEqual([3000, 2000, true, 'a.png']);
    const added = await readPictureFile(png(4000, 1000), 'b.png', { count: 1, workingPixels: 0 }, decoder(4000, 1000));
    expect([added.image.width, added.big, added.sharpenable]).toEqual([2000, false, undefined]);
    expect((await readPictureFile(png(512, 300), 'c.png', null, decoder(512, 300))).sharpenable).toBe(true);
    expect((await readPictureFile(png(513, 300), 'c.png', null, decoder(513, 300))).sharpenable).toBeUndefined();
  });

  it('turns a decoder failure into heic or unreadable', async () => {
    await expect(decodePhoto(heif(['heic'], [[100, 100]]), 'x', { decoder: failing })).rejects.toMatchObject({ kind: 'heic' });
    await expect(decodePhoto(png(10, 10), 'x.png', { decoder: failing })).rejects.toMatchObject({ kind: 'unreadable' });
  });

  it('refuses a thirteenth picture and one that overfills the set', async () => {
    await expect(readPictureFile(png(10, 10), 'x', { count: 12, workingPixels: 0 }, decoder(10, 10))).rejects.toMatchObject({ kind: 'tooManyPictures' });
    // 2000 × 2000 scaled pictures: 4,000,000 pixels each.
    await expect(readPictureFile(png(4000, 4000), 'x', { count: 7, workingPixels: 28_000_001 }, decoder(4000, 4000))).rejects.toMatchObject({ kind: 'setTooBig' });
    await expect(readPictureFile(png(4000, 4000), 'x', { count: 7, workingPixels: 28_000_000 }, decoder(4000, 4000))).resolves.toBeTruthy();
  });

  it('names each refusal by its message key, HEIC advice only on Windows', () => {
    const keyOf = (e: unknown, platform: string) => photoDecodeMessage((key, values) => `${key} ${JSON.stringify(values ?? {})}`, e, platform);
    expect(keyOf(new PhotoDecodeError('tooBigFile'), 'linux')).toBe('photo.tooBig.file {"max":100}');
    expect(keyOf(new PhotoDecodeError('tooManyPixels', 400), 'linux')).toBe('photo.tooBig.pixels {"mp":400,"max":100}');
    expect(keyOf(new PhotoDecodeError('tooManyPictures'), 'linux')).toBe('photo.set.tooMany {"max":12}');
    expect(keyOf(new PhotoDecodeError('setTooBig'), 'linux')).toBe('photo.set.tooBig {"max":32}');
    expect(keyOf(new PhotoDecodeError('heic'), 'windows')).toBe('error.heic {}');
    expect(keyOf(new PhotoDecodeError('heic'), 'linux')).toBe('error.photoUnreadable {}');
    expect(keyOf(new Error('other'), 'windows')).toBe('error.photoUnreadable {}');
  });
});

describe('header reader under mutation', () => {
  /** A small seeded generator, so a failure names its case. */
  const seeded = (seed: number) => () => {
    seed = (seed * 1_103_515_245 + 12_345) >>> 0;
    return seed / 2 ** 32;
  };

  it('answers only its own kinds for mutated headers', () => {
    const seeds = [png(64, 64), gif(5, 5), bmpInfo(9, 9), webpLossy(7, 7), webpLossless(7, 7), webpExtended(7, 7), jpeg(8, 8), tiff(6, 6, true), tiff(6, 6, false), heif(['heic', 'mif1'], [[6, 6]])];
    const random = seeded(53);
    const kinds = new Set([null, 'unreadable', 'heic', 'tooManyPixels']);
    for (let round = 0; round < 4000; round++) {
      const base = seeds[round % seeds.length]!;
      const bytes = new Uint8Array(base.length + (random() < 0.2 ? Math.floor(random() * 8) : 0));
      bytes.set(base.subarray(0, random() < 0.2 ? Math.floor(random() * base.length) : base.length));
      const flips = 1 + Math.floor(random() * 4);
      for (let k = 0; k < flips; k++) bytes[Math.floor(random() * bytes.length)] = Math.floor(random() * 256);
      const kind = kindOf(() => checkPictureHeader(bytes, 'mutant'));
      if (!kinds.has(kind)) throw new Error(`round ${round}: ${String(kind)}`);
    }
  });
});
