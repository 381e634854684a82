// "A thing" in the real window over the stand-in selection models: a real
// click on a drawn shape selects it, and a real Ctrl+Z takes the click back.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const chart = await window.__quilloraModules.core();
  const palette = [{ key: 1, name: 'Ink', abbrev: 'A', rgb: { r: 30, g: 30, b: 40 }, symbolId: '', order: 0 }];
  const id = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 20, rows: 20, palette }), baseName: 'Thing' });
  const canvas = await waitFor(() => document.querySelector('#panel-' + id + ' canvas'), 10000);
  assert(canvas, 'no editor canvas in the chart view');
  const ctl = await waitFor(() => window.__quilloraEditors?.[id], 15000);
  assert(ctl, 'no editor controller for the chart');
  const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
  await waitFor(() => {
    const splash = document.querySelector('.ql-splash');
    return !splash || getComputedStyle(splash).visibility === 'hidden';
  }, 20000);

  await test('a drawn square and "A thing" chosen: the picture is prepared by the models', async () => {
    const squares = [];
    for (let row = 5; row < 10; row++) for (let col = 5; col < 10; col++) squares.push(row * 20 + col);
    doc().execute(chart.setCells(squares, 1));
    ctl.setTool('select');
    ctl.store.set({ selectShape: 'thing' });
    assert(await waitFor(() => ['ready', 'unavailable'].includes(ctl.store.get().thingStatus), 30000), 'the picture was never prepared');
    eq(ctl.store.get().thingStatus, 'ready');
  });

  const offset = await calibratePointer();
  await sleep(300);

  await test('a real click on the shape selects it; a real Ctrl+Z clears it', async () => {
    const box = ctl.renderer.clientRectForCell(7, 7);
    await realStroke(offset, box.left + box.width / 2, box.top + box.height / 2, 0, 0, 0);
    assert(await waitFor(() => doc().selection !== null, 15000), 'nothing was selected');
    const s = doc().selection;
    eq({ col: s.col, row: s.row, cols: s.cols, rows: s.rows }, { col: 5, row: 5, cols: 5, rows: 5 });
    eq(Array.from(s.mask).every((m) => m === 1), true, 'every square of the shape');
    canvas.focus();
    ask('key', 'ctrl+z');
    assert(await waitFor(() => doc().selection === null, 10000), 'Ctrl+Z left the selection');
    eq(doc().pattern.cells[7 * 20 + 7], 1, 'the drawing stays');
  });
});
