import { bench, describe } from 'vitest';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { ChartDocument, createPattern } from '../src/core';
import { EditorController } from '../src/editor';
import { createLookup, mergeTables, shellStrings } from '../src/strings';
import { editorStrings } from '../src/strings/en-editor';
import { type GreyImage, type Picture, type Quad, findGridBox, findGridLines, findPage, mapQuad, readChartPicture } from '../src/chart-reader';
import { generateChartPicture } from '../tests/chart-pictures/generate';
import { gridFrameOf, pageImageOf } from '../tests/chart-pictures/read-grid';

// Finding the page, the grid box and the grid lines of two large generated
// charts, and reading each whole (a colour photo and a flat symbol page):
// milliseconds and peak memory per step, the whole read's milliseconds per
// stage, and each time as a share of the editor's anchor, one fill of a
// 4,000,000-square region. The vitest benches below time the same steps in
// this process.

/** The anchor, measured here as the editor's benchmark does it: one fill of an empty 2000 × 2000 chart. */
function anchorMs(): number {
  const t = createLookup(mergeTables(editorStrings, shellStrings));
  const palette = [1, 2].map((key, order) => ({ key, name: `c${key}`, abbrev: '', rgb: { r: key * 60, g: 0, b: 0 }, symbolId: '', order }));
  const doc = new ChartDocument(createPattern({ craft: 'graphghan', cols: 2000, rows: 2000, palette }));
  const ctl = new EditorController(doc, {
    doc, docId: 'bench', readOnly: false, uiMode: 'advanced', settings: { fingerInput: 'auto', wheel: 'scroll' }, t, active: false,
    showToast: () => {},
  }, { requestFrame: () => {} });
  ctl.connect();
  ctl.selectColor(2);
  const t0 = performance.now();
  ctl.fillAt(1000, 1000, false);
  return performance.now() - t0;
}

interface Inputs { name: string; flat: boolean; picture: Picture; page: GreyImage; gridQuad: Quad; frame: { image: GreyImage; w: number; S: number; C: number } }

/** The page image and grid frame the steps work on, made as the reader makes them. */
function inputs(name: string, picture: Picture, pageQuad: Quad, flat: boolean): Inputs {
  const { image: page, G } = pageImageOf(picture, pageQuad)!;
  const gridQuad = mapQuad(G, findGridBox(page)!.quad);
  const { image, w, S, C } = gridFrameOf(picture, gridQuad)!;
  return { name, flat, picture, page, gridQuad, frame: { image, w, S, C } };
}

const photo = generateChartPicture({
  seed: 3600, cols: 120, rows: 160, cellPx: 14, thinInk: 205,
  photo: { width: 3600, height: 2700, turn: -4, perspective: 0.05, bow: 4, sheetShare: 0.6 },
});
const flat = generateChartPicture({
  seed: 2400, cols: 120, rows: 160, cellPx: 17, thinInk: 205, fill: 'symbol', key: 'symbol-right', offCentreShare: 0, page: { width: 2400, height: 3200 },
});
const cases = [
  inputs('3600 × 2700 photo of a 120 × 160 colour chart', photo.picture, findPage(photo.picture).quad, false),
  inputs('2400 × 3200 flat page of a 120 × 160 symbol chart', flat.picture, [[0, 0], [2400, 0], [2400, 3200], [0, 3200]], true),
];
const steps = (c: Inputs): [string, () => unknown][] => [
  ['findPage', () => findPage(c.picture)],
  ['findGridBox', () => findGridBox(c.page)],
  ['findGridLines', () => findGridLines(c.frame.image, c.frame.w, c.frame.S, c.frame.C)],
  ['readChartPicture', () => readChartPicture(c.picture.data, c.picture.width, c.picture.height, c.flat ? { source: 'flat' } : {})],
];

/**
 * Each step once in a node process of its own (the reader bundled by Vite,
 * the inputs written to files), so that the growth of that process's peak
 * memory is the step's own and not the picture making's.
 */
async function measureInChildren(anchor: number): Promise<void> {
  const work = mkdtempSync(join(tmpdir(), 'chart-reader-bench-'));
  try {
    const here = fileURLToPath(new URL('.', import.meta.url));
    await build({
      root: join(here, '..'), configFile: false, logLevel: 'warn',
      build: {
        outDir: join(work, 'bundle'), emptyOutDir: true, minify: false, target: 'es2022', copyPublicDir: false,
        lib: { entry: join(here, 'chart-reader-steps.ts'), formats: ['es'], fileName: () => 'steps.js' },
      },
    });
    for (const [k, c] of cases.entries()) {
      const dir = join(work, `case-${k}`);
      mkdirSync(dir);
      writeFileSync(join(dir, 'picture.rgba'), c.picture.data);
      writeFileSync(join(dir, 'page.f32'), c.page.v);
      writeFileSync(join(dir, 'frame.f32'), c.frame.image.v);
      writeFileSync(join(dir, 'meta.json'), JSON.stringify({
        width: c.picture.width, height: c.picture.height, flat: c.flat, page: { width: c.page.width, height: c.page.height },
        frame: { width: c.frame.image.width, height: c.frame.image.height, w: c.frame.w, S: c.frame.S, C: c.frame.C },
      }));
      for (const [name] of steps(c)) {
        const child = spawnSync(process.execPath, ['--expose-gc', join(here, 'chart-reader-step.mjs'), join(work, 'bundle', 'steps.js'), dir, name], { encoding: 'utf8' });
        if (child.status !== 0) { console.log(`[bench] ${name} of a ${c.name}: failed: ${child.stderr.slice(0, 400)}`); continue; }
        const { ms, peakKiB, cols, rows, timings } = JSON.parse(child.stdout.trim().split('\n').pop()!);
        const counts = cols !== undefined ? ` (${cols} × ${rows} cells)` : '';
        const stages = timings ? `; ${Object.entries(timings as Record<string, number>).map(([k, v]) => `${k} ${v.toFixed(0)} ms`).join(', ')}` : '';
        console.log(`[bench] ${name} of a ${c.name}: ${ms.toFixed(0)} ms, peak memory +${Math.round(peakKiB / 1024)} MiB, ` +
          `${(ms / anchor).toFixed(2)} × the anchor${counts}${stages}`);
      }
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

{
  const anchor = anchorMs();
  console.log(`[bench] anchor, fill of a 4,000,000-square region: ${anchor.toFixed(0)} ms`);
  await measureInChildren(anchor);
}

for (const c of cases) {
  describe(`chart reader on a ${c.name}`, () => {
    for (const [name, run] of steps(c)) bench(name, () => void run(), { iterations: name === 'readChartPicture' ? 1 : 3 });
  });
}
