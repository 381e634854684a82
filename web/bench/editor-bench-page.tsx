// Input-to-paint latency of a freehand stroke in the chart editor on a
// 2000 × 2000 chart: one pointer move per animation frame, timed from the
// event to the end of the first render that shows its squares.
import { createRoot } from 'react-dom/client';
import { ChartDocument, createPattern } from '../src/core';
import { ChartEditor, type EditorController } from '../src/editor';
import type { ChartRenderer } from '../src/render';
import { createLookup, mergeTables, shellStrings } from '../src/strings';
import { editorStrings } from '../src/strings/en-editor';
import { pieceOf } from '../src/editor/tools/floats';
import { pasteArea } from '../src/editor/tools/pieces';

declare global { interface Window { __renderReady?: boolean; __renderError?: string; __bench?: unknown } }

const palette = Array.from({ length: 12 }, (_, i) => ({
  key: i + 1, name: `c${i + 1}`, abbrev: '', rgb: { r: (i * 53) % 256, g: (i * 97) % 256, b: (i * 31) % 256 }, symbolId: '', order: i,
}));
const pattern = createPattern({ craft: 'graphghan', cols: 2000, rows: 2000, palette });
for (let i = 0; i < pattern.cells.length; i++) pattern.cells[i] = ((i % 2000 >> 4) + (Math.floor(i / 2000) >> 4)) % 12 + 1;
const doc = new ChartDocument(pattern);
const t = createLookup(mergeTables(editorStrings, shellStrings));
const frame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));

function mounted(): Promise<EditorController> {
  return new Promise((resolve) => {
    createRoot(document.getElementById('root')!).render(
      <ChartEditor doc={doc} docId="bench" readOnly={false} uiMode="advanced" settings={{ fingerInput: 'draw', wheel: 'scroll' }} t={t} active={false}
        showToast={() => {}} onController={(c) => { if (c) resolve(c); }} />,
    );
  });
}

async function stroke(ctl: EditorController, canvas: HTMLCanvasElement, renderEnds: { at: number; revision: number }[]) {
  // The stroke crosses the part of the chart that is on the canvas.
  const view = canvas.getBoundingClientRect();
  const a = ctl.renderer!.clientRectForCell(0, 0), z = ctl.renderer!.clientRectForCell(1999, 1999);
  const left = Math.max(view.left, a.left), right = Math.min(view.right, z.left + z.width);
  const top = Math.max(view.top, a.top), bottom = Math.min(view.bottom, z.top + z.height);
  const box = { left, top, width: right - left, height: bottom - top };
  const samples = 150;
  const latencies: number[] = [];
  const frameGaps: number[] = [];
  const fire = (type: string, x: number, y: number, buttons: number) =>
    canvas.dispatchEvent(new PointerEvent(type, { pointerId: 7, pointerType: 'mouse', clientX: x, clientY: y, button: type === 'pointermove' ? -1 : 0, buttons, bubbles: true }));
  const point = (k: number) => ({ x: box.left + 40 + ((box.width - 80) * k) / samples, y: box.top + box.height / 2 + Math.sin(k / 6) * box.height * 0.3 });
  ctl.selectColor(((ctl.store.get().currentKey % 12) + 1));
  const start = point(0);
  fire('pointerdown', start.x, start.y, 1);
  let last = await frame();
  const pending: { at: number; revision: number }[] = [];
  for (let k = 1; k <= samples; k++) {
    const p = point(k);
    pending.push({ at: performance.now(), revision: doc.revision });
    fire('pointermove', p.x, p.y, 1);
    const now = await frame();
    frameGaps.push(now - last);
    last = now;
    // A sample is painted by the first render after its squares reached the chart.
    for (let i = pending.length - 1; i >= 0; i--) {
      const s = pending[i]!;
      const shown = renderEnds.find((r) => r.revision > s.revision && r.at >= s.at);
      if (shown) {
        latencies.push(shown.at - s.at);
        pending.splice(i, 1);
      }
    }
  }
  for (let n = 0; n < 3 && pending.length; n++) {
    await frame();
    for (let i = pending.length - 1; i >= 0; i--) {
      const s = pending[i]!;
      const shown = renderEnds.find((r) => r.revision > s.revision && r.at >= s.at);
      if (shown) { latencies.push(shown.at - s.at); pending.splice(i, 1); }
    }
  }
  const endAt = point(samples);
  fire('pointerup', endAt.x, endAt.y, 0);
  latencies.sort((a, b) => a - b);
  const gaps = [...frameGaps].sort((a, b) => a - b);
  const typical = gaps[Math.floor(gaps.length / 2)] ?? 16.7;
  return {
    samples,
    measured: latencies.length,
    medianMs: latencies[Math.floor(latencies.length / 2)] ?? NaN,
    p95Ms: latencies[Math.min(latencies.length - 1, Math.floor(latencies.length * 0.95))] ?? NaN,
    framesDropped: frameGaps.reduce((n, g) => n + Math.max(0, Math.round(g / typical) - 1), 0),
    frameMs: typical,
  };
}

/**
 * A 2000 × 2000 piece floating over the whole chart, moved a square each
 * frame: from the move to the end of the render that shows it.
 */
async function pieceMoves(ctl: EditorController, renderEnds: { at: number; revision: number }[]) {
  const moves = 40;
  const times: number[] = [];
  const piece = pieceOf(ctl)!;
  for (let k = 0; k < moves; k++) {
    const at = performance.now();
    const seen = renderEnds.length;
    piece.nudge(k % 2 === 0 ? 1 : -1, 0);
    while (renderEnds.length === seen) await frame();
    times.push(renderEnds[seen]!.at - at);
  }
  times.sort((a, b) => a - b);
  return { moves, medianMs: times[Math.floor(moves / 2)]!, p95Ms: times[Math.min(moves - 1, Math.floor(moves * 0.95))]! };
}

async function run() {
  const ctl = await mounted();
  const canvas = document.querySelector('canvas')!;
  await frame();
  await frame();
  const renderer = ctl.renderer as unknown as ChartRenderer;
  const renderEnds: { at: number; revision: number }[] = [];
  const render = renderer.render.bind(renderer);
  renderer.render = (now?: number) => {
    const stats = render(now);
    renderEnds.push({ at: performance.now(), revision: doc.revision });
    return stats;
  };
  ctl.zoomFit();
  for (let i = 0; i < 10; i++) await frame();
  const fitPx = ctl.zoomPercent() * 0.16;
  const atFit = await stroke(ctl, canvas, renderEnds);
  ctl.setZoomPercent(100);
  for (let i = 0; i < 30; i++) await frame();
  const at16 = await stroke(ctl, canvas, renderEnds);
  const entries = doc.history.entries.length;
  ctl.clipboard.set({ cols: 2000, rows: 2000, cells: doc.pattern.cells.map((v) => (v % 12) + 1), palette });
  const pasteStart = performance.now();
  pasteArea(ctl, { col: 0, row: 0 });
  await frame();
  const pasteMs = performance.now() - pasteStart;
  const piece16 = await pieceMoves(ctl, renderEnds);
  ctl.zoomFit();
  for (let i = 0; i < 10; i++) await frame();
  const pieceFit = await pieceMoves(ctl, renderEnds);
  const placeStart = performance.now();
  ctl.placeFloat();
  await frame();
  await frame();
  const placeMs = performance.now() - placeStart;
  return { fitPx, atFit, at16, entries, piece: { pasteMs, placeMs, at16: piece16, atFit: pieceFit } };
}

run().then((b) => { window.__bench = b; window.__renderReady = true; }, (e) => { window.__renderError = String(e?.stack ?? e); });
