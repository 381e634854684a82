// The open charts as a person uses them from the keyboard: Ctrl+S, Ctrl+Shift+S,
// Ctrl+W and the save-changes question, on the in-page services record.
export async function documentTests({ test, eq, seeded }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })];
  const p = await seeded([settings]);
  await p.waitForFunction(() => window.__quilloraCore !== undefined);
  // A chart made and drawn on through the core record: the chart view arrives separately.
  const newChart = () =>
    p.evaluate(async () => {
      const core = await window.__quilloraModules.core();
      const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
      const docs = window.__quilloraCore.documents;
      const id = await docs.createChart({ pattern: core.createPattern({ craft: 'graphghan', cols: 6, rows: 4, palette }), baseName: 'Keys' });
      window.__draw = (i) => docs.getSnapshot().tabs.find((t) => t.id === id).doc.execute(core.setCells([i], 1));
      return id;
    });
  const tab = (id) =>
    p.evaluate((tabId) => {
      const t = window.__quilloraCore.documents.getSnapshot().tabs.find((x) => x.id === tabId);
      return t ? { path: t.path, unsaved: t.unsaved, state: t.save.state } : null;
    }, id);
  const answerDialog = (path) => p.evaluate((answer) => window.__quilloraCore.services.control.dialogAnswers.push(answer), path);
  const onDisk = (path) => p.evaluate((file) => window.__quilloraCore.services.control.disk.has(file), path);
  // Waits until the tab is saved at the path, or (path null) closed.
  const waitTab = (id, path) =>
    p.waitForFunction(
      ([tabId, file]) => {
        const t = window.__quilloraCore.documents.getSnapshot().tabs.find((x) => x.id === tabId);
        return file === null ? !t : t?.path === file && !t.unsaved;
      },
      [id, path],
      { timeout: 5000 },
    );

  try {
    const id = await newChart();
    await test('Ctrl+S saves a new chart where the save dialog answers, Ctrl+Shift+S saves it elsewhere', async () => {
      await p.evaluate(() => window.__draw(0));
      await answerDialog('/charts/keys');
      await p.keyboard.press('Control+s');
      await waitTab(id, '/charts/keys.quillora');
      eq(await onDisk('/charts/keys.quillora'), true, 'written');
      await p.evaluate(() => window.__draw(1));
      await answerDialog('/charts/copy.quillora');
      await p.keyboard.press('Control+Shift+S');
      await waitTab(id, '/charts/copy.quillora');
      eq(await onDisk('/charts/copy.quillora'), true, 'written elsewhere');
    });

    await test('Ctrl+W asks about unsaved work; Escape keeps the chart, Don\'t save closes it unsaved', async () => {
      await p.evaluate(() => window.__draw(2));
      await p.keyboard.press('Control+w');
      const dialog = p.getByRole('alertdialog');
      await dialog.waitFor({ timeout: 5000 });
      eq(await dialog.getByRole('heading').first().textContent(), 'Save changes to “copy”?');
      eq(await p.evaluate(() => document.activeElement?.textContent), 'Save', 'Save has the focus');
      await p.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached', timeout: 5000 });
      eq((await tab(id))?.unsaved, true, 'still open and unsaved');
      await p.keyboard.press('Control+w');
      await dialog.waitFor({ timeout: 5000 });
      await p.keyboard.press('Tab');
      eq(await p.evaluate(() => document.activeElement?.textContent), "Don't save");
      await p.keyboard.press('Enter');
      await waitTab(id, null);
      eq(await p.evaluate(() => window.__quilloraCore.documents.getSnapshot().tabs.map((t) => t.kind)), ['start']);
    });
  } finally {
    await p.close();
  }
}
