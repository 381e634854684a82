// The finished look in the real window with a real keyboard and mouse: the
// backslash key on a drawn chart shows the piece as made (the canvas no
// longer shows flat squares), a button-held stroke still paints there, and
// the key again returns to the squares.
run(async () => {
  const { docs, id, canvas } = await openNewChart('Finished');
  const ctl = await waitFor(() => window.__quilloraEditors?.[id], 15000);
  assert(ctl, 'no editor controller for the chart');
  const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
  const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  assert(await waitFor(() => {
    const splash = document.querySelector('.ql-splash');
    return !splash || getComputedStyle(splash).visibility === 'hidden';
  }, 20000), 'the splash still covers the window');

  const offset = await calibratePointer();
  await sleep(500);
  let r = canvas.getBoundingClientRect();
  const stroke = async (y) => {
    r = canvas.getBoundingClientRect();
    const x0 = r.left + r.width / 2 - 60, y0 = r.top + r.height / 2 + y;
    await realStroke(offset, x0, y0, 10, 0, 12);
    await sleep(300);
    return Array.from({ length: 13 }, (_, i) => ctl.renderer.cellAtClientPoint(x0 + i * 10, y0)).filter(Boolean);
  };
  const snapshot = () => {
    const c = canvas.getContext('2d');
    return Array.from(c.getImageData(0, 0, canvas.width, canvas.height).data);
  };

  const painted = await stroke(0);
  await test('a stroke draws on the chart first', async () => {
    assert(painted.length >= 3, `the stroke crossed only ${painted.length} squares`);
    eq(painted.every((cell) => doc().pattern.cells[cell.row * doc().pattern.grid.cols + cell.col] === 1), true);
  });

  await frames();
  const flat = snapshot();
  await test('the backslash key shows the finished look, which draws more than flat squares', async () => {
    ask('key', 'backslash');
    assert(await waitFor(() => ctl.store.get().displayMode === 'virtual', 8000), `mode is ${ctl.store.get().displayMode}`);
    let changed = 0;
    for (let t = 0; t < 100 && changed <= 200; t++) {
      await frames();
      await sleep(100);
      const now = snapshot();
      changed = 0;
      for (let i = 0; i < now.length; i += 4) if (Math.abs(now[i] - flat[i]) + Math.abs(now[i + 1] - flat[i + 1]) + Math.abs(now[i + 2] - flat[i + 2]) > 30) changed++;
    }
    assert(changed > 200, `only ${changed} canvas pixels changed`);
  });

  await test('a button-held stroke still paints in the finished look', async () => {
    const cells = await stroke(40);
    assert(cells.length >= 3, `the stroke crossed only ${cells.length} squares`);
    const p = doc().pattern;
    eq(cells.filter((cell) => p.cells[cell.row * p.grid.cols + cell.col] !== 1), [], 'squares under the pointer left unpainted');
    eq(ctl.store.get().displayMode, 'virtual');
  });

  await test('the backslash key again returns to the squares', async () => {
    ask('key', 'backslash');
    assert(await waitFor(() => ctl.store.get().displayMode === 'blocks', 8000), `mode is ${ctl.store.get().displayMode}`);
  });
});
