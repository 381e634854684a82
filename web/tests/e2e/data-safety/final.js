// The last life: checks what the tenth kill left, then a full disk and a
// read-only charts folder. Every failed write must say so, and leave the
// chart file as it was.
run(async () => {
  const core = await waitCore();
  const docs = core.documents;
  await checkAfterKill(core);
  const id = await bigChart(core);
  const hex = async (bytes) =>
    [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))].map((b) => b.toString(16).padStart(2, '0')).join('');
  const fileHash = async () => hex(await core.services.files.read(SAFETY.path));

  if (SAFETY.full) {
    // The runner fills both disks now, after this start has done its own tidying.
    console.log('QUILLORA-E2E-FILL');
    for (let t = 0; t < 60000 && (await core.services.storage.readText('local', 'e2e-full')) === null; t += 200) await sleep(200);
    await test('on a full disk the save says it failed, the file stays whole and unchanged', async () => {
      const before = await fileHash();
      await paintNext(core, id);
      eq(await docs.saveChart(id, { force: true }), false, 'the save answer');
      const tab = tabOf(core, id);
      eq([tab.save.state, tab.unsaved, tab.notice && tab.notice.kind, tab.notice && tab.notice.error], ['failed', true, 'saveFailed', 'diskFull']);
      eq(await fileHash(), before, 'the file on disk');
    });
    await test('on a full disk a recovery copy that cannot be written says so, and twice raises the warning', async () => {
      eq(await docs.writeRecovery(id), false, 'first');
      eq(await docs.writeRecovery(id), false, 'second');
      eq(tabOf(core, id).recoveryFailed, true, 'the warning');
      const copies = (await core.services.storage.list('local', 'recovery')).filter((n) => n.endsWith('.quillora'));
      for (const name of copies) await readWhole(docs, await core.services.storage.readBytes('local', 'recovery/' + name), name);
    });
    await test('on a full disk a new chart is not placed, and no part of it is left', async () => {
      const chart = await window.__quilloraModules.core();
      const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
      const small = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 300, rows: 300, palette }), baseName: 'Small' });
      docs.getSnapshot().tabs.find((t) => t.id === small).doc.execute(chart.setCells([1], 1));
      eq(await docs.saveChart(small, { force: true }), false, 'the save answer');
      const folder = await core.services.files.chartsFolder();
      const names = (await core.services.files.listCharts(folder)).map((p) => p.slice(p.lastIndexOf('/') + 1));
      eq(names.filter((n) => n.startsWith('Small')), [], 'files of the new chart');
    });
  } else {
    console.log('QUILLORA-E2E-SKIP ' + (SAFETY.fullSkip || 'no full disk'));
  }

  if (SAFETY.readOnly) {
    console.log('QUILLORA-E2E-FULL-DONE');
    for (let t = 0; t < 60000 && (await core.services.storage.readText('local', 'e2e-readonly')) === null; t += 200) await sleep(200);
    await test('in a read-only folder the save says it failed and the file stays as it was', async () => {
      const before = await fileHash();
      await paintNext(core, id);
      eq(await docs.saveChart(id, { force: true }), false, 'the save answer');
      const tab = tabOf(core, id);
      eq([tab.save.state, tab.unsaved], ['failed', true]);
      // A folder the program may not write gets the notice that offers another one.
      assert(tab.notice && ['saveFailed', 'folderBlocked'].includes(tab.notice.kind), 'the notice ' + JSON.stringify(tab.notice));
      eq(await fileHash(), before, 'the file on disk');
    });
    await test('with room again the recovery copy is made and the warning goes', async () => {
      eq(await docs.writeRecovery(id), true, 'the copy');
      eq(tabOf(core, id).recoveryFailed, false, 'the warning');
      const copies = (await core.services.storage.list('local', 'recovery')).filter((n) => n.endsWith('.quillora'));
      for (const name of copies) await readWhole(docs, await core.services.storage.readBytes('local', 'recovery/' + name), name);
    });
  }
});
