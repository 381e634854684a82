// Odd files in the real program: a rename after another program replaced the
// file, another spelling of an open chart's path, and a lock file of garbage
// judged by its age (the runner makes it 10 minutes old).
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const files = core.services.files;
  const chart = await window.__quilloraModules.core();
  const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
  const tabOf = (id) => docs.getSnapshot().tabs.find((t) => t.id === id);
  const charts = () => docs.getSnapshot().tabs.filter((t) => t.kind === 'chart');
  const hex = async (bytes) =>
    [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))].map((b) => b.toString(16).padStart(2, '0')).join('');
  const saved = async (name) => {
    const id = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 8, rows: 6, palette }), baseName: name });
    tabOf(id).doc.execute(chart.setCells([0], 1));
    assert(await docs.saveChart(id, { force: true }), 'saving ' + name);
    return id;
  };

  await test('a rename after another program replaced the file still stops the save; nothing is overwritten', async () => {
    const id = await saved('Alpha');
    const path = tabOf(id).path;
    await sleep(50);
    tabOf(id).doc.execute(chart.setCells([1], 1));
    await files.write(path, await docs.chartBytes(id, true));
    const theirs = await hex(await files.read(path));
    assert(await docs.rename(id, 'Alpha moved'), 'renamed');
    const moved = tabOf(id).path;
    assert(moved !== path && moved.endsWith('/Alpha moved.quillora'), 'the new path ' + moved);
    tabOf(id).doc.execute(chart.setCells([2], 1));
    eq(await docs.saveChart(id), false, 'the save answer');
    eq([tabOf(id).save.state, tabOf(id).notice], ['conflict', { kind: 'conflict' }]);
    eq(await hex(await files.read(moved)), theirs, 'the other program\'s file');
  });

  await test('another spelling of an open chart\'s path surfaces its one tab', async () => {
    const id = await saved('Beta');
    const path = tabOf(id).path;
    const odd = path.replace(/\/([^/]+)\/([^/]+)$/, '/$1/../$1/./$2');
    const before = charts().length;
    const locks = (await core.services.storage.list('local', 'locks')).length;
    eq(await docs.openPath(odd), id, 'the tab for ' + odd);
    eq(charts().length, before, 'chart tabs');
    eq((await core.services.storage.list('local', 'locks')).length, locks, 'lock files');
  });

  await test('a lock file of garbage holds a chart view-only while fresh; 10 minutes old it gives way on focus', async () => {
    const id = await saved('Gamma');
    const path = tabOf(id).path;
    assert(await docs.closeTab(id), 'closed');
    let hash = 0x811c9dc5;
    const key = await docs.fileKey(path);
    for (let i = 0; i < key.length; i++) hash = Math.imul(hash ^ key.charCodeAt(i), 0x01000193) >>> 0;
    const lock = 'locks/' + hash.toString(16).padStart(8, '0') + '.json';
    await core.services.storage.writeText('local', lock, '\u0000 not a lease {');
    const again = await docs.openPath(path);
    eq(tabOf(again).readOnly, 'lockUnavailable', 'with a fresh garbage lock');
    console.log('QUILLORA-E2E-AGE ' + lock);
    for (let t = 0; t < 30000 && (await core.services.storage.readText('local', 'e2e-aged')) === null; t += 100) await sleep(100);
    window.dispatchEvent(new Event('focus'));
    const tab = await waitFor(() => charts().find((t) => t.path === path && t.doc && t.readOnly === null));
    assert(tab, 'still view-only after focus: ' + JSON.stringify(charts().map((t) => [t.name, t.readOnly])));
    eq([charts().filter((t) => t.path === path).length, tab.notice], [1, null], 'after focus');
  });
});
