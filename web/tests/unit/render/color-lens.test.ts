import { describe, expect, it } from 'vitest';
import { lensColor, LENSES, simulateRgb } from '../../../src/chart-tools/color-vision';
import { ChartRenderer } from '../../../src/render/renderer';
import { chartSymbolProvider } from '../../../src/render/symbols';
import { SoftCanvas, manualScheduler, softFactory, softPaths, type Call } from './soft-canvas';
import { BLUE, RED, chart } from './fixtures';

function setup() {
  const log: Call[] = [];
  const canvas = new SoftCanvas(0, 0, log);
  const r = new ChartRenderer({
    canvas, source: chart(['12', '12']), canvasFactory: softFactory(log), pathFactory: softPaths, scheduler: manualScheduler(),
    symbols: chartSymbolProvider, viewport: { zoom: 10 }, display: { center: 'none', showGrid: false }, mode: 'blocks',
  });
  r.resize(100, 80, 1);
  return { r, canvas };
}

const px = (c: { r: number; g: number; b: number }) => [c.r, c.g, c.b, 255];

describe('the colour lens on the chart', () => {
  it('paints every square through the chosen simulation, and the real colours again for normal eyes', () => {
    const { r, canvas } = setup();
    r.render();
    const red = canvas.pixel(5, 5);
    const blue = canvas.pixel(15, 5);
    expect(red).toEqual(px(RED));
    for (const lens of LENSES) {
      r.setColorLens(lensColor(lens));
      r.render();
      const want = lens === 'normal' ? [RED, BLUE] : [simulateRgb(RED, lens), simulateRgb(BLUE, lens)];
      expect([canvas.pixel(5, 5), canvas.pixel(15, 5)], lens).toEqual(want.map(px));
    }
    // Back to real colours after a lens: the renderer's own palette, not a stale table.
    r.setColorLens(null);
    r.render();
    expect(canvas.pixel(5, 5)).toEqual(red);
    expect(canvas.pixel(15, 5)).toEqual(blue);
  });

  it('keeps the lens under the spotlight: the spotlit colour and the faded ones are both simulated', () => {
    const { r, canvas } = setup();
    r.setColorLens(lensColor('gray'));
    r.setSpotlight({ key: 1, rgb: RED });
    r.render();
    expect(canvas.pixel(5, 5)).toEqual(px(simulateRgb(RED, 'gray')));
    const faded = canvas.pixel(15, 5);
    expect(faded[0]).toBe(faded[1]);
    expect(faded[1]).toBe(faded[2]);
    r.setSpotlight(null);
    r.render();
    expect(canvas.pixel(15, 5)).toEqual(px(simulateRgb(BLUE, 'gray')));
  });
});
