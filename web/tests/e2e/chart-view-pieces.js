// In the real window: a selection made with the mouse is copied with Ctrl+C,
// pasted with Ctrl+V as a piece on a layer of its own, dragged, and placed
// with Enter; Ctrl+Z takes the paste back as one step.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const chart = await window.__quilloraModules.core();

  await test('select, Ctrl+C, Ctrl+V, drag the piece, Enter places it; Ctrl+Z undoes the paste as one step', async () => {
    const palette = [
      { key: 1, name: 'Cream', abbrev: 'A', rgb: { r: 250, g: 245, b: 230 }, symbolId: '', order: 0 },
      { key: 2, name: 'Plum', abbrev: 'B', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 1 },
    ];
    const pattern = chart.createPattern({ craft: 'graphghan', cols: 20, rows: 20, palette });
    pattern.cells.fill(2);
    const { id, canvas } = await openChart(pattern, 'Pieces');
    await sleep(1000);
    const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
    const { drag, key, skipSplash } = canvasInput(canvas);
    await skipSplash();
    canvas.focus();
    key('s');
    const r = canvas.getBoundingClientRect();
    const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
    await drag(cx - 40, cy - 40, cx, cy);
    const sel = doc().selection;
    assert(sel && sel.cols > 1 && sel.rows > 1, 'the drag selected nothing');
    key('c', { ctrlKey: true });
    key('v', { ctrlKey: true });
    await sleep(100);
    const layersOf = () => chart.layerStackOf(doc().pattern)?.layers ?? [];
    eq(layersOf().map((l) => l.name), ['Background', 'Pasted 1'], 'the paste is a piece on a layer of its own');
    const before = doc().history.position;
    // The piece floats over the chart until placed, its layer still empty: where it is comes from the editor.
    const pastedLayer = () => layersOf().find((l) => l.name === 'Pasted 1');
    const spotOf = () => ({ ...window.__quilloraEditors[id].float.position });
    const from = spotOf();
    await drag(cx + 2, cy + 2, cx + 62, cy + 62);
    const to = spotOf();
    assert(to.col > from.col && to.row > from.row, `the piece did not move (${JSON.stringify(from)} → ${JSON.stringify(to)})`);
    eq(pastedLayer().cells.some((v) => v !== 0), false, 'nothing is written while the piece floats');
    key('Enter');
    await sleep(100);
    eq(doc().history.position, before + 1, 'placing made one step');
    const first = pastedLayer().cells.findIndex((v) => v !== 0);
    eq({ col: first % 20, row: Math.floor(first / 20) }, { col: Math.max(0, to.col), row: Math.max(0, to.row) }, 'placed where it floated');
    eq(doc().history.entries[before].label, 'Pasted on a new layer, Pasted 1');
    key('z', { ctrlKey: true });
    await sleep(100);
    eq(doc().history.position, before, 'Ctrl+Z took one step back');
    eq(layersOf().length <= 1, true, 'the pasted layer is gone');
  });
});
