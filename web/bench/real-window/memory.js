// The whole program's memory in its real window (run by bench/scripts/real-window
// after harness.js and real-input.js, with __chartPath naming the benchmarks' big
// chart written as a file): readings of every process's proportional set size on
// the start screen, with a small chart open (the editor's code loaded), with the
// 2000 × 2000 chart of five layers opened from its
// file, after a 1,000,000-square block drawn, after the bucket over it and its
// undo (the recovery copy held back until then), and once the recovery copy
// of the changed chart is written. The page
// cannot ask WebKit for a collection (allocating to provoke one grows the
// process itself), so each reading is the lowest of three taken after the page
// has been quiet for a while. Also prints what the page itself knows it keeps:
// the layers' and flattened squares, the renderer's tiles and overview. With
// __parts (`real-window memory-parts`) it reads instead, before the big chart, a
// blank chart's tab and a small chart in the big chart's colours, and stops
// once the big chart is open.
const SIZE = 2000;
const MB = 1048576;

function report(text) {
  console.log('QUILLORA-BENCH ' + text);
}

async function reading(tag) {
  // The engine collects on its own timers once the page goes quiet, and the
  // allocator gives freed pages back a little later: wait, then read a few
  // times; the script keeps the lowest.
  await sleep(8000);
  for (let i = 0; i < 3; i++) {
    ask('mem', tag);
    await sleep(2000);
  }
}

run(async () => {
  const core = await waitFor(() => window.__quilloraCore, 30000);
  const chart = await window.__quilloraModules.core();
  await reading('start');
  const docs = core.documents;
  // A small blank chart first, so that the editor's code is loaded and the big chart's reading counts the chart alone.
  const small = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 10, rows: 10, palette: [] }), baseName: 'Small' });
  await waitFor(() => window.__quilloraEditors?.[small]?.renderer, 60000);
  await reading('editor');
  if (__parts) {
    // What the big chart's reading holds beside its squares, each read on its own: a chart tab of
    // its own (a blank 10 × 10 chart), then a 10 × 10 chart in the big chart's 200 colours (its
    // palette, swatches and colour lists), shown as the big chart will be (blocks, fitted).
    const blank = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 10, rows: 10, palette: [] }), baseName: 'Blank' });
    await waitFor(() => window.__quilloraEditors?.[blank]?.renderer, 60000);
    await reading('tab');
    const coloured = chart.createPattern({ craft: 'graphghan', cols: 10, rows: 10, palette: __palette });
    for (let i = 0; i < coloured.cells.length; i++) coloured.cells[i] = __palette[i % __palette.length].key;
    const twin = await docs.createChart({ pattern: coloured, baseName: 'Colours' });
    const twinCtl = await waitFor(() => window.__quilloraEditors?.[twin]?.renderer && window.__quilloraEditors[twin], 60000);
    twinCtl.store.set({ displayMode: 'blocks' });
    twinCtl.renderer.zoomToFit();
    await reading('colours');
  }
  const id = await docs.openPath(__chartPath);
  assert(id, 'the big chart did not open');
  const ctl = await waitFor(() => window.__quilloraEditors?.[id]?.renderer && window.__quilloraEditors[id], 60000);
  assert(ctl, 'no editor for the big chart');
  const doc = ctl.doc;
  ctl.store.set({ displayMode: 'blocks' });
  ctl.renderer.zoomToFit();
  const stack = chart.layerStackOf(doc.pattern);
  doc.setActiveLayer(stack.layers.filter((l) => l.kind === 'stitch').at(-1).id);
  await sleep(2000);
  await reading('open');
  if (__parts) return;
  const canvases = [...document.querySelectorAll('canvas')].reduce((n, c) => n + c.width * c.height * 4, 0);
  const runtime = docs.runtimes?.get(id);
  const recorderBase = [...(runtime?.recorders?.values() ?? [])].reduce((n, rec) => n + (rec.base?.cells?.byteLength ?? 0), 0);
  report(`memory beside the chart: canvases in the page ${(canvases / MB).toFixed(1)} MB, the time-lapse recorder's base ${(recorderBase / MB).toFixed(1)} MB, the file's bytes kept ${((runtime?.openedBytes?.byteLength ?? 0) / MB).toFixed(1)} MB`);
  // The recovery copy an edit brings is read on its own: held back until the edit, fill and undo are read.
  docs.writeRecovery = async () => true;

  // A 1,000,000-square block of one colour on the top layer, then the bucket on it and its undo.
  const runs = new Uint32Array(2000);
  for (let y = 0; y < 1000; y++) {
    runs[2 * y] = (500 + y) * SIZE + 500;
    runs[2 * y + 1] = (500 + y) * SIZE + 1500;
  }
  doc.execute(chart.setCellRuns(runs, 2));
  doc.endMergeGroup?.();
  await sleep(1000);
  await reading('edit');
  ctl.setTool('fill');
  ctl.selectColor(3);
  if (!ctl.fillAt(1000, 1000, false)) throw new Error('the fill changed nothing');
  await sleep(1000);
  ctl.undo();
  await sleep(1000);
  await reading('fill');
  delete docs.writeRecovery;
  await docs.writeRecovery(id);
  await reading('recovery');

  const layers = chart.layerStackOf(doc.pattern).layers;
  const layerBytes = layers.reduce((n, l) => n + (l.kind === 'stitch' ? l.cells.byteLength : 0), 0);
  const r = ctl.renderer;
  const tileBytes = (r.tiles?.pixels ?? NaN) * 4;
  // The picture of a pixel a square (zoomed in to one to four pixels a square) and the one at the size shown (under a pixel a square).
  const overviewBytes = (r.overview?.bytes ?? 0) + (r.shownOverview?.bytes ?? 0);
  report(`memory the page keeps for the open chart: ${layers.length} layers ${(layerBytes / MB).toFixed(1)} MB, flattened squares ${(doc.pattern.cells.byteLength / MB).toFixed(1)} MB, tiles ${(tileBytes / MB).toFixed(1)} MB, overview ${(overviewBytes / MB).toFixed(1)} MB`);
  // Naming the rest: the same chart zoomed in (tiles in view), then without the renderer's
  // overview, then in a background tab, then closed, each read like the others.
  const r0 = ctl.renderer;
  report(`memory the renderer counts at fit zoom: ${(r0.memoryBytes() / MB).toFixed(1)} MB (overview ${(((r0.overview?.bytes ?? 0) + (r0.shownOverview?.bytes ?? 0)) / MB).toFixed(1)} MB)`);
  r0.setZoom(20);
  await sleep(2000);
  await reading('zoomed');
  report(`memory the renderer counts at 20 px a square: ${(r0.memoryBytes() / MB).toFixed(1)} MB (tiles ${(((r0.tiles?.pixels ?? 0) * 4) / MB).toFixed(1)} MB, overview ${((r0.overview?.bytes ?? 0) / MB).toFixed(1)} MB)`);
  r0.overview?.release();
  r0.overview = null;
  await sleep(1000);
  await reading('zoomed-no-overview');
  docs.activate(small);
  await sleep(2000);
  await reading('background');
  docs.ui.confirmSaveChanges = async () => 'discard';
  await docs.closeTab(id);
  await sleep(2000);
  await reading('closed');

});
