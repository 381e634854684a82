// The first of two instances: a saved chart with unsaved work and its
// recovery copy; then it waits for the runner's SIGKILL.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const chart = await window.__quilloraModules.core();
  const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
  const id = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 8, rows: 6, palette }), baseName: 'Wren' });
  const tab = () => docs.getSnapshot().tabs.find((t) => t.id === id);
  tab().doc.execute(chart.setCells([0], 1));
  const saved = await docs.saveChart(id, { force: true });
  tab().doc.execute(chart.setCells([9, 10], 1));
  const left = await docs.flushAll();
  console.log(saved && left.length === 0 ? 'QUILLORA-E2E-HOLDING ' + tab().path : 'QUILLORA-E2E-FAILED ' + JSON.stringify(left));
  await new Promise(() => undefined);
});
