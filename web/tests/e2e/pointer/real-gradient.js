// A real mouse drag with the gradient tool paints a gradient on a layer of its
// own, adding its colours; a real Ctrl+Z takes the layer and the colours back
// together and Ctrl+Shift+Z brings them back.
run(async () => {
  const { docs, id, canvas } = await openNewChart('Gradient');
  const chart = await window.__quilloraModules.core();
  const ctl = await waitFor(() => window.__quilloraEditors?.[id], 15000);
  assert(ctl, 'no editor controller for the chart');
  const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
  const gradientLayers = () => (chart.layerStackOf(doc().pattern)?.layers ?? []).filter((l) => l.kind === 'stitch' && l.gradient);
  const splashGone = () => {
    const splash = document.querySelector('.ql-splash');
    return !splash || getComputedStyle(splash).visibility === 'hidden';
  };
  assert(await waitFor(splashGone, 20000), 'the splash still covers the window');
  const offset = await calibratePointer();
  const paletteBefore = doc().pattern.palette.length;

  await test('a real drag with the gradient tool adds a gradient layer and its colours in one step', async () => {
    // Gradients are a tool of the advanced mode.
    window.__quilloraCore.settings.update((s) => ({ ...s, mode: { value: 'advanced', touched: true } }));
    assert(await waitFor(() => window.__quilloraEditors[id].advanced, 8000), 'the editor stayed in simple mode');
    window.__quilloraEditors[id].setTool('gradient');
    eq(window.__quilloraEditors[id].store.get().tool, 'gradient', 'the gradient tool');
    const r = canvas.getBoundingClientRect();
    await realStroke(offset, r.left + r.width / 2 - 120, r.top + r.height / 2, 20, 0, 12);
    await sleep(300);
    eq(gradientLayers().length, 1, 'one gradient layer');
    assert(doc().pattern.palette.length > paletteBefore, 'colours were added');
    eq(doc().history.entries.at(doc().history.position - 1).label, 'Added a gradient', 'one step');
  });

  await test('real Ctrl+Z takes the layer and its colours back together; Ctrl+Shift+Z brings both back', async () => {
    const added = doc().pattern.palette.length;
    canvas.focus();
    ask('key', 'ctrl+z');
    assert(await waitFor(() => gradientLayers().length === 0, 8000), 'the layer is still there');
    eq(doc().pattern.palette.length, paletteBefore, 'the colours went with it');
    ask('key', 'ctrl+shift+z');
    assert(await waitFor(() => gradientLayers().length === 1, 8000), 'the layer did not come back');
    eq(doc().pattern.palette.length, added, 'the colours came back with it');
  });
});
