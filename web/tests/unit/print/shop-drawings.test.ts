// The shop pictures as drawn: their layout rules and real pixels on a canvas.
import { createCanvas } from '@napi-rs/canvas';
import { describe, expect, it } from 'vitest';
import type { CanvasLike } from '../../../src/render/types';
import {
  blurMask, colorDetail, colorsLayout, countUnit, coverCellSize, drawShopPicture, paintShadow, peekRegion, shadowPlan, SHOP_BACKGROUNDS,
  titleLines, type ShopDrawInput, type ShopPictureKind,
} from '../../../src/print/shop';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { printFonts } from './print-fonts';
import { paletteEntry, stripedChart } from './print-fixtures';

const t = createLookup([editorStrings, shellStrings]);
const factory = (w: number, h: number) => createCanvas(w, h) as unknown as CanvasLike;

function input(extra: Partial<ShopDrawInput> = {}): ShopDrawInput {
  const pattern = stripedChart('graphghan', 30, 20, 3);
  pattern.palette[0] = paletteEntry(1, { name: 'Harbour blue', yarn: { brand: 'Stylecraft', line: 'Special DK', colorCode: '1019' } });
  return {
    pattern, title: pattern.meta.title, fonts: printFonts(), t, background: 'linen',
    listing: { titleOnCover: true, caption: true, peekPercent: 40, peekCentre: null, closeupCells: 12, closeupCentre: null },
    brand: { logo: null, name: 'Lind Studio' }, watermark: null, canvasFactory: factory, ...extra,
  };
}

const pixel = (canvas: CanvasLike, x: number, y: number) =>
  Array.from((canvas.getContext('2d') as unknown as CanvasRenderingContext2D).getImageData(x, y, 1, 1).data.slice(0, 3));

describe('shop picture layout rules', () => {
  it('peeks at the asked share of the chart, centred and kept inside', () => {
    expect(peekRegion(100, 50, 25, null)).toEqual({ col: 25, row: 13, cols: 50, rows: 25 });
    expect(peekRegion(100, 50, 25, { col: 99, row: 0 })).toEqual({ col: 50, row: 0, cols: 50, rows: 25 });
    expect(peekRegion(3, 2, 5, null)).toMatchObject({ cols: 1, rows: 1 });
    expect(peekRegion(10, 10, 100, { col: 3, row: 3 })).toEqual({ col: 0, row: 0, cols: 10, rows: 10 });
  });

  it('lists colours in one column, two, or two with "+n more"', () => {
    const o = 1000, h = 600; // 8 rows a column
    expect(colorsLayout(5, h, o)).toMatchObject({ columns: 1, shown: 5, more: 0, rowHeight: 0.12 * o });
    expect(colorsLayout(12, h, o)).toMatchObject({ columns: 2, rowsPerColumn: 8, shown: 12, more: 0, rowHeight: 75 });
    expect(colorsLayout(20, h, o)).toMatchObject({ columns: 2, shown: 15, more: 5 });
  });

  it('names counts by craft and details by yarn or thread', () => {
    expect(['c2c', 'beadPeyote', 'diamondPainting', 'grannyPixel', 'filet', 'tapestry'].map((c) => countUnit(c as never)))
      .toEqual(['tile', 'bead', 'drill', 'square', 'block', 'stitch']);
    expect(colorDetail(paletteEntry(1, { yarn: { brand: 'Stylecraft', line: 'Special DK', colorCode: '1019' } }))).toBe('Stylecraft Special DK · 1019');
    expect(colorDetail(paletteEntry(1, { thread: { brand: 'Anchor', code: '403', name: 'Black' } }))).toBe('Anchor 403');
    expect(t('shop.count.bead', { count: 1 })).toBe('1 bead');
  });

  it('keeps a long title to two lines, the rest shortened with an ellipsis', () => {
    const lines = titleLines(printFonts(), 'A very long title that goes on and on about harbours and lights at dusk', 40, 400);
    expect(lines).toHaveLength(2);
    expect(lines[1]!.endsWith('…')).toBe(true);
    // A title of megabytes still gives two lines, the second shortened.
    const huge = titleLines(printFonts(), 'word '.repeat(400_000), 40, 400);
    expect(huge).toHaveLength(2);
    expect(huge[1]!.endsWith('…')).toBe(true);
  });

  it('finds the cover cell size from 100 and lowers it 1 % at a time until it fits', () => {
    // A piece with a fixed margin: scaling from 100 overshoots, so the lowering steps in.
    const sizeAt = (c: number) => ({ width: Math.round(10 * c) + 40, height: Math.round(5 * c) + 40 });
    const c = coverCellSize(sizeAt, 500, 500);
    expect(sizeAt(c).width).toBeLessThanOrEqual(500);
    expect(c).toBeGreaterThan(40);
  });

  it('blurs a shadow softly and darkens only the offset silhouette', () => {
    const mask = new Float32Array(21 * 21);
    mask[10 * 21 + 10] = 1;
    const soft = blurMask(mask, 21, 21, 2);
    expect(soft.reduce((a, b) => a + b, 0)).toBeCloseTo(1, 3);
    expect(soft[10 * 21 + 10]).toBeGreaterThan(soft[10 * 21 + 14]!);
    expect(shadowPlan(2000)).toEqual({ factor: 7, radius: 5, dx: 8, dy: 24 });
    const rgba = new Uint8ClampedArray(100 * 100 * 4).fill(200);
    paintShadow(rgba, 100, 100, { factor: 2, radius: 2, dx: 2, dy: 6 }, 0.5, (x, y) => x >= 30 && x < 70 && y >= 30 && y < 70);
    expect(rgba[(56 * 100 + 52) * 4]).toBeLessThan(110);
    expect(rgba[(5 * 100 + 5) * 4]).toBe(200);
  });
});

describe('shop pictures drawn', () => {
  it.each<ShopPictureKind>(['cover', 'chart', 'colors', 'closeup'])('draws the %s at the asked size on its ground', (kind) => {
    const drawn = drawShopPicture(kind, 480, 360, input());
    expect([drawn.width, drawn.height, drawn.canvas.width, drawn.canvas.height]).toEqual([480, 360, 480, 360]);
    const { r, g, b } = SHOP_BACKGROUNDS.linen.ground;
    if (kind !== 'closeup') expect(pixel(drawn.canvas, 2, 2)).toEqual([r, g, b]);
  });

  it('keeps a chart far wider than the picture inside it, drawn smaller', () => {
    const wide = stripedChart('graphghan', 2000, 4, 3);
    for (const kind of ['cover', 'chart'] as const) {
      const drawn = drawShopPicture(kind, 400, 320, input({ pattern: wide }));
      expect([drawn.canvas.width, drawn.canvas.height, drawn.downscaled]).toEqual([400, 320, true]);
      // The margins stay ground: the piece was drawn to fit, not cropped from a larger picture.
      const { r, g, b } = SHOP_BACKGROUNDS.linen.ground;
      expect([pixel(drawn.canvas, 2, 100), pixel(drawn.canvas, 397, 100)]).toEqual([[r, g, b], [r, g, b]]);
    }
  });

  it('puts the brand on the cover and a watermark in the middle of the peek', () => {
    expect(drawShopPicture('cover', 400, 400, input()).marked).toBe(true);
    expect(drawShopPicture('cover', 400, 400, input({ brand: null })).marked).toBe(false);
    const watermark = { settings: { use: 'name', position: 'topLeft', opacity: 100, size: 30 }, businessName: 'Lind Studio', logo: null };
    expect(drawShopPicture('chart', 400, 400, input({ watermark })).marked).toBe(true);
    expect(drawShopPicture('colors', 400, 400, input({ watermark })).marked).toBe(true);
  });

  it('fades the peek into the ground where the chart goes on', () => {
    const drawn = drawShopPicture('chart', 600, 400, input({ background: 'dark' }));
    const m = Math.round(0.06 * 400);
    const { r } = SHOP_BACKGROUNDS.dark.ground;
    // The peek's outer edge is the ground colour; its middle is the chart.
    const edge = pixel(drawn.canvas, 300, m + 1)[0]!;
    expect(Math.abs(edge - r)).toBeLessThan(30);
  });
});
