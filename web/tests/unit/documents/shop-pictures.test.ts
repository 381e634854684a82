import { describe, expect, it } from 'vitest';
import {
  jpegWithinBudget, saveShopPictures, shopPictureList, shopSavedText, shopSlug, type ShopFiles, type ShopSaveDeps,
} from '../../../src/documents';
import { createLookup, shellStrings } from '../../../src/strings';

const t = createLookup(shellStrings);
const SIZES = [{ id: 'square', width: 2000, height: 2000 }, { id: 'wide', width: 2700, height: 2025 }, { id: 'tall', width: 100, height: 9000 }];

describe('shop picture names', () => {
  it.each([
    ['Crème Brûlée Blanket', 'creme-brulee-blanket'],
    ["Grandma's Quilt!", 'grandmas-quilt'],
    ['Grandma’s  --  Quilt', 'grandmas-quilt'],
    ['!!!', 'pattern'],
    ['Ｆｕｌｌ ｗｉｄｔｈ', 'full-width'],
    ['a'.repeat(59) + ' b', 'a'.repeat(59)],
  ])('makes %j into %j', (title, slug) => {
    expect(shopSlug(title)).toBe(slug);
  });

  it('crosses the kinds in their order with the sizes in theirs', () => {
    const list = shopPictureList('Rose', ['colors', 'cover'], SIZES.slice(0, 2), 'jpeg');
    expect(list.map((p) => p.name)).toEqual(['rose-cover-square.jpg', 'rose-cover-wide.jpg', 'rose-colors-square.jpg', 'rose-colors-wide.jpg']);
  });
});

describe('JPEG within the budget', () => {
  it.each([
    ['fits at once', [500], 0.92, false],
    ['fits after two steps', [1500, 1200, 900], 0.8, true],
    ['never fits: stops at 0.5', [9000], 0.5, true],
  ] as const)('%s', async (_, sizes, quality, lowered) => {
    const asked: number[] = [];
    const encode = async (q: number) => (asked.push(q), new Uint8Array(sizes[Math.min(asked.length - 1, sizes.length - 1)]));
    const out = await jpegWithinBudget(encode, 0.92, 1000);
    expect(out.quality).toBeCloseTo(quality, 6);
    expect(out.lowered).toBe(lowered);
    expect(asked.length).toBeLessThanOrEqual(9);
    expect(Math.min(...asked)).toBeGreaterThanOrEqual(0.5);
  });

  it('lowers at most eight times from a high start', async () => {
    const asked: number[] = [];
    const out = await jpegWithinBudget(async (q) => (asked.push(q), new Uint8Array(2000)), 0.98, 1000);
    expect(asked).toHaveLength(9);
    expect(out.quality).toBeCloseTo(0.5, 6);
    expect(out.lowered).toBe(true);
  });
});

function batch(existing: string[], o: { failAt?: number; replace?: boolean } = {}) {
  const writes: [string, boolean][] = [];
  const questions: string[] = [];
  const drawn: string[] = [];
  let released = 0, maxWrites = 0;
  const files: ShopFiles = {
    pickExportFolder: async (x) => ((maxWrites = x.maxWrites ?? 0), expect(x).toMatchObject({ kind: 'pictures', title: 'Choose a folder for the pictures' }), '/shop'),
    existingInExportFolder: async (_f, names) => names.filter((n) => existing.includes(n)),
    writeExportInFolder: async (_f, name, _b, opt) => {
      if (writes.length === o.failAt) throw new Error('refused');
      writes.push([name, opt?.replace === true]);
    },
    releaseExportFolder: async () => void released++,
  };
  const deps: ShopSaveDeps = {
    files, t, format: 'jpeg', quality: 0.92, jpegMaxBytes: 1000,
    draw: async (p, w, h) => (drawn.push(`${p.name} ${w}×${h}`), { width: w, height: h, rgba: new Uint8Array(0), downscaled: p.kind === 'cover' }),
    encodePng: async () => new Uint8Array(1),
    encodeJpeg: async (_p, q) => new Uint8Array(q > 0.85 ? 1500 : 10),
    confirmReplace: async (q) => (questions.push(q), o.replace ?? true),
  };
  return { deps, writes, questions, drawn, released: () => released, maxWrites: () => maxWrites };
}

describe('saving shop pictures', () => {
  const list = () => shopPictureList('Rose', ['cover', 'chart', 'colors'], SIZES, 'jpeg');

  it('asks for nine writes, asks once to replace two, and replaces only those', async () => {
    const b = batch(['rose-chart-wide.jpg', 'rose-colors-tall.jpg']);
    const saved = await saveShopPictures(list(), b.deps);
    expect(b.maxWrites()).toBe(9);
    expect(b.questions).toEqual(['Replace the 2 pictures already in this folder?']);
    expect(b.writes).toHaveLength(9);
    expect(b.writes.filter(([, r]) => r).map(([n]) => n)).toEqual(['rose-chart-wide.jpg', 'rose-colors-tall.jpg']);
    expect(b.drawn[2]).toBe('rose-cover-tall.jpg 320×4096');
    expect(saved).toEqual({ folder: '/shop', count: 9, lowered: 9, downscaled: true });
    expect(shopSavedText(saved!, 1000 * 1024, t)).toBe('Saved 9 pictures. 9 were saved at lower quality to stay under 1,000 KB.');
    expect(b.released()).toBe(1);
  });

  it('counts only the names it asked about, whatever else the folder answers', async () => {
    const b = batch([]);
    b.deps.files.existingInExportFolder = async () => ['rose-cover-wide.jpg', 'notes.txt', 42 as unknown as string, '__proto__'];
    await saveShopPictures(list(), b.deps);
    expect(b.questions).toEqual(['Replace the 1 pictures already in this folder?']);
    expect(b.writes.filter(([, r]) => r).map(([n]) => n)).toEqual(['rose-cover-wide.jpg']);
  });

  it('writes nothing when replacing is declined, and releases the folder', async () => {
    const b = batch(['rose-cover-square.jpg'], { replace: false });
    expect(await saveShopPictures(list(), b.deps)).toBeNull();
    expect(b.writes).toEqual([]);
    expect(b.released()).toBe(1);
  });

  it('keeps the pictures written before a failed write and releases the folder', async () => {
    const b = batch([], { failAt: 4 });
    await expect(saveShopPictures(list(), b.deps)).rejects.toThrow('refused');
    expect(b.writes).toHaveLength(4);
    expect(b.released()).toBe(1);
  });
});
