// Real key presses (sent by the layer script with xdotool once this page
// prints its marks): File ▸ "Import a chart file…" brings in the PCStitch file
// the scripted picker answers, the report shows, a new tab holds the chart,
// and Ctrl+Z leaves the empty chart of the same size.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const activeTab = () => docs.getSnapshot().tabs.find((t) => t.id === docs.getSnapshot().activeId);
  await test('the interface shows its menu bar', async () => {
    assert(await waitFor(() => document.querySelector('[role="menubar"] [role="menuitem"]'), 15000), 'no menu bar');
  });
  await sleep(500);
  console.log('QUILLORA-E2E-IMPORT-READY');

  await test('Alt+F and F run "Import a chart file…", and the report says what came in', async () => {
    const dialog = await waitFor(() => document.querySelector('[role="dialog"][data-kind="chartImportReport"]'), 20000);
    assert(dialog, 'no report');
    eq(dialog.querySelector('.ql-dialog__title').textContent, 'Your chart is here');
    assert(dialog.textContent.includes('Roses.pat came in as a new chart.'), dialog.textContent);
    assert(dialog.textContent.includes('4 × 3 stitches, drawn for 14-count fabric.'), dialog.textContent);
    assert(dialog.textContent.includes('2 thread colors'), dialog.textContent);
  });
  await test('a new chart tab holds the squares', async () => {
    const tab = activeTab();
    eq([tab.kind, tab.name], ['chart', 'Roses']);
    eq([tab.doc.pattern.grid.cols, tab.doc.pattern.grid.rows], [4, 3]);
    eq(Array.from(tab.doc.pattern.cells), [1, 0, 2, 2, 1, 0, 2, 2, 1, 0, 2, 2]);
  });
  // The editor comes with the chart view's chunk: Ctrl+Z has nothing to run until it is mounted.
  await waitFor(() => core.registry.get('edit.undo') && document.getElementById('panel-' + activeTab().id), 20000);
  console.log('QUILLORA-E2E-IMPORT-REPORT');

  await test('Enter closes the report, and Ctrl+Z leaves the empty chart of its size', async () => {
    assert(await waitFor(() => !document.querySelector('[role="dialog"]'), 15000), 'still open');
    const tab = activeTab();
    assert(await waitFor(() => tab.doc.pattern.palette.length === 0, 15000), 'not undone');
    eq([tab.doc.pattern.grid.cols, tab.doc.pattern.grid.rows], [4, 3]);
    eq(Array.from(tab.doc.pattern.cells).every((v) => v === 0), true);
  });
});
