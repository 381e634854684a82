import { describe, expect, it } from 'vitest';
import { generateChartPicture } from '../../chart-pictures/generate';

const lumaAt = (p: { width: number; data: Uint8Array | Uint8ClampedArray }, x: number, y: number) => {
  const i = (Math.floor(y) * p.width + Math.floor(x)) * 4;
  return 0.299 * p.data[i] + 0.587 * p.data[i + 1] + 0.114 * p.data[i + 2];
};

describe('the chart-picture generator answers its truth', () => {
  it('draws lines through the true nodes, and keys in reading order beside the grid', () => {
    const { picture, truth } = generateChartPicture({ seed: 5, cols: 12, rows: 9, cellPx: 16, fill: 'symbol', key: 'symbol-left', thinInk: 120 });
    expect([truth.cols, truth.rows, truth.nodes.length, truth.cells.length]).toEqual([12, 9, 13 * 10 * 2, 108]);
    for (let k = 0; k < truth.nodes.length; k += 2) expect(lumaAt(picture, truth.nodes[k] - 0.5, truth.nodes[k + 1] - 0.5)).toBeLessThan(160);
    // Symbols first, then the blank entry shown by an empty box; all left of the grid, top to bottom.
    expect(truth.key.map((k) => k.entry)).toEqual([0, 1, 2, 3, 4, 5, 6]);
    expect(truth.entries[6]).toMatchObject({ empty: true, symbolId: null });
    expect(truth.key.every((k, i) => k.square[1][0] < truth.gridQuad[0][0] && (i === 0 || k.square[0][1] > truth.key[i - 1].square[0][1]))).toBe(true);
    expect(new Set(truth.cells).size).toBeGreaterThan(2);
  });

  it('keeps a colour key with a pale square to the right, and places a photo by its quads', () => {
    const { picture, truth } = generateChartPicture({
      seed: 6, cols: 20, rows: 16, cellPx: 10, key: 'colour-right', photo: { width: 640, height: 480, turn: 10, jpegQuality: 80 },
    });
    expect([picture.width, picture.height, picture.data.length]).toEqual([640, 480, 640 * 480 * 4]);
    expect(truth.entries.at(-1)).toMatchObject({ pale: true });
    expect(truth.key.length).toBe(truth.entries.length);
    // Turned 10°: the page's top edge climbs to the right by tan 10° of its length.
    const [tl, tr] = truth.pageQuad;
    expect((tr[1] - tl[1]) / (tr[0] - tl[0])).toBeCloseTo(Math.tan((10 * Math.PI) / 180), 6);
    const [cx, cy] = truth.key[0].square.reduce(([x, y], c) => [x + c[0] / 4, y + c[1] / 4], [0, 0]);
    const [r, g, b] = truth.entries[truth.key[0].entry].colour!;
    const i = (Math.round(cy) * 640 + Math.round(cx)) * 4;
    expect(Math.abs(picture.data[i] - r * 0.9) + Math.abs(picture.data[i + 1] - g * 0.9) + Math.abs(picture.data[i + 2] - b * 0.9)).toBeLessThan(90);
  });
});
