// Draws small charts in every display mode and craft style with the real
// canvas, for comparison with the stored pictures.
import { FinishedLookRenderer } from '../../../src/render/finished/finished-look-renderer';
import type { FinishedOptions } from '../../../src/render/finished/piece-geometry';
import { ChartRenderer, chartSymbolProvider, loadDisplayFont, renderChartImage, DISPLAY_MODES, type RenderSource, type RenderPaletteEntry } from '../../../src/render';

const PALETTE: RenderPaletteEntry[] = [
  { key: 1, rgb: { r: 204, g: 51, b: 51 }, symbolId: 'circle-filled', abbrev: 'A' },
  { key: 2, rgb: { r: 40, g: 70, b: 160 }, symbolId: 'triangle-up-filled', abbrev: 'B' },
  { key: 3, rgb: { r: 245, g: 230, b: 120 }, symbolId: 'x-bold', abbrev: 'C' },
  { key: 4, rgb: { r: 250, g: 250, b: 250 }, symbolId: '', abbrev: 'D' },
  { key: 5, rgb: { r: 90, g: 160, b: 90 }, symbolId: 'heart-filled', abbrev: 'E', variegated: [{ r: 90, g: 160, b: 90 }, { r: 30, g: 100, b: 60 }, { r: 160, g: 210, b: 140 }] },
];

const ROWS = ['112233', '412350', '445510', '034521', '222114'];

function source(craft: string, extra: Partial<RenderSource> = {}): RenderSource {
  const cols = ROWS[0].length, cells = new Uint16Array(cols * ROWS.length);
  ROWS.forEach((line, r) => [...line].forEach((ch, c) => { cells[r * cols + c] = Number(ch); }));
  return { grid: { cols, rows: ROWS.length, cellAspect: 1 }, cells, palette: PALETTE, craft, ...extra };
}

interface Shot { name: string; width: number; height: number; rgba: string }

function shot(name: string, canvas: HTMLCanvasElement | OffscreenCanvas): Shot {
  const ctx = canvas.getContext('2d') as CanvasRenderingContext2D;
  const img = ctx.getImageData(0, 0, canvas.width, canvas.height);
  let bin = '';
  const bytes = new Uint8Array(img.data.buffer);
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return { name, width: canvas.width, height: canvas.height, rgba: btoa(bin) };
}

function live(name: string, src: RenderSource, setup: (r: ChartRenderer) => void, w = 220, h = 180): Shot {
  const canvas = document.createElement('canvas');
  document.body.appendChild(canvas);
  const r = new ChartRenderer({ canvas, source: src, symbols: chartSymbolProvider, display: { reducedMotion: true } });
  r.resize(w, h, 1);
  setup(r);
  for (let i = 0; i < 20 && r.render().tilesPending > 0; i++);
  const s = shot(name, canvas);
  r.destroy();
  canvas.remove();
  return s;
}

async function run(): Promise<Shot[]> {
  await loadDisplayFont();
  await document.fonts.ready;
  const shots: Shot[] = [];
  for (const mode of DISPLAY_MODES) {
    const img = renderChartImage(source('graphghan'), { cellPx: 24, mode, symbols: chartSymbolProvider, center: 'markers' });
    shots.push(shot(`mode-${mode}`, img.canvas as OffscreenCanvas));
  }
  const crafts: [string, Partial<RenderSource>][] = [
    ['crossStitch', { fabric: { count: 14, color: { r: 236, g: 228, b: 208 } } }], ['c2c', {}], ['knitStranded', { grid: { cols: 6, rows: 5, cellAspect: 1.25 } }],
    ['diamondPainting', {}], ['beadLoom', { grid: { cols: 6, rows: 5, cellAspect: 1.5 } }],
    ['beadBrick', { grid: { cols: 6, rows: 5, cellAspect: 1, offset: 'rows' } }],
    ['beadPeyote', { grid: { cols: 6, rows: 5, cellAspect: 1, offset: 'columns' } }], ['weaving', {}], ['tapestry', {}],
  ];
  for (const [craft, extra] of crafts) {
    const img = renderChartImage(source(craft, extra), { cellPx: 24, mode: 'virtualSymbols', symbols: chartSymbolProvider });
    shots.push(shot(`craft-${craft}`, img.canvas as OffscreenCanvas));
  }
  const wide = source('graphghan', { grid: { cols: 24, rows: 20, cellAspect: 1 }, cells: Uint16Array.from({ length: 480 }, (_, i) => Number(ROWS[Math.floor(i / 24) % 5][i % 6])) });
  shots.push(live('live-rulers-numbers', wide, (r) => {
    r.setDisplay({ rulers: { show: true }, numbering: { rows: 'bottomUp' } });
    r.setMode('blocks');
    r.zoomToFit();
    r.setHover({ col: 5, row: 3 });
  }, 320, 260));
  shots.push(live('live-rulers-selection', source('graphghan'), (r) => {
    r.setDisplay({ rulers: { show: true }, center: 'lines' });
    r.setMode('blocksSymbols');
    r.zoomToFit();
    r.setSelection({ bounds: { col: 1, row: 1, cols: 3, rows: 2 } });
    r.setProgress({ unit: 'rows', done: new Set([4]), current: 3 });
  }));
  shots.push(live('live-staggered-highlight', source('beadBrick', { grid: { cols: 6, rows: 5, cellAspect: 1, offset: 'rows' } }), (r) => {
    r.setMode('symbols');
    r.zoomToFit();
    r.setHighlight(2);
    r.setCellCursor({ col: 2, row: 1 });
  }));
  // Small drawn stitches are painted into tiles from pictures made once; they must look as drawn on the canvas.
  for (const [craft, extra] of [['crossStitch', { fabric: { count: 14, color: { r: 236, g: 228, b: 208 } } }], ['knitStranded', {}], ['weaving', {}]] as const) {
    shots.push(live(`live-virtual-small-${craft}`, { ...wide, craft, ...extra }, (r) => {
      r.setDisplay({ showGrid: false });
      r.setMode('virtual');
      r.setViewport({ zoom: 7, originX: 3, originY: 2 });
    }, 180, 150));
  }
  // Squares under a pixel: the chart as a smoothed stretch of a pixel a square, edited here and there after its first frame.
  let seed = 11;
  const noisy = source('graphghan', { grid: { cols: 500, rows: 400, cellAspect: 1 }, cells: Uint16Array.from({ length: 200_000 }, (_, i) => {
    seed = (seed * 1103515245 + 12345) >>> 0;
    return (i % 500) % 7 < 3 ? 2 : (seed >>> 16) % 5 === 0 ? (seed >>> 8) % 6 : 1;
  }) });
  shots.push(live('live-overview-edited', noisy, (r) => {
    r.setDisplay({ showGrid: false });
    r.setMode('blocks');
    r.setViewport({ zoom: 0.45, originX: 4, originY: 3 });
    r.render();
    for (const [c, row, w, h] of [[0, 0, 1, 1], [40, 30, 3, 2], [120, 200, 200, 1], [499, 399, 1, 1], [300, 100, 1, 60]]) {
      for (let y = row; y < row + h; y++) for (let x = c; x < c + w; x++) noisy.cells[y * 500 + x] = 3;
      r.invalidate({ col: c, row, cols: w, rows: h });
      r.render();
    }
  }, 260, 200));
  shots.push(live('live-rotated-coloured', source('graphghan'), (r) => {
    r.setMode('coloredSymbols');
    r.rotate(1);
    r.zoomToFit();
  }));
  // The finished look: each look at two square sizes, and once inside the chart renderer.
  const finishedLooks: [string, Partial<RenderSource>, FinishedOptions][] = [
    ['crossStitch', { fabric: { count: 14, color: { r: 236, g: 228, b: 208 } } }, { edge: { kind: 'hoop' } }],
    ['graphghan', {}, { edge: { kind: 'border', rounds: 2, colour: { r: 40, g: 40, b: 40 } } }],
    ['tapestry', { instructions: { rowStitch: 'hdc' } }, { drape: true }],
    ['tunisian', {}, {}], ['c2c', {}, {}], ['filet', {}, {}], ['grannyPixel', {}, {}],
    ['knitStranded', { grid: { cols: 6, rows: 5, cellAspect: 1.25 } }, { edge: { kind: 'fringe', length: 'short' } }],
    ['beadLoom', { grid: { cols: 6, rows: 5, cellAspect: 1.5 } }, {}], ['beadBrick', { grid: { cols: 6, rows: 5, cellAspect: 1, offset: 'rows' } }, {}],
    ['diamondPainting', {}, {}], ['weaving', {}, {}],
  ];
  for (const [craft, extra, options] of finishedLooks) {
    for (const cellPx of [7, 22]) {
      const { image } = new FinishedLookRenderer(source(craft, extra), options).export({ cellPx });
      shots.push(pixelShot(`finished-${craft}-${cellPx}`, image));
    }
  }
  shots.push(live('live-finished-virtualSymbols', source('graphghan'), (r) => {
    r.setDisplay({ finishedLook: true, showGrid: false });
    r.setMode('virtualSymbols');
    r.zoomToFit();
  }));
  return shots;
}

function pixelShot(name: string, image: { width: number; height: number; data: Uint8ClampedArray }): Shot {
  let bin = '';
  const bytes = new Uint8Array(image.data.buffer, image.data.byteOffset, image.data.byteLength);
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return { name, width: image.width, height: image.height, rgba: btoa(bin) };
}

declare global { interface Window { __renderReady?: boolean; __renderError?: string; __shots?: Shot[] } }

run().then((s) => { window.__shots = s; window.__renderReady = true; }, (e) => { window.__renderError = String(e?.stack ?? e); });
