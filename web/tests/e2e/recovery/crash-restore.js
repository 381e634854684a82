// A start at once after the kill: the killed instance's lock is free, so its
// session counts as stopped at once. The crash dialog offers both charts;
// Restore all brings them back exactly and writable, the file untouched;
// saving both and quitting leaves no session, copy or lock behind.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const rosePath = window.__recoveryRose;
  const waitFor = async (what, check) => {
    for (let t = 0; t < 10000; t += 50) {
      const value = check();
      if (value) return value;
      await sleep(50);
    }
    throw new Error('timed out waiting for ' + what);
  };
  const hex = async (bytes) =>
    [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))].map((b) => b.toString(16).padStart(2, '0')).join('');
  const charts = () => docs.getSnapshot().tabs.filter((t) => t.kind === 'chart');

  await test('a restart at once: the crash dialog offers both charts and Restore all brings them back exactly, writable, the file untouched', async () => {
    const dialog = await waitFor('the crash dialog', () => document.querySelector('[data-kind="recovery"]'));
    eq(dialog.querySelector('h1, h2')?.textContent, 'Quillora closed unexpectedly');
    eq(dialog.querySelectorAll('li').length, 2, 'rows');
    [...dialog.querySelectorAll('button')].find((b) => b.textContent === 'Restore all').click();
    await waitFor('both charts', () => charts().length === 2 && core.recovery.journal.getPending().length === 0);
    await waitFor('the dialog to close', () => !document.querySelector('[data-kind="recovery"]'));
    const rose = charts().find((t) => t.path === rosePath);
    const tulip = charts().find((t) => t.path === null);
    assert(rose && tulip, 'restored tabs: ' + JSON.stringify(charts().map((t) => [t.name, t.path])));
    const painted = (tab) => [...tab.doc.pattern.cells].flatMap((v, i) => (v ? [i] : []));
    eq([rose.unsaved, rose.readOnly, rose.notice, painted(rose)], [true, null, null, window.__recoveryCells.rose], 'the saved chart');
    eq([tulip.name, tulip.unsaved, tulip.readOnly, painted(tulip)], ['Tulip 1', true, null, window.__recoveryCells.tulip], 'the never-saved chart');
    eq(await hex(await core.services.files.read(rosePath)), window.__recoveryRoseHash, 'the file on disk');
    const lock = (await core.services.storage.list('local', 'locks')).filter((n) => n.endsWith('.json'));
    eq(lock.length, 1, 'the dead lease is taken over: ' + JSON.stringify(await core.services.storage.list('local', 'locks')) + ' ' + JSON.stringify(core.recovery.locks.heldKeys()));
    eq(JSON.parse(await core.services.storage.readText('local', 'locks/' + lock[0])).instanceId, core.instanceId);
  });

  await test('saving both and quitting leaves no session, copy or lock file', async () => {
    for (const tab of charts()) assert(await docs.saveChart(tab.id, { force: true }), 'save of ' + tab.name);
    assert(await docs.prepareToQuit(), 'the quit preparation');
    eq(await core.services.storage.list('local', 'recovery'), [], 'recovery folder');
    eq((await core.services.storage.list('local', 'locks')).filter((n) => n.endsWith('.json')), [], 'locks folder');
  });
});
