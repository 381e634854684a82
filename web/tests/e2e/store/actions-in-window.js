// The store's download actions in the real window with the whole page: a
// pattern is downloaded from the loopback store through the native cache and
// opened as a new chart tab, which then takes a real click (xdotool) and
// Ctrl+Z; a PDF pattern is saved where the scripted dialog answers; with the
// store stopped, the downloaded pattern still opens. STORE_TEST (port and
// test key) is put in front by the layer, which presses when marks appear.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  assert(core, 'no core record');
  const store = await window.__quilloraModules.store();
  const { buildPublicKeys } = await (await window.__quilloraModules.remoteConfig()).loadKeyIds();
  const area = store.createStoreArea({
    api: core.services.api,
    storage: core.services.storage,
    files: core.services.files,
    publicKeys: buildPublicKeys(STORE_TEST.keys),
    appVersion: '1.0.0',
    platform: 'linux',
    bridge: store.nativeStoreAssets(),
    openChart: (bytes) => core.documents.openStoreNative(bytes),
    log: core.log,
    t: (key) => core.t(key),
  });
  const native = { listingId: 'e2e-rose', version: 1, shapeId: 'square', sizeId: 'large', role: 'native' };
  const pdf = { ...native, role: 'pdf' };
  const docs = core.documents;
  const chartTabs = () => docs.getSnapshot().tabs.filter((t) => t.kind === 'chart');
  assert(await waitFor(() => !document.querySelector('.ql-splash'), 30000), 'the opening animation never ended');

  await test('a pattern download completes and is listed, without opening a chart', async () => {
    const seen = [];
    eq(await area.actions.downloadPattern(native, { signal: new AbortController().signal, progress: (r, t) => seen.push([r, t]) }), 'complete');
    eq(area.actions.patterns.get(), [native]);
    eq(chartTabs().length, 0);
    assert(seen.length > 0, 'no progress');
  });

  let id = null;
  await test('opening the downloaded pattern makes a new chart tab', async () => {
    eq(await area.actions.openDownloaded(native), 'complete');
    assert(await waitFor(() => chartTabs().length === 1, 10000), 'no chart tab');
    id = chartTabs()[0].id;
    eq(docs.getSnapshot().activeId, id);
  });

  const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id)?.doc;
  let canvas = null;
  for (let t = 0; t < 10000 && !canvas; t += 100) {
    canvas = [...document.querySelectorAll('#panel-' + id + ' canvas')].sort((a, b) => b.clientWidth * b.clientHeight - a.clientWidth * a.clientHeight)[0] ?? null;
    if (!canvas) await sleep(100);
  }
  await sleep(800);
  const before = doc() ? [...doc().pattern.cells] : [];
  if (canvas) {
    const box = canvas.getBoundingClientRect();
    console.log(`QUILLORA-E2E-STORE-CLICK ${Math.round(box.left + box.width / 2)} ${Math.round(box.top + box.height / 2)}`);
  }
  await test('the opened chart takes a real click and Ctrl+Z takes it back', async () => {
    assert(canvas, 'no editor canvas');
    const changed = () => doc() && doc().pattern.cells.some((v, i) => v !== before[i]);
    assert(await waitFor(changed, 20000), 'the click painted nothing');
    console.log('QUILLORA-E2E-STORE-UNDO');
    assert(await waitFor(() => !changed(), 20000), 'Ctrl+Z did not take the square back');
  });

  await test('a PDF pattern is saved where the dialog answers', async () => {
    eq(await area.actions.downloadPattern(pdf), 'complete');
    eq(area.actions.patterns.get().map((r) => r.role).sort(), ['native', 'pdf']);
  });

  // The store pages through the window's own command, with the test area as the window's store.
  core.store = area;
  const inStore = (selector) => document.querySelector(`.ql-store ${selector}`);
  const storeText = () => document.querySelector('.ql-store')?.textContent ?? '';
  const button = (start) => [...document.querySelectorAll('.ql-store button')].find((b) => b.textContent.startsWith(start)) ?? null;
  const tabsBefore = chartTabs().length;
  console.log('QUILLORA-E2E-STORE-PALETTE');
  await test('app.store from the command palette shows the pattern', async () => {
    assert(await waitFor(() => inStore('[data-listing="e2e-rose"]'), 20000), 'no store dialog with the pattern');
  });

  await test('a pattern listing downloads its pattern; Open downloaded makes a new chart tab', async () => {
    inStore('[data-listing="e2e-rose"]')?.click();
    assert(await waitFor(() => inStore('[data-action="pattern"]'), 10000), 'no listing page');
    inStore('[data-action="pattern"]').click();
    assert(await waitFor(() => storeText().includes('Done.') && button('Open downloaded'), 20000), 'the download did not finish');
    [...document.querySelectorAll('.ql-store button')].find((b) => /^Open downloaded .*\(pattern\)$/.test(b.textContent))?.click();
    assert(await waitFor(() => chartTabs().length === tabsBefore + 1 && !document.querySelector('.ql-store'), 10000), 'no new chart tab');
  });

  await test('Download PDF goes on to the save dialog', async () => {
    await core.registry.execute('app.store', { listingId: 'e2e-rose' });
    assert(await waitFor(() => inStore('[data-action="pdf"]'), 10000), 'no listing page');
    inStore('[data-action="pdf"]').click();
    assert(await waitFor(() => storeText().includes('Done.'), 20000), `the PDF was not saved: ${storeText().slice(-160)}`);
    core.overlays.closeDialog('store');
  });

  await test('Start a blank chart makes a chart of the size\'s grid', async () => {
    await core.registry.execute('app.store', { listingId: 'e2e-blanket' });
    assert(await waitFor(() => inStore('[data-action="blank"]'), 10000), 'no size template page');
    inStore('[data-action="blank"]').click();
    assert(await waitFor(() => chartTabs().length === tabsBefore + 2, 10000), 'no blank chart');
    const grid = docs.getSnapshot().tabs.find((x) => x.id === docs.getSnapshot().activeId)?.doc?.pattern.grid;
    eq([grid?.cols, grid?.rows], [30, 40]);
  });

  console.log('QUILLORA-E2E-STORE-STOP');
  await test('with the store stopped, the downloaded pattern still opens', async () => {
    let reason = null;
    for (let t = 0; t < 20000 && reason !== 'offline'; t += 250) {
      const read = await area.catalogue.read('catalogue');
      reason = read.ok ? 'ok' : read.reason;
      if (reason !== 'offline') await sleep(250);
    }
    eq(reason, 'offline');
    const open = chartTabs().length;
    eq(await area.actions.openDownloaded(native), 'complete');
    assert(await waitFor(() => chartTabs().length === open + 1, 10000), 'no second chart tab');
    eq(await area.actions.downloadPattern(native), 'downloadNetwork');
  });
});
