import { describe, expect, it } from 'vitest';
import type { PaletteEntry } from '../../../src/core';
import { ChartScene, logoVariantFor, productLogos, type JournalStep, type RgbaImage, type SceneChart, type TimelapseJournal, type VideoOptions } from '../../../src/timelapse';

const palette: PaletteEntry[] = [
  { key: 1, name: 'Red', abbrev: 'A', rgb: { r: 200, g: 0, b: 0 }, symbolId: '', order: 0 },
  { key: 2, name: 'Blue', abbrev: 'B', rgb: { r: 0, g: 0, b: 200 }, symbolId: '', order: 1 },
];
const chart = (cols = 8, rows = 8): SceneChart => ({ grid: { cols, rows, cellAspect: 1 }, cells: new Uint16Array(cols * rows), palette, craft: 'graphghan' });
const options = (o: Partial<VideoOptions> = {}): VideoOptions => ({
  shape: 'vertical',
  look: 'colors',
  speed: 'speedsUp',
  seconds: 10,
  fps: 30,
  holdSeconds: 1.5,
  endCardSeconds: 1.5,
  quilloraCardSeconds: 1.5,
  importRevealSeconds: 1.5,
  quilloraLogos: null,
  brand: null,
  previewLabel: '',
  bitrate: 6_000_000,
  ...o,
});
const strokes = (n: number): JournalStep[] => Array.from({ length: n }, (_, i) => ({ kind: 'cells', t: i * 5000, changes: [[i % 64, 1 + (i % 2)]] }));
const journal = (steps: JournalStep[]): TimelapseJournal => ({ version: 2, start: { cols: 8, rows: 8, cellAspect: 1, palette }, steps });
const logo: RgbaImage = { width: 2, height: 2, data: new Uint8ClampedArray(16).fill(255) };
const logos = { black: logo, white: logo, color: logo, reversed: logo };

describe('chart scene', () => {
  it('spreads a 10-second vertical video over fill, hold and card frames', () => {
    const plain = new ChartScene(chart(), journal(strokes(20)), options({ previewScale: 0.1 }));
    expect([plain.frameCount, plain.times.fill, plain.times.hold, plain.width, plain.height]).toEqual([300, 255, 45, 108, 192]);
    const carded = new ChartScene(chart(), journal(strokes(20)), options({ previewScale: 0.1, quilloraLogos: logos }));
    expect([carded.frameCount, carded.times.fill, carded.times.hold, carded.times.productCard]).toEqual([300, 210, 45, 45]);
    expect(new ChartScene(chart(), journal(strokes(3)), options()).width).toBe(1080);
  });

  it('shows every unit by the end of the fill, and a frame past the end is the last frame', () => {
    const scene = new ChartScene(chart(), journal(strokes(20)), options({ previewScale: 0.1 }));
    expect(scene.unitsAt(scene.times.fill - 1)).toBe(scene.plan.units.length);
    expect(scene.unitsAt(0)).toBeLessThan(scene.plan.units.length);
    expect(Array.from(scene.frame(10_000).data)).toEqual(Array.from(scene.frame(scene.frameCount - 1).data));
  });

  it.each(['colors', 'finished'] as const)('stepping back draws the same picture as a fresh scene (%s)', (look) => {
    const make = () => new ChartScene(chart(), journal(strokes(40)), options({ previewScale: 0.1, look }));
    const scene = make();
    scene.frame(200);
    const back = scene.frame(60);
    expect(Array.from(back.data)).toEqual(Array.from(make().frame(60).data));
  });

  it('under 3 pixels a stitch draws the finished look from the reduced picture, and stepping back still equals a fresh scene', () => {
    // 240 squares across about 92 pixels: well under a pixel a stitch.
    const n = 240;
    const steps: JournalStep[] = Array.from({ length: 30 }, (_, i) => ({
      kind: 'cells', t: i * 5000, changes: Array.from({ length: n }, (_, c) => [(i * 8) * n + c, 1 + (i % 2)] as [number, number]),
    }));
    const big: TimelapseJournal = { version: 2, start: { cols: n, rows: n, cellAspect: 1, palette }, steps };
    const make = (look: 'finished' | 'colors') => new ChartScene(chart(n, n), big, options({ previewScale: 0.1, look }));
    const scene = make('finished');
    const last = scene.frame(scene.times.fill - 1);
    const flat = make('colors').frame(scene.times.fill - 1);
    expect(Array.from(last.data)).not.toEqual(Array.from(flat.data));
    // Red and blue stripes show through the stitches' shading.
    const reddish = (d: Uint8ClampedArray) => { let k = 0; for (let i = 0; i < d.length; i += 4) if (d[i]! > d[i + 2]! + 40) k++; return k; };
    expect(reddish(last.data)).toBeGreaterThan(100);
    scene.frame(200);
    expect(Array.from(scene.frame(60).data)).toEqual(Array.from(make('finished').frame(60).data));
  });

  it('reveals a brought-in picture, fading its ground colour in first', () => {
    const picture = new Uint16Array(64).fill(1);
    picture[9] = 2;
    const reveal: JournalStep = { kind: 'reveal', t: 1, cols: 8, rows: 8, cellAspect: 1, palette, cells: picture };
    const scene = new ChartScene(chart(), journal([reveal]), options({ previewScale: 0.1 }));
    expect(scene.plan.leadGround).toBe(true);
    expect(scene.times.reveal).toBeGreaterThan(0);
    expect(scene.times.fade).toBeGreaterThan(0);
    const centre = (i: number) => {
      const f = scene.frame(i);
      const p = (Math.floor(f.height / 2) * f.width + Math.floor(f.width / 2)) * 4;
      return Array.from(f.data.subarray(p, p + 3));
    };
    const first = centre(0);
    expect(first[0]).toBeLessThan(236);
    expect(first[0]).toBeGreaterThan(200);
    expect(centre(scene.times.reveal)).toEqual([200, 0, 0]);
  });

  it('ends on the product card, drawn from the program\'s mark in the colour variant on the light background', () => {
    const scene = new ChartScene(chart(), journal(strokes(5)), options({ previewScale: 0.5, quilloraLogos: productLogos(4) }));
    const last = scene.frame(scene.frameCount - 1).data;
    let accent = 0;
    for (let i = 0; i < last.length; i += 4) if (last[i] === 178 && last[i + 1] === 58 && last[i + 2] === 38) accent++;
    expect(accent).toBeGreaterThan(100);
  });

  it('chooses the product logo from the background colour', () => {
    expect(logoVariantFor({ r: 236, g: 233, b: 227 })).toBe('color');
    expect(logoVariantFor({ r: 20, g: 20, b: 30 })).toBe('reversed');
    expect(logoVariantFor({ r: 250, g: 200, b: 40 })).toBe('black');
    expect(logoVariantFor({ r: 120, g: 0, b: 0 })).toBe('white');
  });
});
