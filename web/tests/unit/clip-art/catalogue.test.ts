// @vitest-environment jsdom
import { createHash } from 'node:crypto';
import { describe, expect, it, vi } from 'vitest';
import {
  CLIP_ART_CATEGORIES, clipArtCredits, clipArtKey, clipArtManifest, clipArtSvg, queryClipArt, type ClipArtQuery,
} from '../../../src/clip-art/catalogue';
import { NO_2D_CONTEXT, RASTER_FAILED, rasterizeClipArt, rasterSize, type RasterPlatform } from '../../../src/clip-art/rasterize';
import { silhouetteSvg } from '../../../src/clip-art/silhouette';

const query = (q: Partial<ClipArtQuery>) => queryClipArt({ view: 'flat', filter: null, search: '', favourites: [], recent: [], ...q });

describe('the manifest', () => {
  const { sets, items } = clipArtManifest;

  it('has five sets and items whose ids, categories, tags and digests hold', () => {
    expect(clipArtManifest.formatVersion).toBe(1);
    expect(sets.map((s) => s.id)).toEqual(['fluent-emoji-flat', 'fluent-emoji-hc', 'originals-bold-geometric', 'originals-folk-nordic', 'originals-stitch-pixel']);
    expect(new Set(items.map((i) => i.id)).size).toBe(items.length);
    for (const item of items) {
      expect(item.id).toBe(`${item.set}.${item.file.replace(/\.svg$/, '')}`);
      expect(CLIP_ART_CATEGORIES).toContain(item.category);
      expect(item.tags.length).toBeGreaterThanOrEqual(1);
      expect(item.tags.length).toBeLessThanOrEqual(6);
      const svg = clipArtSvg(clipArtKey(item));
      expect(svg, item.id).not.toBeNull();
      expect(createHash('sha256').update(svg!, 'utf8').digest('hex')).toBe(item.sha256);
    }
  });

  it('holds 515 drawings: 368 flat, 30 high-contrast and 39 own subjects in each of three styles, in the ten categories\' numbers', () => {
    const count = (key: (i: (typeof items)[number]) => string) => items.reduce<Record<string, number>>((n, i) => ({ ...n, [key(i)]: (n[key(i)] ?? 0) + 1 }), {});
    expect(items).toHaveLength(515);
    expect(count((i) => i.set)).toEqual({
      'fluent-emoji-flat': 368, 'fluent-emoji-hc': 30, 'originals-bold-geometric': 39, 'originals-folk-nordic': 39, 'originals-stitch-pixel': 39,
    });
    expect(count((i) => i.category)).toEqual({
      hearts: 31, flowers: 31, animals: 90, holidays: 30, baby: 48, sports: 30, food: 66, nature: 76, 'shapes-borders': 83, 'letters-numbers': 30,
    });
    const sizes = (set: string) => [...new Set(items.filter((i) => i.set === set).map((i) => `${i.viewBox.width}x${i.viewBox.height}`))].sort();
    expect(sizes('fluent-emoji-flat')).toEqual(['32x32', '32x33']);
    expect(items.filter((i) => i.viewBox.height === 33)).toHaveLength(2);
    expect(sizes('originals-bold-geometric')).toEqual(['64x64']);
    expect(sizes('originals-folk-nordic')).toEqual(['17x17']);
    expect(sizes('originals-stitch-pixel')).toEqual(['22x22']);
  });

  it('draws every own motif in all three styles', () => {
    const own = sets.filter((s) => s.id.startsWith('originals-'));
    const subjects = own.map((s) => items.filter((i) => i.set === s.id).map((i) => i.file));
    expect(subjects[0]!.length).toBeGreaterThan(0);
    expect(subjects[1]).toEqual(subjects[0]);
    expect(subjects[2]).toEqual(subjects[0]);
  });

  it('is frozen and answers none for a key it does not hold', () => {
    expect(Object.isFrozen(clipArtManifest.items[0])).toBe(true);
    expect(clipArtSvg('sets/fluent-emoji-flat/none.svg')).toBeNull();
    expect(clipArtSvg('__proto__')).toBeNull();
  });
});

describe('catalogue queries', () => {
  it('finds "ball" by name and tag in the open sets and nowhere among the stitch motifs', () => {
    const found = query({ search: '  BALL ' });
    expect(found.map((i) => i.id)).toEqual(expect.arrayContaining(['fluent-emoji-flat.soccer-ball', 'fluent-emoji-hc.soccer-ball', 'fluent-emoji-flat.basketball']));
    expect(found.every((i) => i.set.startsWith('fluent-emoji'))).toBe(true);
    expect(query({ view: 'stitch', search: 'ball' })).toEqual([]);
  });

  it('shows silhouettes of the flat set only', () => {
    const styles = new Set(query({ view: 'silhouette' }).map((i) => i.style));
    expect([...styles]).toEqual(['flat']);
    expect(query({ view: 'silhouette' })).toHaveLength(clipArtManifest.items.filter((i) => i.set === 'fluent-emoji-flat').length);
  });

  it('ignores the search with the favourites and recent filters, and keeps to the view', () => {
    const favourites = ['fluent-emoji-flat.rose', 'originals-stitch-pixel.heart'];
    expect(query({ filter: 'favourites', favourites, search: 'zzz' }).map((i) => i.id)).toEqual(['fluent-emoji-flat.rose']);
    expect(query({ view: 'stitch', filter: 'recent', recent: favourites, search: 'zzz' }).map((i) => i.id)).toEqual(['originals-stitch-pixel.heart']);
  });

  it('narrows to a category and then the search', () => {
    const hearts = query({ filter: 'hearts' });
    expect(hearts.length).toBeGreaterThan(0);
    expect(hearts.every((i) => i.category === 'hearts')).toBe(true);
    expect(query({ filter: 'hearts', search: 'rose' })).toEqual([]);
  });

  it('lists the open sets\' credits by name', () => {
    expect(clipArtCredits().map((c) => [c.name, c.licence, c.credit])).toEqual([
      ['Fluent Emoji (Flat)', 'MIT', 'Copyright (c) Microsoft Corporation.'],
      ['Fluent Emoji (High Contrast)', 'MIT', 'Copyright (c) Microsoft Corporation.'],
    ]);
    const withAttribution = { formatVersion: 1 as const, items: [], sets: [
      { id: 'b', name: 'Same', licence: 'MIT', copyright: '(c) B', dir: 'b' },
      { id: 'a', name: 'Same', licence: 'CC0', copyright: '(c) A', attribution: '  By A  ', dir: 'a' },
      { id: 'o', name: 'Own', licence: 'LicenseRef-Original-Artwork', copyright: '', dir: 'o' },
    ] };
    expect(clipArtCredits(withAttribution).map((c) => [c.set, c.credit])).toEqual([['a', 'By A'], ['b', '(c) B']]);
  });
});

describe('silhouetteSvg', () => {
  it('paints every fill and stroke but none in one colour and drops defs and opacities', () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg"><defs><linearGradient id="g"/></defs>'
      + '<path fill="url(#g)" stroke="none" opacity="0.5"/><rect style="fill: #f00; stroke:blue; stroke-width:2" fill-opacity="0.2" stroke-opacity="1"/></svg>';
    const out = silhouetteSvg(svg);
    expect(out).not.toContain('defs');
    expect(out).not.toMatch(/opacity/);
    expect(out).toContain('fill="currentColor"');
    expect(out).toContain('stroke="none"');
    expect(out).toContain('fill:currentColor');
    expect(out).toContain('stroke:currentColor');
    expect(out).toContain('stroke-width:2');
  });
});

describe('rasterizeClipArt', () => {
  it.each([
    [32, 32, 512, { width: 512, height: 512 }],
    [32, 33, 512, { width: 496, height: 512 }],
    [1000, 1, 96, { width: 96, height: 1 }],
  ])('sizes %i × %i at %i', (w, h, size, expected) => {
    expect(rasterSize(w, h, size)).toEqual(expected);
  });

  function platform(loads: boolean, context: boolean): RasterPlatform {
    return {
      loadImage: () => (loads ? Promise.resolve({ naturalWidth: 32, naturalHeight: 33, source: {} as CanvasImageSource }) : Promise.reject(new Error('x'))),
      makeCanvas: () => ({
        getContext: () =>
          context
            ? ({ clearRect() {}, drawImage() {}, getImageData: (_x: number, _y: number, w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) }) } as unknown as CanvasRenderingContext2D)
            : null,
      }),
    };
  }

  it.each([
    [true, true, null],
    [false, true, RASTER_FAILED],
    [true, false, NO_2D_CONTEXT],
  ])('loads %s, context %s: fails with %s and always releases the URL', async (loads, context, failure) => {
    const create = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:x');
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    const run = rasterizeClipArt('<svg/>', 512, platform(loads, context));
    if (failure) await expect(run).rejects.toThrow(failure);
    else expect(await run).toMatchObject({ width: 496, height: 512 });
    expect(create.mock.calls[0]![0]).toBeInstanceOf(Blob);
    expect((create.mock.calls[0]![0] as Blob).type).toBe('image/svg+xml');
    expect(revoke).toHaveBeenCalledWith('blob:x');
    vi.restoreAllMocks();
  });
});
