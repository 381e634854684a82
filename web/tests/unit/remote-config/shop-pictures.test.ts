import { describe, expect, it } from 'vitest';
import { shopPictureSettings } from '../../../src/remote-config/readers';
import type { RemoteConfigPayload as Config } from '../../../src/remote-config/schema';

const read = (block: unknown) => shopPictureSettings({ flags: { shopPictures: block } } as unknown as Config);

describe('the shop picture settings', () => {
  it('keeps sizes by their rules and falls back to the three defaults when none is left', () => {
    const s = read({
      sizes: [
        { id: 'ok', width: 1000.4, height: 800.6 },
        { id: 'ok', width: 900, height: 900 },
        { id: 'Bad', width: 900, height: 900 },
        { id: 'thin', width: 319, height: 900 },
        { id: 'long', width: 900, height: 4097 },
        { id: 'huge', width: 4096, height: 4096 },
        { id: '__proto__', width: 900, height: 900 },
      ],
    });
    expect(s.sizes).toEqual([{ id: 'ok', width: 1000, height: 801 }, { id: 'huge', width: 4096, height: 4096 }]);
    expect(read({ sizes: [{ id: 'x', width: 10, height: 10 }] }).sizes.map((z) => z.id)).toEqual(['square', 'wide', 'tall']);
    expect(read({ sizes: Array.from({ length: 20 }, (_, i) => ({ id: `s${i}`, width: 400, height: 400 })) }).sizes).toHaveLength(12);
  });

  it.each([
    [{}, { pictures: ['cover', 'chart', 'colors'], peekPercent: { min: 20, max: 100, default: 40 }, closeupCells: 12, jpegMaxBytes: 1024 * 1024 }],
    [
      { pictures: ['closeup', 'cover', 'cover', 'poster'], peekPercent: { min: 2, max: 1, default: 99 }, closeupCells: 99, jpegMaxKb: 99 },
      { pictures: ['cover', 'closeup'], peekPercent: { min: 5, max: 5, default: 5 }, closeupCells: 60, jpegMaxBytes: 1024 * 1024 },
    ],
    [
      { peekPercent: { min: 30.4, max: 70, default: 10 }, closeupCells: 3, jpegMaxKb: 250 },
      { peekPercent: { min: 30, max: 70, default: 30 }, closeupCells: 4, jpegMaxBytes: 250 * 1024 },
    ],
  ])('reads %j', (block, expected) => {
    expect(read(block)).toMatchObject(expected);
  });
});
