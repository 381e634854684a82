// Progress tracking in the real window, first run: a chart started on the
// start screen, drawn on with the real mouse and saved; Track progress
// pressed with the mouse, then Right three times from the X server. The
// chart's path goes to the layer script, which starts the program again.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const offset = await calibratePointer();
  let tab = null;
  const panel = () => document.querySelector('#panel-' + tab.id);

  await test('a chart started on the start screen, drawn on and saved', async () => {
    tab = await startDrawnChart(docs, offset);
    assert(await docs.saveChart(tab.id, { force: true }), 'saved');
    tab = docs.getSnapshot().tabs.find((t) => t.id === tab.id);
    assert(tab.path, 'the chart has a path');
  });

  await test('Track progress, then Right three times on the chart marks three rows', async () => {
    const button = await need('the Track progress button', () => panel().querySelector('.ql-side__action[aria-label="Track progress"]'));
    await realClick(offset, button);
    const list = await need('the progress rows', () => panel().querySelector('.ql-progress [role="listbox"]'));
    const canvas = panel().querySelector('canvas');
    canvas.focus();
    await sleep(300);
    ask('key', 'Right', 'Right', 'Right');
    await need('three rows checked', () => list.querySelectorAll('.ql-progress__check').length === 3);
    assert(panel().querySelector('.ql-progress').textContent.includes('4 of 10 · 30%'), 'the meter reads 4 of 10 · 30%');
    // The store writes at once; a moment for the file before the program goes.
    await sleep(800);
    console.log('QUILLORA-E2E-PROGRESS-PATH=' + tab.path);
  });
});
