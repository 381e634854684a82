// Written instructions in the real window: a chart started on the start
// screen and drawn on with the real mouse, Instructions pressed, Down twice
// and Ctrl+C from the X server (the layer script reads the clipboard back),
// then Deutsch, which stays after a save, a close and a reopen.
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
  const rowList = () => document.querySelector('#panel-' + tab.id + ' [role="listbox"][aria-label="Rows"]');

  await test('a chart started on the start screen and drawn on with the mouse', async () => {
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
    const canvas = await need('the chart view', () => document.querySelector('#panel-' + tab.id + ' canvas'));
    await sleep(500);
    const r = canvas.getBoundingClientRect();
    await realStroke(offset, r.left + r.width * 0.3, r.top + r.height * 0.5, 12, 0, Math.round((r.width * 0.3) / 12));
    assert(tab.doc.pattern.cells.some((k) => k !== tab.doc.pattern.cells[0]), 'nothing was drawn');
  });

  await test('Instructions, then Down twice and Ctrl+C in the row list', async () => {
    const button = await need('the Instructions button', () => document.querySelector('#panel-' + tab.id + ' .ql-side__action[aria-label="Instructions"]'));
    await realClick(button);
    const list = await need('the rows', () => rowList());
    list.focus();
    await sleep(300);
    ask('key', 'Down', 'Down', 'ctrl+c');
    await need('row 2 current', () => list.querySelector('[role="option"][aria-selected="true"]')?.textContent.startsWith('Row 2'));
    await need('the copy toast', () => document.body.textContent.includes('Copied.'));
    console.log('QUILLORA-E2E-INSTRUCTIONS-COPIED');
    // The layer script reads the clipboard now; give it a moment before the text changes.
    await sleep(1500);
  });

  await test('Deutsch writes "Reihe", and stays German after a save, a close and a reopen', async () => {
    const view = document.querySelector('#panel-' + tab.id + ' .ql-instr');
    [...view.querySelectorAll('button')].find((b) => b.textContent === 'Change').click();
    const select = await need('the language choice', () => [...view.querySelectorAll('label')].find((l) => l.textContent.startsWith('Language'))?.querySelector('select'));
    select.value = 'de';
    select.dispatchEvent(new Event('change', { bubbles: true }));
    await need('German rows', () => rowList()?.textContent.includes('Reihe 1'), 5000);
    assert(await docs.saveChart(tab.id, { force: true }), 'saved');
    const path = docs.getSnapshot().tabs.find((t) => t.id === tab.id).path;
    assert(await docs.closeTab(tab.id), 'closed');
    const again = await docs.openPath(path);
    tab = docs.getSnapshot().tabs.find((t) => t.id === again);
    eq(tab.doc.pattern.extensions['quillora.instructions'], { lang: 'de' }, 'the stored language');
    const button = await need('the Instructions button', () => document.querySelector('#panel-' + tab.id + ' .ql-side__action[aria-label="Instructions"]'));
    button.click();
    await need('German rows after reopening', () => rowList()?.textContent.includes('Reihe 1'), 5000);
  });
});
