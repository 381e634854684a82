// The tab bar, inline renaming, the compact tab menu and the report dialog by
// keyboard, on the in-page services record.
export async function tabKeyTests({ test, eq, seeded }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })];
  const focusedText = (p) => p.evaluate(() => document.activeElement?.textContent.trim() ?? null);
  const open = async () => {
    const p = await seeded([settings]);
    await p.waitForFunction(() => window.__quilloraCore !== undefined);
    const ids = await p.evaluate(async () => {
      const core = await window.__quilloraModules.core();
      const docs = window.__quilloraCore.documents;
      const make = (baseName) => docs.createChart({ pattern: core.createPattern({ craft: 'graphghan', cols: 6, rows: 4, palette: [] }), baseName });
      return [await make('Rug'), await make('Hat')];
    });
    await p.waitForSelector(`#tab-${ids[1]}[aria-selected="true"]`);
    return { p, ids };
  };
  const names = (p) => p.evaluate(() => window.__quilloraCore.documents.getSnapshot().tabs.map((t) => (t.kind === 'chart' ? t.name : t.kind)));
  const active = (p) => p.evaluate(() => window.__quilloraCore.documents.getSnapshot().activeId);

  await test('tabs: arrows move the focus with wrapping, Home and End, Enter switches; Shift+F10 renames through the menu', async () => {
    const { p, ids } = await open();
    try {
      const [rug, hat] = ids;
      const tabs = await names(p);
      await p.locator(`#tab-${hat}`).focus();
      await p.keyboard.press('ArrowRight');
      eq(await focusedText(p), tabs[0] === 'start' ? 'New pattern' : tabs[0], 'wraps to the first');
      await p.keyboard.press('End');
      await p.keyboard.press('ArrowLeft');
      eq(await focusedText(p), tabs[tabs.length - 2]);
      await p.keyboard.press('Enter');
      await p.waitForFunction((id) => window.__quilloraCore.documents.getSnapshot().activeId === id, rug);

      await p.keyboard.press('Shift+F10');
      await p.getByRole('menu').waitFor({ timeout: 5000 });
      await p.getByRole('menuitem', { name: /^Rename/ }).click();
      const field = p.locator('.ql-tab__rename');
      await field.waitFor({ timeout: 5000 });
      await p.keyboard.type('Blanket');
      await p.keyboard.press('Escape');
      eq((await names(p)).includes('Blanket'), false, 'Escape cancels');
      await p.locator(`#tab-${rug}`).dblclick();
      await field.waitFor({ timeout: 5000 });
      await p.keyboard.type('  Winter blanket ');
      await p.keyboard.press('Enter');
      await p.waitForFunction((id) => window.__quilloraCore.documents.getSnapshot().tabs.find((t) => t.id === id)?.name === 'Winter blanket', rug);
      eq(await p.evaluate(() => document.activeElement?.id), `tab-${rug}`, 'focus returns to the tab');
      eq(await active(p), rug);
    } finally {
      await p.close();
    }
  });

  await test('compact layout: one row whose Tabs menu switches tabs by keyboard', async () => {
    const { p, ids } = await open();
    try {
      await p.setViewportSize({ width: 480, height: 800 });
      await p.waitForSelector('.ql-tabbar--compact');
      const [rugName, hatName] = (await names(p)).filter((n) => n !== 'start');
      eq(await p.locator('.ql-tabbar__heading').textContent(), hatName);
      await p.getByRole('button', { name: 'Tabs' }).focus();
      await p.keyboard.press('Enter');
      await p.getByRole('menu').waitFor({ timeout: 5000 });
      await p.getByRole('menuitemcheckbox', { name: rugName }).click();
      await p.waitForFunction((id) => window.__quilloraCore.documents.getSnapshot().activeId === id, ids[0]);
      eq(await p.locator('.ql-tabbar__heading').textContent(), rugName);
    } finally {
      await p.close();
    }
  });

  await test('report dialog: a missing description blocks sending and takes the focus; Copy for email copies the report', async () => {
    const p = await seeded([settings]);
    try {
      await p.waitForFunction(() => window.__quilloraCore !== undefined);
      await p.evaluate(() => window.__quilloraCore.registry.execute('help.reportProblem'));
      const dialog = p.locator('[role="dialog"][data-kind="report"]');
      await dialog.waitFor({ timeout: 5000 });
      await dialog.getByRole('button', { name: 'Copy for email' }).click();
      eq(await p.evaluate(() => document.activeElement?.tagName), 'TEXTAREA', 'the description has the focus');
      await p.keyboard.type('The fill leaked past the outline.');
      await dialog.getByRole('switch', { name: 'Include a screenshot of this window' }).check();
      await dialog.locator('.ql-report__thumb img').waitFor({ timeout: 10000 });
      await dialog.getByRole('button', { name: 'See exactly what will be sent' }).click();
      eq((await dialog.locator('.ql-report__fields').textContent()).includes('Screenshot'), true, 'the picture is listed');
      await dialog.getByRole('button', { name: 'Copy for email' }).click();
      await p.waitForFunction(() => window.__quilloraCore.services.control.copied.length > 0 || document.body.textContent.includes('Copied.'));
      eq((await dialog.textContent()).includes('Copied. Paste it into an email to'), true);
      eq((await dialog.textContent()).includes('Remember to attach window.png.'), true);
      await p.keyboard.press('Escape');
      eq(await p.locator('[role="dialog"]').count(), 0, 'Escape closes it');
    } finally {
      await p.close();
    }
  });
}
