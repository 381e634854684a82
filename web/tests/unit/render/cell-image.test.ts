import { describe, expect, it } from 'vitest';
import { CellImage } from '../../../src/render/cell-image';
import type { CanvasLike, Ctx2D } from '../../../src/render/types';
import { SoftCanvas } from './soft-canvas';

describe('the overview picture', () => {
  it('puts only the changed rectangle on its canvas after an edit, and shows the new squares; once on its canvas it keeps no picture of its own', () => {
    const cols = 40, rows = 30;
    const cells = new Uint32Array(cols * rows).fill(0xff0000ff);
    const image = new CellImage(cols, rows, null, (c, r) => cells[r * cols + c]!);
    let canvas: SoftCanvas | null = null;
    const factory = (w: number, h: number) => (canvas = new SoftCanvas(w, h)) as unknown as CanvasLike;
    const target = new SoftCanvas(cols, rows);
    image.draw(target.getContext('2d') as unknown as Ctx2D, factory, 0, 0, cols, rows, false);
    const puts = () => canvas!.log.filter((c) => c.op === 'putImageData').map((c) => c.args);
    expect(puts()).toEqual([[0, 0, 0, 0, cols, rows]]);
    // The canvas is the one copy of the picture.
    expect(image.bytes).toBe(cols * rows * 4);

    for (let r = 5; r < 8; r++) for (let c = 10; c < 14; c++) cells[r * cols + c] = 0xff00ff00;
    image.update(10, 5, 14, 8);
    image.update(12, 6, 20, 7);
    image.draw(target.getContext('2d') as unknown as Ctx2D, factory, 0, 0, cols, rows, false);
    // A picture of the changed rectangle only (10 × 3), put at its corner.
    expect(puts()[1]).toEqual([10, 5, 0, 0, 10, 3]);
    const at = (c: number, r: number) => Array.from(canvas!.data.subarray((r * cols + c) * 4, (r * cols + c) * 4 + 4));
    expect(at(11, 6)).toEqual([0, 255, 0, 255]);
    expect(at(30, 20)).toEqual([255, 0, 0, 255]);
    // Nothing changed: nothing is put again.
    image.draw(target.getContext('2d') as unknown as Ctx2D, factory, 0, 0, cols, rows, false);
    expect(puts().length).toBe(2);
  });

  it('paints a big plain chart onto its canvas in bands of rows, never holding the whole picture, and shows every square', () => {
    const cols = 700, rows = 600;
    const pixelOf = (c: number, r: number) => (0xff000000 | (r << 8) | (c & 255)) >>> 0;
    const image = new CellImage(cols, rows, null, pixelOf);
    let canvas: SoftCanvas | null = null;
    const factory = (w: number, h: number) => (canvas = new SoftCanvas(w, h)) as unknown as CanvasLike;
    image.draw(new SoftCanvas(1, 1).getContext('2d') as unknown as Ctx2D, factory, 0, 0, 1, 1, false);
    const puts = canvas!.log.filter((c) => c.op === 'putImageData').map((c) => c.args);
    // 420,000 pixels in bands of at most 262,144: two puts, rows 0–373 and 374–599.
    expect(puts).toEqual([[0, 0, 0, 0, cols, 374], [0, 374, 0, 0, cols, 226]]);
    expect(image.bytes).toBe(cols * rows * 4);
    for (const [c, r] of [[0, 0], [699, 373], [5, 374], [699, 599]]) {
      expect(canvas!.pixel(c, r), `${c}, ${r}`).toEqual([c & 255, r & 255, (r >> 8) & 255, 255]);
    }
  });
});
