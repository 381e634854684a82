// My yarn in the real window, first run: the Colors menu opened by a real
// Alt+O, "My yarn…" and "A yarn that isn't in the list" chosen by Return, a
// name typed with real keys and saved by Return. The layer script presses
// the keys when this page prints its marks.
const dialog = () => document.querySelector('[role="dialog"][data-kind="myYarn"]');
const byText = (root, selector, text) => [...root.querySelectorAll(selector)].find((el) => el.textContent.trim() === text);

run(async () => {
  await openNewChart('Yarn test');
  await sleep(500);
  console.log('QUILLORA-E2E-YARN-MENU');
  await test('Alt+O opens the Colors menu, and Down keys reach "My yarn…"', async () => {
    assert(await waitFor(() => document.querySelector('[role="menu"][aria-label="Colors"]'), 20000), 'no Colors menu');
    console.log('QUILLORA-E2E-YARN-DOWN');
    const active = () => document.querySelector('[role="menu"] .ql-menu__item--active')?.textContent ?? '';
    assert(await waitFor(() => active().startsWith('My yarn'), 30000), `stopped on ${active()}`);
  });
  console.log('QUILLORA-E2E-YARN-CHOOSE');
  await test('Return on it opens the dialog, empty at first', async () => {
    const seen = [];
    const found = await waitFor(() => {
      const m = document.querySelector('[role="menu"]');
      seen.push(m ? (m.querySelector('.ql-menu__item--active')?.textContent ?? 'none') : 'closed');
      return dialog();
    }, 20000);
    assert(found, `no dialog; active items seen: ${[...new Set(seen)].join(' / ')}; focus ${document.activeElement?.className}`);
    assert(dialog().textContent.includes("You haven't added any yarn yet."), 'not empty');
    assert(dialog().textContent.includes('Kept on this computer only. Colors are approximate.'), 'not kept on this computer');
    byText(dialog(), 'button', "A yarn that isn't in the list").focus();
  });
  console.log('QUILLORA-E2E-YARN-OWN');
  await test('Return opens the own-yarn form; the name typed and Return save it', async () => {
    const name = await waitFor(() => [...dialog().querySelectorAll('label')].find((l) => l.textContent.startsWith('Name'))?.querySelector('input'), 20000);
    assert(name, 'no name field');
    name.focus();
    console.log('QUILLORA-E2E-YARN-TYPE');
    assert(await waitFor(() => dialog()?.textContent.includes('Your own yarn'), 30000), 'not listed');
    assert(dialog().textContent.includes('Heather blue'), 'the name');
    assert(dialog().textContent.includes('1 shade · about 1 skein'), 'the summary');
  });
  await sleep(1500);
});
