// The real-window benchmark (run by bench/scripts/real-window after
// harness.js, real-input.js and the bundled big chart): a 2000 × 2000 chart of 200 colours and five
// layers in the program's own window. Prints "QUILLORA-BENCH" lines; each
// names its anchor measured in the same run and the ratio to it.
// The chart is the benchmarks' big chart (web/bench/big-chart.ts), bundled in front of this script as __benchCharts.
const SIZE = 2000;
// `bench/scripts/real-window panzoom` puts `var __benchOnly = 'panzoom'` in front to run only the view series,
// `real-window stroke` `var __benchOnly = 'stroke'` to run only the stroke lines.
const only = typeof __benchOnly === 'string' ? __benchOnly : null;
const pattern = __benchCharts.bigChart();
const rgbOf = (key) => {
  const { r, g, b } = pattern.palette.find((e) => e.key === key).rgb;
  return [r, g, b];
};

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
function stats(values) {
  const s = [...values].sort((a, b) => a - b);
  const at = (q) => (s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN);
  return { median: at(0.5), p95: at(0.95), max: s.length ? s[s.length - 1] : NaN, n: s.length };
}
// Frame start times while `on`; answers the gaps between frames. `longest` also counts
// from the start and to the stop, so a main thread blocked the whole time still shows.
function frameClock() {
  const startedAt = performance.now();
  const times = [];
  let on = true;
  const loop = () => {
    times.push(performance.now());
    if (on) requestAnimationFrame(loop);
  };
  requestAnimationFrame(loop);
  const stop = () => {
    on = false;
    const gaps = times.slice(1).map((t, i) => t - times[i]);
    const ends = [startedAt, ...times, performance.now()];
    gaps.longest = Math.max(...ends.slice(1).map((t, i) => t - ends[i]));
    return gaps;
  };
  return stop;
}
const f1 = (v) => (Number.isFinite(v) ? v.toFixed(1) : String(v));
const f2 = (v) => (Number.isFinite(v) ? v.toFixed(2) : String(v));
function report(text) {
  console.log('QUILLORA-BENCH ' + text);
}

run(async () => {
  const core = await waitFor(() => window.__quilloraCore, 30000);
  const chart = await window.__quilloraModules.core();
  ask('mem', 'start');
  await sleep(1500);
  const docs = core.documents;
  const id = await docs.createChart({ pattern, baseName: 'Big' });
  const ctl = await waitFor(() => window.__quilloraEditors?.[id]?.renderer && window.__quilloraEditors[id], 60000);
  assert(ctl, 'no editor for the big chart');
  const canvas = document.querySelector('#panel-' + id + ' canvas');
  const doc = ctl.doc;
  const ctx = canvas.getContext('2d');
  const dpr = window.devicePixelRatio || 1;
  const box = () => canvas.getBoundingClientRect();
  const pixelAt = (x, y) => {
    const r = box();
    return ctx.getImageData(Math.round((x - r.left) * dpr), Math.round((y - r.top) * dpr), 1, 1).data;
  };
  const isColour = (px, key) => rgbOf(key).every((v, i) => Math.abs(px[i] - v) <= 6);
  ctl.store.set({ displayMode: 'blocks' });
  // The top stitch layer: opening folds squares that differ from the layers into a layer of their own on top.
  const top = chart.layerStackOf(doc.pattern).layers.filter((l) => l.kind === 'stitch').at(-1);
  doc.setActiveLayer(top.id);
  await sleep(2000);
  ask('mem', 'open');
  await sleep(1500);

  const idle = frameClock();
  await sleep(1500);
  const idleFrame = stats(idle()).median;
  report(`idle frame in the window: ${f1(idleFrame)} ms median (the anchor of the frame lines)`);

  let typedWrite = NaN, fire = null, paintedWithin = null, t0 = 0;
  if (!only || only === 'stroke') {
  // ---- stroke: real button-held moves at 16 px a square ----
  // Real input goes to the window only once the splash has left it.
  const splashGone = () => {
    const splash = document.querySelector('.ql-splash');
    return !splash || getComputedStyle(splash).visibility === 'hidden';
  };
  assert(await waitFor(splashGone, 30000), 'the splash still covers the window');
  const offset = await calibratePointer();
  // Zoomed as a user zooms: a view set on the renderer alone is fitted again at the next canvas resize
  // (a panel or bar changing size), which moved the chart under the pointer in the middle of the stroke.
  ctl.zoomAt(16 / ctl.renderer.getViewport().zoom, box().width / 2, box().height / 2);
  ctl.setTool('draw');
  ctl.selectColor(1);
  await sleep(1000);
  const events = [];
  const onMove = (e) => {
    if (e.buttons !== 1) return;
    const c = ctl.renderer.cellAtClientPoint(e.clientX, e.clientY);
    if (!c) return;
    const rect = ctl.renderer.clientRectForCell(c.col, c.row);
    // The event's own time where it is on the page clock; else (a stamp of another clock, read as later than now) the time it was handled.
    const now = performance.now();
    const stamp = e.timeStamp > 1e12 ? e.timeStamp - performance.timeOrigin : e.timeStamp;
    events.push({ at: stamp <= now && stamp > now - 5000 ? stamp : now, x: rect.left + rect.width / 2, y: rect.top + rect.height / 2, paintedAt: null });
  };
  let watching = true;
  // The canvas is read once the frame's callbacks have all run: read inside this frame's callback, before
  // the renderer's own (asked for later, at the event), a square painted in this frame counted a frame late.
  const look = () => {
    const t = performance.now();
    for (const ev of events) if (ev.paintedAt === null && isColour(pixelAt(ev.x, ev.y), 1)) ev.paintedAt = t;
  };
  const watch = () => {
    setTimeout(look, 0);
    if (watching) requestAnimationFrame(watch);
  };
  window.addEventListener('pointermove', onMove, true);
  requestAnimationFrame(watch);
  const r = box();
  const strokeFrames = frameClock();
  const entriesBefore = doc.history.position;
  await realStroke(offset, r.left + r.width * 0.2, r.top + r.height * 0.3, 7, 3, 90, 0.016);
  const gaps = strokeFrames();
  await sleep(500);
  watching = false;
  window.removeEventListener('pointermove', onMove, true);
  const stroke = stats(gaps);
  const zoomAfter = ctl.renderer.getViewport().zoom;
  const viewKept = Math.abs(zoomAfter - 16) < 0.01 ? '' : ` (the view left 16 px a square during the stroke: ${f2(zoomAfter)})`;
  const painted = events.filter((e) => e.paintedAt !== null);
  const latency = stats(painted.map((e) => Math.max(0, e.paintedAt - e.at)));
  report(`stroke on 2000 × 2000 (5 layers, 16 px a square, ${events.length} real moves): frames ${f1(stroke.median)} ms median, ${f1(stroke.p95)} ms p95 over ${stroke.n}; ratio ${f2(stroke.median / idleFrame)}× / ${f2(stroke.p95 / idleFrame)}× the idle frame`);
  report(`stroke event to painted square: ${f1(latency.median)} ms median, ${f1(latency.p95)} ms p95 (${painted.length}/${events.length} squares seen painted); ratio ${f2(latency.median / idleFrame)}× the idle frame; history steps ${doc.history.position - entriesBefore}${viewKept}`);

  if (only === 'stroke') return;

  // ---- fill of 1,000,000 squares and its undo, pointer release to painted ----
  ctl.renderer.zoomToFit();
  const block = [];
  for (let y = 500; y < 1500; y++) for (let x = 500; x < 1500; x++) block.push(y * SIZE + x);
  doc.execute(chart.setCells(block, 2));
  doc.endMergeGroup?.();
  await sleep(1500);
  // The anchor, written again and again until 200 ms have passed: one write takes well under the page clock's
  // step (a whole millisecond in this web view), which read a single write as 0 ms.
  const anchorCells = new Uint16Array(SIZE * SIZE);
  anchorCells.fill(1);
  t0 = performance.now();
  let writes = 0;
  while (performance.now() - t0 < 200) {
    const key = 3 + (writes++ % 2);
    for (let y = 500; y < 1500; y++) anchorCells.fill(key, y * SIZE + 500, y * SIZE + 1500);
  }
  typedWrite = (performance.now() - t0) / writes;
  const centre = ctl.renderer.clientRectForCell(1000, 1000);
  const cx = centre.left + centre.width / 2, cy = centre.top + centre.height / 2;
  ctl.setTool('fill');
  ctl.selectColor(3);
  await sleep(500);
  fire = (type) => canvas.dispatchEvent(new PointerEvent(type, {
    pointerId: 7, pointerType: 'mouse', isPrimary: true, button: 0, buttons: type === 'pointerup' ? 0 : 1,
    clientX: cx, clientY: cy, bubbles: true, cancelable: true,
  }));
  paintedWithin = async (key, from) => {
    for (let i = 0; i < 3000; i++) {
      await nextFrame();
      if (isColour(pixelAt(cx, cy), key)) return performance.now() - from;
    }
    return NaN;
  };
  fire('pointerdown');
  let gapsOf = frameClock();
  t0 = performance.now();
  fire('pointerup');
  const fillMs = await paintedWithin(3, t0);
  const fillGap = gapsOf().longest;
  report(`fill of 1,000,000 squares on the active (top) layer, release to painted: ${f1(fillMs)} ms (anchor: typed-array write of the same squares ${f2(typedWrite)} ms, mean of ${writes}, ratio ${f2(fillMs / typedWrite)}×); longest frame ${f1(fillGap)} ms`);
  await sleep(1000);
  gapsOf = frameClock();
  t0 = performance.now();
  ctl.undo();
  const undoMs = await paintedWithin(2, t0);
  const undoGap = gapsOf().longest;
  report(`undo of that fill, to painted: ${f1(undoMs)} ms (ratio ${f2(undoMs / typedWrite)}× the typed-array write); longest frame ${f1(undoGap)} ms`);
  await sleep(1000);
  ask('mem', 'fill');
  await sleep(1500);

  }

  // ---- pan and zoom in every mode at 4 and 20 px a square ----
  // Three series, each 1.5 s of continuous input through the canvas's own wheel handler, one event a frame:
  // a pan (a two-finger scroll), a zoom (a pinch, in and out around the target size) and both at once.
  const allModes = ['symbols', 'blocks', 'blocksSymbols', 'virtual', 'virtualSymbols', 'coloredSymbols'];
  const modes = typeof __benchModes !== 'undefined' ? allModes.filter((m) => __benchModes.includes(m)) : allModes;
  // The canvas is looked up for every event: a view mode's change may mount the editor's canvas anew.
  const wheel = (x, y, dx, dy, ctrlKey) => document.querySelector('#panel-' + id + ' canvas').dispatchEvent(new WheelEvent('wheel', {
    clientX: x, clientY: y, deltaX: dx, deltaY: dy, deltaMode: 0, ctrlKey, shiftKey: !ctrlKey, bubbles: true, cancelable: true,
  }));
  const series = {
    pan: (i, x, y) => { const phase = Math.floor(i / 20) % 4; wheel(x, y, phase < 2 ? 9 : -9, phase % 2 ? 5 : -5, false); },
    zoom: (i, x, y) => wheel(x, y, 0, i % 40 < 20 ? -2 : 2, true),
    'pan and zoom': (i, x, y) => { series.pan(i, x, y); series.zoom(i, x, y); },
  };
  // Each series starts from a settled view: the first paint of a mode (the finished look's tiles above all)
  // is not part of a continuous pan or zoom. Waits for a frame with nothing left to paint, at most 8 s.
  const quiet = async () => {
    await sleep(400);
    let last = null;
    const renderer = ctl.renderer, paint = renderer.render;
    renderer.render = function (now) { last = paint.call(this, now); return last; };
    renderer.requestRender();
    const until = performance.now() + 8000;
    while (performance.now() < until && (!last || last.tilesPending > 0 || last.level === 'scaled')) await sleep(50);
    delete renderer.render;
    await sleep(300);
  };
  for (const mode of modes) {
    for (const zoom of [4, 20]) {
      for (const [name, step] of Object.entries(series)) {
        ctl.store.set({ displayMode: mode });
        ctl.renderer.setZoom(zoom);
        await quiet();
        const r = document.querySelector('#panel-' + id + ' canvas').getBoundingClientRect();
        const x = r.left + r.width / 2, y = r.top + r.height / 2;
        // The renderer's own share of each frame and the input handler's, to tell painting from the rest.
        const drawn = [], handled = [];
        const renderer = ctl.renderer, paint = renderer.render;
        renderer.render = function (now) { const t = performance.now(); const out = paint.call(this, now); drawn.push(performance.now() - t); return out; };
        const stop = frameClock();
        const until = performance.now() + 1500;
        let i = 0;
        while (performance.now() < until) {
          await nextFrame();
          const t = performance.now();
          step(i++, x, y);
          handled.push(performance.now() - t);
        }
        const s = stats(stop());
        delete renderer.render;
        report(`${name}, ${mode} at ${zoom} px a square: ${f1(s.median)} ms median, ${f1(s.p95)} ms p95 over ${s.n} frames (${drawn.length} painted); ratio ${f2(s.median / idleFrame)}× / ${f2(s.p95 / idleFrame)}× the idle frame (the renderer ${f1(stats(drawn).median)} ms median, ${f1(stats(drawn).p95)} ms p95 of it; input handling ${f1(stats(handled).median)} ms median)`);
      }
    }
  }
  if (only) return;

  // ---- whole-chart operations ----
  ctl.store.set({ displayMode: 'blocks' });
  ctl.renderer.zoomToFit();
  await sleep(800);
  // `count` arrow-key moves a square right and back, each timed to the second frame after it (painted);
  // answers the times and the longest frame gap while they ran.
  const timeMoves = async (count) => {
    const moves = [];
    const stop = frameClock();
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      ctl.arrowKey(i % 2 === 0 ? 1 : -1, 0, false);
      await nextFrame();
      await nextFrame();
      moves.push(performance.now() - start);
    }
    return { moves, longest: stop().longest };
  };
  const whole = async (name, work) => {
    const stop = frameClock();
    const start = performance.now();
    await work();
    await nextFrame();
    await nextFrame();
    const ms = performance.now() - start;
    const gap = stop().longest;
    // The work that follows a change once it is painted (the time-lapse recorder's comparison) shows as
    // the longest frame of the next 0.6 s.
    const stopAfter = frameClock();
    await sleep(600);
    const after = stopAfter().longest;
    report(`${name} on 2000 × 2000: ${f1(ms)} ms, longest frame ${f1(gap)} ms, then ${f1(after)} ms in the 0.6 s after (ratio ${f2(ms / idleFrame)}× the idle frame)`);
  };
  await whole('select all', () => core.registry.execute('edit.selectAll'));
  await whole('copy', () => core.registry.execute('edit.copy'));
  await whole('paste', () => core.registry.execute('edit.paste'));
  // The pasted piece floats over the whole chart: each arrow moves it a square, timed to the next painted frame.
  {
    const { moves, longest } = await timeMoves(20);
    const s = stats(moves);
    report(`move of the floating 2000 × 2000 piece a square, to painted: ${f1(s.median)} ms median, ${f1(s.p95)} ms p95 over ${s.n} moves; longest frame ${f1(longest)} ms (ratio ${f2(s.median / idleFrame)}× the idle frame)`);
  }
  // Placing writes the piece into its own new layer, once; undo takes that step back.
  await whole('placing the pasted piece', () => ctl.placeFloat());
  await whole('undo of the paste', () => core.registry.execute('edit.undo'));
  ctl.escape();
  // A selection of the whole chart lifted with the select tool and moved by arrows: the first move takes the squares
  // from their place (a write of the whole layer), each later one only draws them elsewhere; placing writes the move.
  await whole('select all again', () => core.registry.execute('edit.selectAll'));
  ctl.setTool('select');
  await sleep(300);
  {
    const { moves, longest } = await timeMoves(21);
    const s = stats(moves.slice(1));
    report(`move of a lifted selection of the whole 2000 × 2000 chart a square, to painted: ${f1(s.median)} ms median, ${f1(s.p95)} ms p95 over ${s.n} moves after the first (the first, which lifts it: ${f1(moves[0])} ms); longest frame ${f1(longest)} ms (ratio ${f2(s.median / idleFrame)}× the idle frame)`);
  }
  await whole('placing the moved selection', () => ctl.placeFloat());
  await whole('undo of the move', () => core.registry.execute('edit.undo'));
  ctl.escape();
  const all = new Uint32Array(SIZE * SIZE).map((_, i) => i);
  doc.execute(chart.setCells(all, 2));
  doc.endMergeGroup?.();
  await sleep(1500);
  ctl.setTool('fill');
  ctl.selectColor(4);
  await sleep(300);
  fire('pointerdown');
  const stopAll = frameClock();
  t0 = performance.now();
  fire('pointerup');
  const fillAll = await paintedWithin(4, t0);
  report(`fill of 4,000,000 squares, release to painted: ${f1(fillAll)} ms, longest frame ${f1(stopAll().longest)} ms (typed-array write of 1,000,000 squares ${f2(typedWrite)} ms)`);
});
