import { describe, expect, it } from 'vitest';
import { catalogueDocument, type StoreCatalogue } from '../../../src/store/catalogue-schema';
import {
  browseIndex, candidates, collections, filterChoices, filterListings, NO_FILTER, percentOf, placeOf, pictureAddress,
} from '../../../src/store/pages/browse';
import { openingOf } from '../../../src/store/pages/commands';
import { drawChartPreview, previewGeometry } from '../../../src/store/pages/preview';
import { craftAspect, craftTileGrid, drawnSize, firstSizeIndex, sizeTiles, WALL_CRAFTS, wallColumns, wallDrawingSize } from '../../../src/store/pages/wall';
import { cataloguePayload, listingOf } from './catalogue-fixtures';

const picture = (role: string, status = 'illustration') => ({ path: `/store/p/${role}.webp`, sha256: 'c'.repeat(64), alt: role, role, status });

function catalogue(): StoreCatalogue {
  const payload = cataloguePayload([
    listingOf('rose', 'pattern_file', { familyId: 'roses', tags: ['valentine'], media: [picture('front')] }),
    listingOf('tulip', 'pattern_file', { familyId: 'roses', category: 'pillow', media: [picture('front', 'sample')] }),
    listingOf('old-rose', 'pattern_file', { familyId: 'roses', saleState: 'retired' }),
    listingOf('sizes', 'size_template', { category: 'secret-category' }),
    listingOf('raglan', 'garment_generator'),
    listingOf('spring', 'graphic_pack', { name: 'Spring valentine' }),
  ]);
  // One section holds tulip only, a second holds tulip again and rose: each id comes once, sections first.
  payload.sections = [
    { id: 'new', name: 'New', listingIds: ['tulip'] },
    { id: 'best', name: 'Best', listingIds: ['tulip', 'raglan'] },
  ];
  return catalogueDocument(payload, '$');
}

describe('browsing the catalogue', () => {
  const c = catalogue();
  const index = browseIndex(c);
  const ids = (list: { id: string }[]) => list.map((l) => l.id);

  it('takes candidates from the sections in order, then the listings, each once', () => {
    expect(ids(candidates(c, null))).toEqual(['tulip', 'raglan', 'rose', 'old-rose', 'sizes', 'spring']);
    expect(ids(candidates(c, 'new'))).toEqual(['tulip']);
  });

  it.each([
    ['a tag finds a listing whose name lacks it', { search: '  VALENTINE ' }, ['rose']],
    ['a collection name is searched', { search: 'roses' }, ['tulip', 'rose', 'old-rose']],
    ['a category narrows', { category: 'pillow' }, ['tulip']],
    ['a section narrows, garments stay hidden', { sectionId: 'best' }, ['tulip']],
    ['nothing set shows every pattern listing, no garment, no pack', {}, ['tulip', 'rose', 'old-rose', 'sizes']],
  ])('%s', (_name, filter, expected) => {
    expect(ids(filterListings(index, 'patterns', { ...NO_FILTER, ...filter }))).toEqual(expected);
  });

  it('shows packs only in the graphics place, and that place only while graphics are on', () => {
    expect(ids(filterListings(index, 'graphics', { ...NO_FILTER, search: 'valentine' }))).toEqual(['spring']);
    expect(placeOf('graphics', false)).toBe('patterns');
    expect(placeOf('graphics', true)).toBe('graphics');
  });

  it('offers only the sections, shown categories and collections the place holds', () => {
    const choices = filterChoices(c, 'patterns');
    expect(choices.sections.map((s) => s.id)).toEqual(['new', 'best']);
    expect(choices.categories).toEqual(['blanket', 'pillow']);
    expect(choices.families.map((f) => f.id)).toEqual(['roses']);
    expect(filterChoices(c, 'graphics').sections).toEqual([]);
  });

  it('counts a collection without its retired listings and shares a badge only when the pictures agree', () => {
    const [tile] = collections(c);
    expect(tile!.count).toBe(2);
    expect(tile!.pictures).toHaveLength(2);
    expect(tile!.badge).toBeNull();
  });

  it('opens only at places, listings and categories it can read', () => {
    expect(openingOf({ place: 'graphics', listingId: 'rose', category: 'hat' })).toEqual({ place: 'graphics', listingId: 'rose', category: 'hat' });
    expect(openingOf({ place: 'elsewhere', listingId: '__proto__', category: '../../etc' })).toEqual({});
    expect(openingOf({ listingId: 'a'.repeat(65) })).toEqual({});
    expect(openingOf(undefined)).toEqual({});
  });

  it('gives progress in whole per cent, 0 for a total of 0', () => {
    expect([percentOf(5, 0), percentOf(1, 3), percentOf(3, 3), percentOf(9, 3)]).toEqual([0, 33, 100, 100]);
    expect(pictureAddress('https://example.test/', { path: '/store/a.webp', sha256: 'f'.repeat(64) })).toBe(
      `https://example.test/store/a.webp?v=${'f'.repeat(64)}`,
    );
  });
});

describe('the pack wall', () => {
  const graphic = (id: string, widths: number[]) => ({
    id, name: id, kind: 'art' as const, sizes: widths.map((cols) => ({ cols, rows: cols })),
  });

  it('gives graphics of two and four sizes four tiles; the two-size one draws its second at the third and fourth', () => {
    const tiles = sizeTiles([graphic('a', [10, 60]), graphic('b', [20, 30, 40, 50])]);
    expect(tiles.map((t) => [t.word, t.cols])).toEqual([['small', 20], ['medium', 60], ['large', 60], ['extraLarge', 60]]);
    expect([2, 3].map((i) => drawnSize(2, i))).toEqual([1, 1]);
    expect(firstSizeIndex(tiles)).toBe(1);
    expect(firstSizeIndex(sizeTiles([graphic('c', [10])]))).toBe(0);
  });

  it.each([
    // width, height, tiles → columns
    [300, 2000, 12, 3],
    [300, 300, 12, 3], // nothing fits the height: 3 at 400 or less
    [500, 200, 12, 4], // else 4 above 400
    [800, 300, 12, 5], // else 5 above 640
    [800, 2000, 12, 3],
    [600, 400, 12, 6], // 6 columns of 91.7 make two rows of 127.7 + 10
    [200, 2000, 4, 3], // columns of 60 are wide enough
  ])('a wall of %i × %i with %i tiles has %i columns', (width, height, tiles, expected) => {
    expect(wallColumns(width, height, tiles)).toBe(expected);
  });

  it('draws each craft tile at the craft\'s cell aspect, its larger side in the box', () => {
    const shape = (craft: (typeof WALL_CRAFTS)[number]) => {
      const g = craftTileGrid(craftAspect(craft), 24);
      return [g.cols * g.cellWidth, g.rows * g.cellHeight];
    };
    for (const craft of WALL_CRAFTS) {
      const [w, h] = shape(craft);
      expect(w / h).toBeCloseTo(craftAspect(craft), 6);
      expect(Math.max(w, h)).toBeCloseTo(24, 6);
    }
    expect(shape('crossStitch')).toEqual([24, 24]);
    // The crafts' cells are not all square.
    expect(new Set(WALL_CRAFTS.map((c) => craftAspect(c).toFixed(3))).size).toBeGreaterThan(1);
    // An aspect that is no number draws square cells rather than nothing.
    for (const bad of [0, -1, Number.NaN, Number.POSITIVE_INFINITY]) expect(craftTileGrid(bad, 24).cellWidth).toBe(8);
  });

  it('keeps a drawing at least 48 pixels', () => {
    expect(wallDrawingSize(170, 3)).toBe(48);
    expect(wallDrawingSize(620, 3)).toBe(188);
  });
});

describe('chart previews', () => {
  function fakeCanvas() {
    const calls: string[] = [];
    const ctx = {
      fillStyle: '', strokeStyle: '', lineWidth: 0, imageSmoothingEnabled: true,
      setTransform: () => undefined, fillRect: (...a: number[]) => calls.push(`fill ${ctx.fillStyle} ${a.join(',')}`),
      beginPath: () => undefined, moveTo: () => undefined, lineTo: () => undefined, stroke: () => calls.push(`line ${ctx.lineWidth}`),
      strokeRect: () => calls.push('outline'),
    };
    return { canvas: { width: 0, height: 0, getContext: () => ctx }, ctx, calls };
  }

  it.each([
    // cols, rows, aspect, width, max height, ratio → scale, device ratio, grid
    [10, 10, 1, 100, 100, 2, 10, 2, true],
    [200, 200, 1, 100, 100, 1, 0.5, 1, false],
    [10, 20, 0.5, 100, 60, 9, 3, 3, false],
  ])('a %i × %i chart at aspect %f in %i × %i pixels', (cols, rows, aspect, width, height, dpr, scale, ratio, grid) => {
    const g = previewGeometry(cols, rows, aspect, width, height, dpr);
    expect([g.scale, g.ratio, g.grid]).toEqual([scale, ratio, grid]);
  });

  it('paints runs of a colour, leaves 255 as paper, never smooths, and draws the grid only on tall rows', () => {
    const palette = [{ rgb: { r: 255, g: 0, b: 0 } }];
    const big = fakeCanvas();
    drawChartPreview(big.canvas, Uint8Array.from([0, 0, 255, 0]), palette, 2, 2, previewGeometry(2, 2, 1, 20, 20, 2));
    expect([big.canvas.width, big.canvas.height, big.ctx.imageSmoothingEnabled]).toEqual([40, 40, false]);
    expect(big.calls.filter((c) => c.startsWith('fill'))).toEqual(['fill #ffffff 0,0,40,40', 'fill rgb(255,0,0) 0,0,40,20', 'fill rgb(255,0,0) 20,20,20,20']);
    expect(big.calls.filter((c) => c.startsWith('line'))).toEqual(['line 1', 'line 1']);
    const small = fakeCanvas();
    drawChartPreview(small.canvas, Uint8Array.from([0, 0, 255, 0]), palette, 2, 2, previewGeometry(2, 2, 1, 4, 4, 1));
    expect(small.calls.some((c) => c.startsWith('line') || c === 'outline')).toBe(false);
  });
});
