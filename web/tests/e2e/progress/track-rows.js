// Progress tracking in the real window, first run: a chart started on the
// start screen, drawn on with the real mouse and saved; Track progress
// pressed with the mouse, then Right three times from the X server. The
// chart's path goes to the layer script, which starts the program again.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const need = async (what, probe, ms = 15000) => {
    const v = await waitFor(probe, ms);
    if (!v) throw new Error('timed out waiting for ' + what);
    return probe();
  };
  const type = (input, text) => {
    const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    set.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const offset = await calibratePointer();
  const realClick = async (el) => {
    const r = el.getBoundingClientRect();
    let clicked = false;
    const seen = () => (clicked = true);
    el.addEventListener('click', seen, true);
    ask('stroke', Math.round(r.left + r.width / 2 + offset.dx), Math.round(r.top + r.height / 2 + offset.dy), 0, 0, 0, 0.05);
    const ok = await waitFor(() => clicked, 15000);
    el.removeEventListener('click', seen, true);
    if (!ok) throw new Error('the click never came');
  };
  let tab = null;
  const panel = () => document.querySelector('#panel-' + tab.id);

  await test('a chart started on the start screen, drawn on and saved', async () => {
    await need('the start tab', () => document.querySelector('.ql-shome'));
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'n', ctrlKey: true, bubbles: true, cancelable: true }));
    (await need('the crochet card', () => document.querySelector('[data-card="crochet"]'))).click();
    const form = await need('the form', () => document.querySelector('.ql-newchart'));
    form.querySelector('[data-option="graphghan"]').click();
    (await need('the custom size', () => form.querySelector('[data-option="custom"]'))).click();
    const [width, height] = await need('the size fields', () => {
      const inputs = form.querySelectorAll('input');
      return inputs.length === 2 ? [...inputs] : null;
    });
    type(width, '12');
    type(height, '10');
    form.querySelector('button[type="submit"]').click();
    tab = await need('the chart tab', () => docs.getSnapshot().tabs.find((t) => t.kind === 'chart' && t.doc));
    const canvas = await need('the chart view', () => panel()?.querySelector('canvas'));
    await sleep(500);
    const r = canvas.getBoundingClientRect();
    await realStroke(offset, r.left + r.width * 0.3, r.top + r.height * 0.5, 12, 0, Math.round((r.width * 0.3) / 12));
    assert(tab.doc.pattern.cells.some((k) => k !== tab.doc.pattern.cells[0]), 'nothing was drawn');
    assert(await docs.saveChart(tab.id, { force: true }), 'saved');
    tab = docs.getSnapshot().tabs.find((t) => t.id === tab.id);
    assert(tab.path, 'the chart has a path');
  });

  await test('Track progress, then Right three times on the chart marks three rows', async () => {
    const button = await need('the Track progress button', () => panel().querySelector('.ql-side__action[aria-label="Track progress"]'));
    await realClick(button);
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
