// Print / Export's picture: the poster page sized from the chart, its scale
// under the picture limits, and the save flow (pick first, then draw).
import { createCanvas } from '@napi-rs/canvas';
import { describe, expect, it } from 'vitest';
import { posterLayout, posterScale, POSTER_MAX_PIXELS, POSTER_MAX_SIDE } from '../../../src/print/chart-picture';
import { exportChartPicture, exportFinishedPicture } from '../../../src/print/picture-export';
import type { CanvasLike } from '../../../src/render/types';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { documentFor, stripedChart, translator, wording } from './print-fixtures';
import { printFonts } from './print-fonts';
import { printInfo } from '../../../src/print/print-info';
import { defaultPrintSettings } from '../../../src/print/print-settings';

const t = createLookup([editorStrings, shellStrings]);
const inputFor = (pattern: ReturnType<typeof stripedChart>) => ({
  pattern, settings: defaultPrintSettings(pattern.craft, 'en-US'), fonts: printFonts(), wording, info: printInfo(translator, pattern),
});

/** A real canvas whose blob is its encoded file, as the web view's canvas gives. */
const factory = (w: number, h: number) => {
  const canvas = createCanvas(w, h);
  return Object.assign(canvas, {
    convertToBlob: async (o?: { type?: string; quality?: number }) =>
      new Blob([new Uint8Array(o?.type === 'image/jpeg' ? await canvas.encode('jpeg', Math.round((o.quality ?? 0.92) * 100)) : await canvas.encode('png'))]),
  }) as unknown as CanvasLike;
};

const pngSize = (bytes: Uint8Array) => {
  const view = new DataView(bytes.buffer, bytes.byteOffset);
  return [view.getUint32(16), view.getUint32(20)];
};

describe('poster picture layout', () => {
  it('gives 10 units a row and 10 × the aspect a column, numbers in the gutters', () => {
    const pattern = stripedChart('graphghan', 30, 20);
    pattern.grid.cellAspect = 1.5;
    const layout = posterLayout(inputFor(pattern));
    const { area } = layout.document.chart;
    expect([area.w, area.h]).toEqual([450, 200]);
    expect(area.x).toBeGreaterThan(0);
    expect(layout.width).toBe(450 + 2 * area.x);
    expect(layout.notes).toEqual([]);
    expect(layout.document.pages).toHaveLength(1);
    // The printed page of the same chart still fits its paper: the poster is a page of its own.
    expect(documentFor(pattern).width).toBeLessThan(1000);
  });

  it('adds the mosaic notes under the chart', () => {
    const layout = posterLayout(inputFor(stripedChart('mosaicOverlay', 20, 10)));
    expect(layout.notes.join(' ')).toContain(wording.mosaicDisclosure().split(' ').slice(0, 3).join(' '));
    expect(layout.height).toBeGreaterThan(layout.notesTop + 11);
  });

  it.each([
    [400, 300, 24, 2.4, false],
    [20_000, 20_000, 24, null, true],
    [30_000, 100, 24, null, true],
  ])('scales %i × %i units at %i px a row', (w, h, cellPx, scale, downscaled) => {
    const s = posterScale(w, h, cellPx);
    expect(s.downscaled).toBe(downscaled);
    if (scale !== null) expect(s.scale).toBeCloseTo(scale);
    expect(Math.round(w * s.scale) * Math.round(h * s.scale)).toBeLessThanOrEqual(POSTER_MAX_PIXELS);
    expect(Math.max(Math.round(w * s.scale), Math.round(h * s.scale))).toBeLessThanOrEqual(POSTER_MAX_SIDE);
  });
});

describe('saving the picture', () => {
  const pattern = stripedChart('graphghan', 24, 16);
  const options = { format: 'png' as const, watermark: null, fileName: 'Harbour', folder: '/charts', canvasFactory: factory };

  it('picks first and draws nothing for a cancelled pick', async () => {
    let drawn = 0;
    const files = { pickExportLocation: async () => null, writeExport: async () => undefined };
    const answer = await exportChartPicture(inputFor(pattern), files, t, { ...options, canvasFactory: (w, h) => (drawn++, factory(w, h)) });
    expect(answer).toBeNull();
    expect(drawn).toBe(0);
  });

  it('writes a PNG at 24 px a row with the mark, and a JPEG asked as jpg', async () => {
    const asked: string[] = [];
    const written = new Map<string, Uint8Array>();
    const files = {
      pickExportLocation: async (o: { kind: string; suggestedName: string }) => (asked.push(`${o.kind} ${o.suggestedName}`), `/out/${o.suggestedName}`),
      writeExport: async (path: string, bytes: Uint8Array) => void written.set(path, bytes),
    };
    const watermark = { settings: { use: 'name', position: 'bottomRight', opacity: 50, size: 20 }, businessName: 'Lind Studio', logo: null };
    const png = await exportChartPicture(inputFor(pattern), files, t, { ...options, watermark });
    expect(png).toMatchObject({ path: '/out/Harbour.png', format: 'png', downscaled: false, watermarked: true, mark: 'name' });
    const layout = posterLayout(inputFor(pattern));
    expect(pngSize(written.get('/out/Harbour.png')!)).toEqual([Math.round(layout.width * 2.4), Math.round(layout.height * 2.4)]);
    const jpeg = await exportChartPicture(inputFor(pattern), files, t, { ...options, format: 'jpeg', quality: 0.8 });
    expect(jpeg).toMatchObject({ path: '/out/Harbour.jpg', watermarked: false, mark: null });
    expect([...written.get('/out/Harbour.jpg')!.subarray(0, 2)]).toEqual([0xff, 0xd8]);
    expect(asked).toEqual(['png Harbour.png', 'jpg Harbour.jpg']);
  });

  it('turns a clear surround white for a JPEG of the finished look', async () => {
    const written = new Map<string, Uint8Array>();
    const files = { pickExportLocation: async () => '/out/h.jpg', writeExport: async (p: string, b: Uint8Array) => void written.set(p, b) };
    let canvas: CanvasLike | null = null;
    await exportFinishedPicture(inputFor(pattern), { edge: { kind: 'plain' }, drape: false, behind: 'clear' }, files, t,
      { ...options, format: 'jpeg', canvasFactory: (w, h) => (canvas = factory(w, h)) });
    const corner = (canvas!.getContext('2d') as unknown as CanvasRenderingContext2D).getImageData(0, 0, 1, 1).data;
    expect([...corner]).toEqual([255, 255, 255, 255]);
  });
});
