// Updates as a person meets them in the real window, with real key presses
// sent by the layer script (xdotool) once this page prints its marks.
// UPDATES_TEST (the port and, for the run with a bad signature, `badSignature`)
// is put in front by the layer.
const dialogText = () => document.querySelector('[role="dialog"][data-kind="update"]')?.textContent ?? '';
const question = () => document.querySelector('.ql-dialog[data-kind="saveChanges"], .ql-dialog[data-kind="closeUnsaved"]');
const focusedName = () => {
  const el = document.activeElement;
  return el ? (el.getAttribute('aria-label') || el.textContent || el.tagName).trim() : null;
};

run(async () => {
  await test('the interface shows its menu bar', async () => {
    assert(await waitFor(() => document.querySelector('[role="menubar"] [role="menuitem"]'), 15000), 'no menu bar');
  });
  const { docs, id } = UPDATES_TEST.badSignature ? { docs: null, id: null } : await openNewChart('Unsaved');
  if (docs) {
    const core = await window.__quilloraModules.core();
    docs.getSnapshot().tabs.find((t) => t.id === id).doc.execute(core.setCells([3], 1));
  }
  // The splash hands the keyboard to the page when it ends; the keys come after it.
  await waitFor(() => !document.querySelector('.ql-app[aria-hidden]'), 15000);
  document.activeElement?.blur();
  await sleep(1000);
  console.log('QUILLORA-E2E-UPDATES-READY');

  await test('Help ▸ "Check for updates…" by keys shows the offered version and its notes', async () => {
    assert(await waitFor(() => dialogText().includes('Update to version 1.0.3'), 20000), `dialog: "${dialogText()}"; focus on ${focusedName()}`);
    assert(dialogText().includes('channel stable, from '), dialogText());
    assert(dialogText().includes('published January 2, 2026'), dialogText());
    assert(await waitFor(() => focusedName() === 'Install and restart', 5000), `focus on ${focusedName()}`);
  });
  console.log('QUILLORA-E2E-UPDATES-OFFER');
  // A key press the virtual display drops now and then is asked for again,
  // only while nothing has started, so no press ever lands twice.
  const started = () =>
    question() || !dialogText().includes('Install and restart') ||
    /Downloading|Installing|could not/.test(dialogText());
  for (let i = 1; i <= 3 && !(await waitFor(started, 5000)); i++) console.log(`QUILLORA-E2E-UPDATES-AGAIN-${i}`);
  console.log('QUILLORA-E2E-UPDATES-STARTED');

  if (!UPDATES_TEST.badSignature) {
    await test('"Install and restart" with an unsaved chart asks about it first', async () => {
      assert(await waitFor(question, 20000), `focus on ${focusedName()}`);
    });
    console.log('QUILLORA-E2E-UPDATES-ASKED');
    await test('Cancel keeps the offer and the chart, unsaved', async () => {
      assert(await waitFor(() => !question(), 15000), 'the question stayed');
      assert(await waitFor(() => dialogText().includes('Install and restart'), 5000), dialogText());
      const tab = docs.getSnapshot().tabs.find((t) => t.id === id);
      eq([tab.path, docs.isShutDownForQuit()], [null, false]);
    });
    return;
  }

  await test('an archive whose signature fails ends in the failure banner', async () => {
    const banner = () => document.querySelector('[role="region"][aria-label="Update"]')?.textContent ?? '';
    assert(await waitFor(() => banner().includes('The update file could not be verified. Try downloading it again.'), 30000), banner());
    assert(dialogText().includes('Support details: install/signature'), dialogText());
  });
});
