// Written instructions in the real window: a chart started on the start
// screen and drawn on with the real mouse, Instructions pressed, Down twice
// and Ctrl+C from the X server (the layer script reads the clipboard back),
// then Deutsch, which stays after a save, a close and a reopen.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const offset = await calibratePointer();
  let tab = null;
  const rowList = () => document.querySelector('#panel-' + tab.id + ' [role="listbox"][aria-label="Rows"]');

  await test('a chart started on the start screen and drawn on with the mouse', async () => {
    tab = await startDrawnChart(docs, offset);
  });

  await test('Instructions, then Down twice and Ctrl+C in the row list', async () => {
    const button = await need('the Instructions button', () => document.querySelector('#panel-' + tab.id + ' .ql-side__action[aria-label="Instructions"]'));
    await realClick(offset, button);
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
