// Crash recovery as a person meets it: a page that went away with unsaved work
// leaves its copy behind, the next start offers it in the crash dialog, and a
// quit that hangs can be answered with "Quit anyway".
const SETTINGS = ['quillora-preview:config:settings.json', JSON.stringify({ appearance: { showSplash: false } })];

export async function recoveryTests({ test, eq, context, url }) {
  /** A page of the same origin; `prepare` runs in it before the interface starts. */
  const open = async (prepare, arg) => {
    const p = await context.newPage();
    await p.addInitScript(prepare, arg);
    await p.goto(`${url}/index.html`);
    await p.waitForFunction(() => window.__quilloraCore !== undefined);
    return p;
  };
  const fresh = ([key, text]) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.clear();
    localStorage.setItem(key, btoa(text));
  };
  // Moves every session record's heartbeat a minute back, as if its instance had stopped then.
  const aged = () => {
    if (sessionStorage.getItem('aged')) return;
    sessionStorage.setItem('aged', '1');
    for (const key of Object.keys(localStorage)) {
      if (!/^quillora-preview:local:recovery\/session-.*\.json$/.test(key)) continue;
      const record = JSON.parse(atob(localStorage.getItem(key)));
      record.heartbeatAt -= 60_000;
      localStorage.setItem(key, btoa(JSON.stringify(record)));
    }
  };
  const draw = (p) =>
    p.evaluate(async () => {
      const core = await window.__quilloraModules.core();
      const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
      const docs = window.__quilloraCore.documents;
      const id = await docs.createChart({ pattern: core.createPattern({ craft: 'graphghan', cols: 6, rows: 4, palette }), baseName: 'Lost' });
      docs.getSnapshot().tabs.find((t) => t.id === id).doc.execute(core.setCells([3], 1));
      await docs.flushAll();
      return docs.getSnapshot().tabs.find((t) => t.id === id).name;
    });
  const charts = (p) =>
    p.evaluate(() =>
      window.__quilloraCore.documents
        .getSnapshot()
        .tabs.filter((t) => t.kind === 'chart')
        .map((t) => ({ name: t.name, unsaved: t.unsaved, cell: t.doc?.pattern.cells[3] })),
    );

  await test('work of a page that went away is offered once in the crash dialog and Restore all brings it back', async () => {
    const first = await open(fresh, SETTINGS);
    const name = await draw(first);
    await first.close();

    const second = await open(aged);
    const dialog = second.getByRole('dialog');
    await dialog.waitFor({ timeout: 5000 });
    eq(await dialog.getByRole('heading').first().textContent(), 'Quillora closed unexpectedly');
    eq(await dialog.getByRole('listitem').count(), 1, 'one chart offered');
    eq((await dialog.getByRole('listitem').textContent()).includes(name), true, 'named');
    eq(await second.evaluate(() => document.activeElement?.textContent), 'Restore all', 'Restore all has the focus');
    // Closed without a choice: the chart waits under Recovered work.
    await second.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached', timeout: 5000 });
    await second.close();

    // A later start lists it without the crash dialog; Restore all opens it unsaved.
    const third = await open(aged);
    await third.waitForTimeout(500);
    eq(await third.getByRole('dialog').count(), 0, 'no crash dialog for an offered session');
    await third.evaluate(() => window.__quilloraCore.overlays.openDialog({ kind: 'recovery', mode: 'list' }));
    const list = third.getByRole('dialog');
    eq(await list.getByRole('heading').first().textContent(), 'Recovered work');
    eq(await third.evaluate(() => document.activeElement?.textContent), 'Restore all', 'Restore all has the focus');
    await third.keyboard.press('Enter');
    await list.waitFor({ state: 'detached', timeout: 5000 });
    eq(await charts(third), [{ name, unsaved: true, cell: 1 }]);
    await third.close();
  });

  await test('a second quit while the save question hangs offers Quit anyway, naming charts without a copy', async () => {
    const p = await open(fresh, SETTINGS);
    const name = await draw(p);
    await p.evaluate(async () => {
      // From now on no recovery copy can be written: the next changes have none.
      const storage = window.__quilloraCore.services.storage;
      const write = storage.writeBytes.bind(storage);
      storage.writeBytes = (root, path, bytes) => (path.startsWith('recovery/') ? Promise.reject(new Error('disk full')) : write(root, path, bytes));
      const core = await window.__quilloraModules.core();
      const tab = window.__quilloraCore.documents.getSnapshot().tabs.find((t) => t.kind === 'chart');
      tab.doc.execute(core.setCells([4], 1));
      void window.__quilloraCore.services.control.requestQuit();
    });
    await p.getByRole('alertdialog').first().waitFor({ timeout: 5000 });
    await p.evaluate(() => void window.__quilloraCore.services.control.requestQuitAgain());
    const ask = p.locator('[data-kind="quitAnyway"]');
    await ask.waitFor({ timeout: 8000 });
    eq(await ask.getByRole('heading').first().textContent(), 'Quit Quillora anyway?');
    eq(await ask.getByRole('listitem').allTextContents(), [name], 'the chart without a copy is named');
    eq(await p.evaluate(() => document.activeElement?.textContent), 'Keep Quillora open', 'staying has the focus');
    eq(await p.evaluate(() => window.__quilloraCore.services.control.quitReplies), [], 'nothing answered yet');
    await p.keyboard.press('Shift+Tab');
    eq(await p.evaluate(() => document.activeElement?.textContent), 'Quit anyway');
    await p.keyboard.press('Enter');
    await p.waitForFunction(() => window.__quilloraCore.services.control.quitReplies.includes(true), null, { timeout: 5000 });
    await p.close();
  });
}
