// The first of two instances: it saves a chart and keeps it open until the
// runner asks it to close the chart.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const chart = await window.__quilloraModules.core();
  const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
  let id = null;
  await test('the first instance holds the chart it saved', async () => {
    id = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 8, rows: 6, palette }), baseName: 'Shared' });
    docs.getSnapshot().tabs.find((t) => t.id === id).doc.execute(chart.setCells([0], 1));
    assert(await docs.saveChart(id, { force: true }), 'saved');
    console.log('QUILLORA-E2E-HOLDING ' + docs.getSnapshot().tabs.find((t) => t.id === id).path);
  });
  for (let t = 0; t < 80000 && (await core.services.storage.readText('local', 'e2e-close-now')) === null; t += 200) await sleep(200);
  await test('the first instance closes the chart when asked', async () => {
    assert(await docs.closeTab(id), 'closed');
  });
});
