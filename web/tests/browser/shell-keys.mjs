// The interface shell by keyboard alone: the menu bar, menus, dialogs and the
// command palette, on the in-page services record.
export async function shellKeyTests({ seeded, test, eq }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })];
  const focused = (p) => p.evaluate(() => {
    const el = document.activeElement;
    return el ? (el.id || el.getAttribute('aria-label') || el.textContent || el.tagName).trim() : null;
  });
  // Each test gets its own page, closed even when the test fails, so no page keeps the keyboard.
  const onPage = (body) => async () => {
    const p = await withProbe();
    try {
      await body(p);
    } finally {
      await p.close();
    }
  };
  const withProbe = async () => {
    const p = await seeded([settings]);
    await p.waitForSelector('[role="menubar"]');
    await p.evaluate(() => {
      const probe = document.createElement('button');
      probe.id = 'probe';
      probe.textContent = 'probe';
      document.querySelector('.ql-views').appendChild(probe);
      probe.focus();
    });
    return p;
  };

  await test('Alt reaches the menu bar, arrows move and open menus, Escape steps back and returns focus', onPage(async (p) => {
    eq(await p.locator('[role="menubar"] > [role="menuitem"]').allTextContents(), ['File', 'Edit', 'View', 'Chart', 'Help'], 'menus');
    await p.keyboard.press('Alt');
    eq(await focused(p), 'File', 'Alt focuses the first menu');
    eq(await p.locator('[role="menubar"]').getAttribute('data-mnemonics'), 'on');
    await p.keyboard.press('ArrowRight');
    await p.keyboard.press('ArrowRight');
    await p.keyboard.press('ArrowRight');
    await p.keyboard.press('ArrowRight');
    eq(await focused(p), 'Help');
    await p.keyboard.press('ArrowRight');
    eq(await focused(p), 'File', 'wraps');
    await p.keyboard.press('ArrowLeft');
    await p.keyboard.press('ArrowDown');
    await p.waitForSelector('[role="menu"]');
    eq(await focused(p), 'Help center (online)F1', 'the first item is active');
    await p.keyboard.press('ArrowUp');
    eq(await focused(p), 'About Quillora', 'wraps to the last item');
    await p.keyboard.press('ArrowLeft');
    eq(await p.locator('[role="menu"]').getAttribute('aria-label'), 'Chart', 'ArrowLeft moves to the neighbouring menu');
    await p.keyboard.press('Escape');
    eq(await p.locator('[role="menu"]').count(), 0, 'Escape closes the menu');
    eq(await focused(p), 'Chart', 'and focus is on its button');
    await p.keyboard.press('Escape');
    eq(await focused(p), 'probe', 'Escape leaves the bar and gives focus back');
  }));

  await test('the keyboard shows where it is: a ring on the menu button and on the tab label', onPage(async (p) => {
    const ring = () => p.evaluate(() => {
      const el = document.activeElement;
      const style = getComputedStyle(el);
      const token = getComputedStyle(document.documentElement).getPropertyValue('--color-focus-ring').trim();
      return { name: (el.getAttribute('aria-label') || el.textContent || '').trim(), style: style.outlineStyle, width: style.outlineWidth, token: token.length > 0 };
    });
    await p.keyboard.press('F10');
    eq(await ring(p), { name: 'File', style: 'solid', width: '2px', token: true }, 'menu button');
    await p.keyboard.press('Escape');
    await p.keyboard.press('F6');
    const tab = await ring(p);
    eq([tab.style, tab.width], ['solid', '2px'], `tab label ${tab.name}`);
    eq(await p.evaluate(() => document.activeElement.closest('[data-region]')?.getAttribute('data-region')), 'tabs');
  }));

  await test('Alt+F opens the File menu; choosing an item runs it once the menu is gone', onPage(async (p) => {
    // Sharing's commands come with its chunk, started after the first paint: the list read below names them.
    await p.waitForFunction(() => window.__quilloraCore?.registry.get('share.sendToTesters') !== undefined);
    await p.keyboard.press('Alt+f');
    await p.waitForSelector('[role="menu"][aria-label="File"]');
    eq(await p.locator('[role="menu"] [role="menuitem"]').allTextContents(), [
      'New chart…Ctrl+N', 'New from photo…Ctrl+Shift+N', 'Portrait Studio…', 'Import a chart file…', 'Bring in a PDF chart…',
      'Open…Ctrl+O', 'Open a pattern PDF…', 'Open recentOpen or save a pattern to see it here.', 'SaveCtrl+SOpen a chart first', 'Save as…Ctrl+Shift+SOpen a chart first',
      'Revert to opened versionOpen a chart first', 'Print / Export…Ctrl+POpen a chart first', 'Save as picture (PNG)…Open a chart first', 'Save shop pictures…Open a chart first', 'Time-lapse video…Open a chart first', 'Copies for buyers…Open a chart first', 'Check a leaked copy…', 'Make other sizes…Open a chart first', 'Combine garment pieces…', 'Send to testers…Open a chart first', 'Close tabCtrl+W', 'Reopen closed tabCtrl+Shift+TNo closed tab to reopen.',
      'Settings…Ctrl+,', 'Exit',
    ], 'File lists what exists');
    await p.keyboard.press('Escape');
    await p.keyboard.press('Escape');
    eq(await focused(p), 'probe');
    await p.keyboard.press('F10');
    await p.keyboard.press('ArrowLeft');
    await p.keyboard.press('Enter');
    await p.keyboard.press('k');
    await p.waitForSelector('[role="dialog"][data-kind="shortcuts"]');
    eq(await p.locator('[data-kind="shortcuts"] h3').allTextContents(), ['File', 'View', 'Chart', 'Help', 'Commands'], 'shortcut sections');
    await p.keyboard.press('Escape');
    eq(await p.locator('[role="dialog"]').count(), 0);
    eq(await focused(p), 'probe', 'focus comes back from the dialog');
  }));

  await test('Ctrl+K opens the palette; typing and Enter run the first match; Escape gives focus back', onPage(async (p) => {
    await p.keyboard.press('Control+k');
    await p.waitForSelector('[role="combobox"]');
    eq(await focused(p), 'Search commands, settings and help', 'the search field has focus');
    await p.keyboard.type('keyboard short');
    eq(await p.locator('[role="option"][aria-selected="true"]').getAttribute('data-entry'), 'help.shortcuts');
    await p.keyboard.press('Enter');
    await p.waitForSelector('[role="dialog"][data-kind="shortcuts"]');
    eq(await p.locator('[role="combobox"]').count(), 0, 'the palette closed');
    await p.keyboard.press('Escape');
    eq(await focused(p), 'probe');
    await p.keyboard.press('Control+k');
    await p.keyboard.type('zz?');
    eq(await p.locator('[role="option"]').allTextContents(), ['Search the help center for “zz?”']);
    await p.keyboard.press('Escape');
    eq(await p.locator('[role="combobox"]').count(), 0);
    eq(await focused(p), 'probe');
  }));

  const savedDarkTheme = (p, id) => p.waitForFunction((want) => {
    const raw = localStorage.getItem('quillora-preview:config:settings.json');
    const text = raw && new TextDecoder().decode(Uint8Array.from(atob(raw), (c) => c.charCodeAt(0)));
    return text && JSON.parse(text).appearance.darkTheme === want;
  }, id, { timeout: 5000 });
  const focusedText = (p) => p.evaluate(() => document.activeElement?.textContent.trim() ?? null);
  await test('Ctrl+, opens settings; arrows move between sections; a theme choice lands in settings.json', onPage(async (p) => {
    await p.keyboard.press('Control+,');
    await p.waitForSelector('[role="dialog"][data-kind="settings"]');
    await p.locator('[role="dialog"][data-kind="settings"] [role="tab"][aria-selected="true"]').focus();
    eq(await focusedText(p), 'Appearance');
    await p.keyboard.press('ArrowUp');
    eq(await focusedText(p), 'Files', 'wraps');
    await p.keyboard.press('Home');
    await p.keyboard.press('ArrowDown');
    eq(await focusedText(p), 'Editing');
    await p.keyboard.press('ArrowUp');
    await p.locator('input[aria-label="Midnight"]').focus();
    await p.keyboard.press('ArrowLeft');
    await savedDarkTheme(p, 'charcoal');
    await p.locator('input[aria-label="Charcoal"]').focus();
    await p.keyboard.press('ArrowRight');
    await savedDarkTheme(p, 'midnight');
    await p.keyboard.press('Escape');
    eq(await p.locator('[role="dialog"]').count(), 0, 'Escape closes settings');
    eq(await focused(p), 'probe', 'focus comes back');
  }));
}
