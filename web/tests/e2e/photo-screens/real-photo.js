// Real key presses (sent by the layer script with xdotool once this page
// prints its marks): Ctrl+Shift+N opens the photo screen, the scripted picker
// answers a PNG the layer wrote, the steps are walked by keys, "Make my
// chart" opens the chart and one Ctrl+Z takes the photo back off it; then
// the picker answers a DST design and the screen shows its notice.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const activeTab = () => docs.getSnapshot().tabs.find((t) => t.id === docs.getSnapshot().activeId);
  const step = () => document.querySelector('.ql-photo-steps [aria-current="step"]')?.textContent ?? null;
  const focusName = () => (document.activeElement?.getAttribute('aria-label') || document.activeElement?.textContent || document.activeElement?.tagName || '').trim();
  await test('the interface shows its start page', async () => {
    assert(await waitFor(() => document.querySelector('.ql-shome'), 15000), 'no start page');
  });
  await sleep(500);
  console.log('QUILLORA-E2E-PHOTO-READY');

  await test('Ctrl+Shift+N opens the photo screen with its heading focused', async () => {
    assert(await waitFor(() => document.querySelector('.ql-photo-screen'), 20000), 'no photo screen');
    assert(await waitFor(() => focusName() === 'Make a chart from a photo', 5000), focusName());
  });
  console.log('QUILLORA-E2E-PHOTO-SCREEN');

  await test('Tab reaches "Choose a picture"', async () => {
    assert(await waitFor(() => focusName() === 'Choose a picture', 10000), focusName());
  });
  await sleep(300);
  console.log('QUILLORA-E2E-PHOTO-CHOOSE');

  await test('Enter chooses a picture; it opens on the crop step with a preview', async () => {
    assert(await waitFor(() => document.querySelector('.ql-photo-preview__chart')?.dataset.size, 60000), `no preview: ${document.querySelector('.ql-photo-screen')?.textContent.slice(0, 200)}`);
    eq(step(), '1. Crop');
    eq(focusName(), 'Crop');
  });
  console.log('QUILLORA-E2E-PHOTO-OPENED');

  await test('Tab and Shift+Left shrink the crop; eight Tabs (past rotate, whole picture, shape, outline, add, sharpen and remove objects) and Enter move to the size step', async () => {
    assert(await waitFor(() => step() === '2. Size', 20000), `${step()} ${focusName()}`);
  });
  console.log('QUILLORA-E2E-PHOTO-SIZE');

  await test('five Tabs and Enter reach "Make my chart": the chart replaces the start tab', async () => {
    assert(await waitFor(() => activeTab()?.kind === 'chart', 30000), `${step()} ${focusName()}`);
    const tab = activeTab();
    eq(tab.name, 'Meadow');
    const settings = tab.doc.pattern.extensions['quillora.import.settings'];
    eq(settings?.crop, { x: 0, y: 0, width: 0.98, height: 1 }, 'the crop made by keys');
    eq([settings.cols, settings.rows], [tab.doc.pattern.grid.cols, tab.doc.pattern.grid.rows]);
    eq(tab.doc.canUndo, true);
  });
  // The new chart's canvas takes the focus once the editor is up.
  await sleep(1500);
  console.log('QUILLORA-E2E-PHOTO-MADE');

  await test('one Ctrl+Z undoes the photo', async () => {
    const tab = activeTab();
    assert(await waitFor(() => !tab.doc.canUndo, 15000), 'not undone');
    eq(tab.doc.pattern.extensions['quillora.import.settings'], undefined);
  });
  await sleep(500);
  console.log('QUILLORA-E2E-PHOTO-UNDONE');

  await test('Ctrl+Shift+N again, and the picker answers a DST design: its notice shows', async () => {
    assert(await waitFor(() => focusName() === 'Make a chart from a photo', 20000), focusName());
    console.log('QUILLORA-E2E-DST-SCREEN');
    assert(await waitFor(() => focusName() === 'Choose a picture', 10000), focusName());
    await sleep(300);
    console.log('QUILLORA-E2E-DST-CHOOSE');
    assert(await waitFor(() => document.querySelector('.ql-photo-screen h1')?.textContent === 'Make a chart from an embroidery design', 60000), document.querySelector('.ql-photo-screen')?.textContent.slice(0, 200));
    const notice = document.querySelector('.ql-photo-screen [role="note"]')?.textContent ?? '';
    assert(notice.startsWith('This is a close copy, not an exact oneTajima (DST) designs are sewing instructions'), notice);
    assert(notice.includes('(12 stitches, 0.9 × 0.9 mm as sewn)'), notice);
  });
});
