// The main road in the real window: a blank chart is drawn on, saved with
// Ctrl+S to a scripted answer in the documents folder's Quillora, closed with
// Ctrl+W, reopened with Ctrl+O with the same squares. The runner then reads
// the file on disk itself. The squares are drawn through the document (the
// chart view with its pointer tools arrives separately).
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const chart = await window.__quilloraModules.core();
  const target = window.__mainRoadHome + '/Documents/Quillora/Road.quillora';
  const squares = [0, 9, 18, 27, 36, 47];
  const tabOf = (id) => docs.getSnapshot().tabs.find((t) => t.id === id);
  const waitFor = async (what, test) => {
    for (let t = 0; t < 10000; t += 50) {
      const value = test();
      if (value) return value;
      await sleep(50);
    }
    throw new Error('timed out waiting for ' + what);
  };
  // The keys go to the page as the keyboard's own events would.
  const press = (key, mods = {}) =>
    document.dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey: true, bubbles: true, cancelable: true, ...mods }));

  let id = null;
  await test('a blank chart is made and drawn on', async () => {
    const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
    id = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 8, rows: 6, palette }), baseName: 'Road' });
    assert(id, 'no chart was made');
    eq(tabOf(id).unsaved, false, 'blank chart counts as saved work');
    tabOf(id).doc.execute(chart.setCells(squares, 1));
    eq(tabOf(id).unsaved, true, 'edited chart');
  });

  await test('Ctrl+S saves it to the place the save dialog answers', async () => {
    press('s');
    await waitFor('the save', () => tabOf(id)?.path === target && !tabOf(id).unsaved && tabOf(id).save.state === 'saved');
    eq(tabOf(id).name, 'Road');
  });

  await test('Ctrl+W closes it and Ctrl+O opens it again with the same squares', async () => {
    press('w');
    await waitFor('the close', () => !tabOf(id));
    press('o');
    const again = await waitFor('the reopened chart', () =>
      docs.getSnapshot().tabs.find((t) => t.kind === 'chart' && t.doc && t.path === target));
    const painted = [];
    again.doc.pattern.cells.forEach((v, i) => v && painted.push(i));
    eq(painted, squares);
    eq(again.unsaved, false);
  });
});
