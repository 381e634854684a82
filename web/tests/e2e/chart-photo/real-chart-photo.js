// Real key presses (sent by the layer script with xdotool once this page
// prints its marks): the home page's "Bring in a PDF chart" (started by the
// page) asks for a file, the scripted picker answers a two-page chart the
// layer wrote, both pages are chosen and joined by keys, and the new chart has the generator's size
// and colours. Then a pattern PDF is paged and marked by keys and reopened
// where it was left.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const activeTab = () => docs.getSnapshot().tabs.find((t) => t.id === docs.getSnapshot().activeId);
  const button = (text) => [...document.querySelectorAll('button')].find((b) => (b.textContent || '').trim() === text);
  await test('the interface shows its start page', async () => {
    assert(await waitFor(() => button('Bring in a PDF chart'), 15000), 'no button');
  });
  // The flow starts from the button's own action; the keys begin on its pages.
  button('Bring in a PDF chart').click();
  await sleep(300);
  console.log('QUILLORA-E2E-CHART-READY');

  await test('the button asks for a file; the PDF opens on its pages', async () => {
    assert(await waitFor(() => document.querySelectorAll('.ql-chartphoto__thumbs button').length === 2, 60000),
      document.querySelector('.ql-chartphoto')?.textContent.slice(0, 200) ?? 'no flow');
  });
  // The opening animation swallows Enter while it plays: the keys wait until it has gone.
  await waitFor(() => !document.querySelector('.ql-splash'), 30000);
  document.querySelector('.ql-chartphoto__thumbs button').focus();
  await sleep(300);
  console.log('QUILLORA-E2E-CHART-PAGES');

  await test('Enter, Tab, Enter choose both pages; Tab past "the key is on the same pages", Enter joins them and shows the key', async () => {
    assert(await waitFor(() => document.querySelector('.ql-chartphoto__key table'), 90000), document.querySelector('.ql-chartphoto')?.textContent.slice(0, 200));
    eq(document.querySelectorAll('.ql-chartphoto__key tbody tr').length, 3);
  });
  button('Next: check').focus();
  await sleep(300);
  console.log('QUILLORA-E2E-CHART-KEY');

  await test('Enter shows the check', async () => {
    assert(await waitFor(() => button('Open the chart'), 20000), document.querySelector('.ql-chartphoto')?.textContent.slice(0, 200));
  });
  button('Open the chart').focus();
  await sleep(300);
  console.log('QUILLORA-E2E-CHART-CHECK');

  await test('Enter on "Open the chart" makes a chart of the generator\'s size and colours', async () => {
    assert(await waitFor(() => activeTab()?.kind === 'chart', 30000), document.querySelector('.ql-chartphoto')?.textContent.slice(0, 200));
    const pattern = activeTab().doc.pattern;
    eq([activeTab().name, pattern.grid.cols, pattern.grid.rows, pattern.palette.length], ['Roses', 20, 24, 3]);
    const colours = pattern.palette.map((e) => [e.rgb.r, e.rgb.g, e.rgb.b]);
    const near = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) < 40;
    for (const want of [[217, 51, 51], [51, 115, 217], [242, 217, 77]]) assert(colours.some((c) => near(c, want)), `no colour near ${want}: ${JSON.stringify(colours)}`);
    eq(activeTab().doc.canUndo, true);
  });

  await test('"Open a pattern PDF…" opens the pattern in a reader tab', async () => {
    await core.registry.get('file.openPdf').run();
    assert(await waitFor(() => document.querySelector('.ql-reader:not([hidden]) .ql-reader__stage'), 30000), 'no reader');
  });
  const pageLabel = () => document.querySelector('.ql-reader:not([hidden]) .ql-reader__bar span')?.textContent;
  document.querySelector('.ql-reader:not([hidden]) .ql-reader__stage').focus();
  await sleep(300);
  console.log('QUILLORA-E2E-READER');

  await test('Page Down turns the page; Enter on "Mark this page done" marks it', async () => {
    assert(await waitFor(() => pageLabel() === 'Page 2 of 3', 10000), pageLabel());
    button('Mark this page done').focus();
    console.log('QUILLORA-E2E-READER-MARK');
    assert(await waitFor(() => document.querySelector('.ql-reader:not([hidden]) .ql-reader__stamp'), 10000), 'not marked');
  });

  await test('reopened, the pattern shows page 2 marked', async () => {
    await docs.closeTab(activeTab().id);
    await core.registry.get('file.openPdf').run();
    assert(await waitFor(() => pageLabel() === 'Page 2 of 3', 20000), pageLabel());
    assert(await waitFor(() => document.querySelector('.ql-reader:not([hidden]) .ql-reader__stamp'), 10000), 'the mark is lost');
  });
});
