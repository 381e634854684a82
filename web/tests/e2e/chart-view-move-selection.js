// In the real window: the whole chart selected, dragged with the mouse as a
// lifted selection, dragged again and placed with Enter. The squares leave
// their place once, at the first move; later moves write nothing into the
// chart (the lifted squares are drawn over it); Enter writes the move as one
// step where the selection floated, and Ctrl+Z takes it back.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const chart = await window.__quilloraModules.core();

  await test('a lifted selection floats while dragged and is written once, when placed; Ctrl+Z takes the move back', async () => {
    const palette = [
      { key: 1, name: 'Cream', abbrev: 'A', rgb: { r: 250, g: 245, b: 230 }, symbolId: '', order: 0 },
      { key: 2, name: 'Plum', abbrev: 'B', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 1 },
    ];
    const pattern = chart.createPattern({ craft: 'crossStitch', cols: 20, rows: 20, palette });
    // A 4 × 4 motif of Plum at column 8, row 8, the rest empty.
    for (let r = 8; r < 12; r++) for (let c = 8; c < 12; c++) pattern.cells[r * 20 + c] = 2;
    const { id, canvas } = await openChart(pattern, 'Lifted');
    await sleep(1000);
    const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
    const editor = () => window.__quilloraEditors[id];
    const { drag, key, skipSplash } = canvasInput(canvas);
    await skipSplash();
    canvas.focus();
    key('s');
    doc().setSelection({ col: 0, row: 0, cols: 20, rows: 20, mask: new Uint8Array(400).fill(1) });
    const before = doc().history.position;
    const r = canvas.getBoundingClientRect();
    const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
    await drag(cx, cy, cx + 40, cy + 30);
    const float = editor().float;
    assert(float && float.kind === 'move', 'the drag lifted nothing');
    const first = { dx: float.dx, dy: float.dy };
    assert(first.dx !== 0 || first.dy !== 0, 'the lifted selection did not move');
    const vacated = Array.from(doc().pattern.cells);
    eq(vacated.some((v) => v !== 0), false, 'the squares left their place once, at the first move');
    await drag(cx + 40, cy + 30, cx + 10, cy + 50);
    assert(editor().float === float && (float.dx !== first.dx || float.dy !== first.dy), 'the second drag did not move the selection');
    eq(Array.from(doc().pattern.cells), vacated, 'nothing is written while the selection floats');
    const { dx, dy } = float;
    key('Enter');
    await sleep(100);
    eq(editor().float, null, 'placed');
    eq(doc().history.position, before + 1, 'placing made one step');
    const cells = doc().pattern.cells;
    const at = (c, r2) => (c >= 0 && r2 >= 0 && c < 20 && r2 < 20 ? cells[r2 * 20 + c] : 2);
    eq([at(8 + dx, 8 + dy), at(11 + dx, 11 + dy)], [2, 2], `the motif landed where the selection floated (${dx}, ${dy})`);
    key('z', { ctrlKey: true });
    await sleep(100);
    eq(doc().history.position, before, 'Ctrl+Z took one step back');
    eq([doc().pattern.cells[8 * 20 + 8], doc().pattern.cells[11 * 20 + 11], doc().pattern.cells[0]], [2, 2, 0], 'the chart is as it was');
  });
});
