// Real key presses from the X server (sent by the layer script with xdotool
// once this page prints its marks): the menu bar by F10, the shortcuts list
// by Enter, Escape with focus given back, the web view's own reload keys
// kept from the page, and Alt+F from nothing focused never stranding the
// keyboard on the menu bar.
const loads = Number(sessionStorage.getItem('keys-loads') || '0') + 1;
sessionStorage.setItem('keys-loads', String(loads));
const focusedName = () => {
  const el = document.activeElement;
  return el ? (el.id || el.getAttribute('aria-label') || el.textContent || el.tagName).trim() : null;
};

run(async () => {
  await test('the page is loaded once, and never again by the keys below', () => eq(loads, 1));
  if (loads !== 1) return;
  await test('the interface shows its menu bar', async () => {
    assert(await waitFor(() => document.querySelector('[role="menubar"] [role="menuitem"]'), 15000), 'no menu bar');
  });
  const probe = document.createElement('button');
  probe.id = 'probe';
  probe.textContent = 'probe';
  document.querySelector('.ql-views').appendChild(probe);
  probe.focus();
  // The root view's effects have run once the menu bar shows; give the window time to take focus.
  await sleep(500);
  console.log('QUILLORA-E2E-KEYS-READY');

  await test('F10, Left, Enter, Down, Down and Enter open "Keyboard shortcuts…" from the Help menu (past "First chart tips")', async () => {
    assert(await waitFor(() => document.querySelector('[role="dialog"][data-kind="shortcuts"]'), 15000), `no dialog; focus on ${focusedName()}`);
    eq(document.querySelector('[data-kind="shortcuts"] .ql-dialog__title').textContent, 'Keyboard shortcuts');
  });
  console.log('QUILLORA-E2E-KEYS-DIALOG');

  await test('Escape closes it and focus comes back', async () => {
    assert(await waitFor(() => !document.querySelector('[role="dialog"]'), 15000), 'still open');
    eq(focusedName(), 'probe');
  });
  window.__stillHere = true;
  console.log('QUILLORA-E2E-KEYS-RELOAD');

  await test('Ctrl+R and F5 leave the page as it was', async () => {
    assert(await waitFor(() => window.__reloadKeysSent, 20000), 'the keys never came');
    await sleep(1500);
    eq([window.__stillHere, loads, Number(sessionStorage.getItem('keys-loads'))], [true, 1, 1]);
  });

  probe.remove();
  document.activeElement?.blur();
  const fileButton = () => [...document.querySelectorAll('[role="menubar"] > [role="menuitem"]')].find((b) => b.textContent === 'File');
  const f7Before = window.__f7Count;
  console.log('QUILLORA-E2E-KEYS-MENU');
  await test('with nothing focused, Alt+F, Escape and Escape leave the focus in the workspace, not on "File"', async () => {
    assert(await waitFor(() => window.__f7Count > f7Before, 20000), 'the keys never came');
    await sleep(300);
    assert(!document.querySelector('[role="menu"]'), 'a menu is still open');
    assert(document.activeElement !== fileButton(), 'focus stays on File');
    eq(document.activeElement?.closest('[data-region]')?.getAttribute('data-region'), 'workspace');
  });
  console.log('QUILLORA-E2E-KEYS-AGAIN');
  await test('and the next Alt+F opens the File menu', async () => {
    assert(await waitFor(() => document.querySelector('[role="menu"][aria-label="File"]'), 15000), `no File menu; focus on ${focusedName()}`);
  });
  console.log('QUILLORA-E2E-KEYS-CLOSE');
  await test('Escape closes it', async () => {
    assert(await waitFor(() => !document.querySelector('[role="menu"]'), 15000), 'still open');
  });
});

// The layer script says when it has sent the reload keys by pressing F7 after them, itself a guarded browser key.
window.__f7Count = 0;
window.addEventListener('keydown', (e) => {
  if (e.key === 'F7') {
    window.__reloadKeysSent = true;
    window.__f7Count++;
  }
}, true);
