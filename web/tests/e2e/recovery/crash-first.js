// First run: a chart saved to its file and edited again, and a chart never
// saved, each with unsaved work whose recovery copy is written. The runner
// then kills the program with SIGKILL.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const chart = await window.__quilloraModules.core();
  const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
  const tabOf = (id) => docs.getSnapshot().tabs.find((t) => t.id === id);
  const make = (baseName) => docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 8, rows: 6, palette }), baseName });

  await test('a saved chart and a never-saved chart are edited and both get a recovery copy', async () => {
    const rose = await make('Rose');
    tabOf(rose).doc.execute(chart.setCells([0], 1));
    assert(await docs.saveChart(rose, { force: true }), 'the first save failed');
    tabOf(rose).doc.execute(chart.setCells([5, 6], 1));
    const tulip = await make('Tulip');
    tabOf(tulip).doc.execute(chart.setCells([7], 1));
    eq(await docs.flushAll(), [], 'every copy written');
    const copies = (await core.services.storage.list('local', 'recovery')).filter((n) => n.endsWith('.quillora'));
    eq(copies.sort(), [rose + '.quillora', tulip + '.quillora'].sort());
    console.log('QUILLORA-E2E-ROSE ' + tabOf(rose).path);
    const painted = (id) => [...tabOf(id).doc.pattern.cells].flatMap((v, i) => (v ? [i] : []));
    console.log('QUILLORA-E2E-CELLS ' + JSON.stringify({ rose: painted(rose), tulip: painted(tulip) }));
  });
  console.log(__results.failed === 0 ? 'QUILLORA-E2E-COPIES' : 'QUILLORA-E2E-FAILED ' + __results.lines.join(' | '));
  // Waits here for the kill.
  await new Promise(() => undefined);
});
