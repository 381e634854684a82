// A real mouse stroke (button held, XTEST events from the X server) on a new
// chart with five layers paints the squares under the pointer: in the chart,
// on the active layer and on the screen.
run(async () => {
  const { docs, id, canvas } = await openNewChart('Layers');
  const core = window.__quilloraCore;
  const chart = await window.__quilloraModules.core();
  const ctl = await waitFor(() => window.__quilloraEditors?.[id], 15000);
  assert(ctl, 'no editor controller for the chart');
  const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;

  await test('four new layers make five stitch layers, the newest active', async () => {
    for (let i = 0; i < 4; i++) await core.registry.execute('layers.new');
    const stack = chart.layerStackOf(doc().pattern);
    eq(stack.layers.length, 5);
    eq(doc().activeLayerId, stack.layers[4].id);
  });

  await test('the splash leaves the window to the chart within a few seconds, however slow the frames', async () => {
    const gone = () => {
      const splash = document.querySelector('.ql-splash');
      return !splash || getComputedStyle(splash).visibility === 'hidden';
    };
    assert(await waitFor(gone, 20000), 'the splash still covers the window');
  });

  const offset = await calibratePointer();
  await sleep(500);
  const r = canvas.getBoundingClientRect();
  const start = { x: r.left + r.width / 2 - 60, y: r.top + r.height / 2 };
  const points = Array.from({ length: 13 }, (_, i) => [start.x + i * 10, start.y]);

  await test('a button-held stroke across the canvas paints every square under the pointer', async () => {
    await realStroke(offset, start.x, start.y, 10, 0, 12);
    await sleep(300);
    const pattern = doc().pattern;
    const active = chart.layerStackOf(pattern).layers.find((l) => l.id === doc().activeLayerId);
    const squares = [...new Set(points.map(([x, y]) => ctl.renderer.cellAtClientPoint(x, y)).filter(Boolean).map((c) => c.row * pattern.grid.cols + c.col))];
    assert(squares.length >= 3, `the stroke crossed only ${squares.length} squares`);
    const missing = squares.filter((i) => pattern.cells[i] !== 1 || active.cells[i] !== 1);
    eq(missing, [], 'squares under the pointer left unpainted');
    eq(doc().history.entries.at(doc().history.position - 1).label.startsWith('Drew'), true, 'one drawing step in the history');
  });

  await test('the painted squares show in the window', async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const dpr = window.devicePixelRatio || 1;
    const cell = ctl.renderer.cellAtClientPoint(...points[6]);
    const box = ctl.renderer.clientRectForCell(cell.col, cell.row);
    const x = box.left + box.width / 2 - r.left, y = box.top + box.height / 2 - r.top;
    const px = canvas.getContext('2d').getImageData(Math.round(x * dpr), Math.round(y * dpr), 1, 1).data;
    const near = (a, b) => Math.abs(a - b) <= 24;
    assert(near(px[0], 120) && near(px[1], 40) && near(px[2], 110), `the middle of a painted square shows ${Array.from(px)}`);
  });

  await test('after the canvas moves and shrinks (a bar comes above it), a stroke paints the squares under the pointer', async () => {
    canvas.style.marginTop = '64px';
    canvas.style.height = 'calc(100% - 64px)';
    const moved = () => {
      const b = canvas.getBoundingClientRect();
      return b.top > r.top + 32 && Math.abs(ctl.renderer.getViewport().height - b.height) < 1;
    };
    assert(await waitFor(moved, 10000), 'the canvas did not move');
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const b = canvas.getBoundingClientRect();
    const y = b.top + b.height * 0.75;
    const along = Array.from({ length: 13 }, (_, i) => [b.left + b.width / 2 - 60 + i * 10, y]);
    await realStroke(offset, along[0][0], y, 10, 0, 12);
    await sleep(300);
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const dpr = window.devicePixelRatio || 1;
    const img = canvas.getContext('2d');
    const near = (a, v) => Math.abs(a - v) <= 24;
    // The pointer's own place on the screen, read from the page, not from the renderer's idea of the canvas.
    const shows = ([x, yy]) => {
      const px = img.getImageData(Math.round((x - b.left) * dpr) - 2, Math.round((yy - b.top) * dpr) - 2, 5, 5).data;
      for (let k = 0; k < px.length; k += 4) if (near(px[k], 120) && near(px[k + 1], 40) && near(px[k + 2], 110)) return true;
      return false;
    };
    eq(along.filter((p) => !shows(p)).map(([x]) => Math.round(x)), [], 'pointer places not showing the paint');
  });
});
