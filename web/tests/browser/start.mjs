// The start tab as a person uses it: the home page and the new-chart form by
// keyboard alone, and the recent tiles with their menu and Undo.
export async function startTests({ seeded, test, eq }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })];
  const focused = (p) => p.evaluate(() => {
    const el = document.activeElement;
    return el ? (el.getAttribute('aria-label') || el.textContent || el.tagName).trim() : null;
  });
  const chartSize = (p) => p.locator('[data-testid="chart-size"]').textContent();
  const checked = (p, group) => p.getByRole('radiogroup', { name: group }).locator('[aria-checked="true"]').getAttribute('data-option');
  /** Tabs forward until the focused element matches, as a person would. */
  const tabTo = async (p, selector) => {
    for (let i = 0; i < 40; i++) {
      if (await p.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
      await p.keyboard.press('Tab');
    }
    throw new Error(`Tab never reached ${selector}`);
  };
  const onPage = (files, body) => async () => {
    const p = await seeded(files);
    try {
      await p.waitForSelector('.ql-shome__title');
      await body(p);
    } finally {
      await p.close();
    }
  };

  await test('keys alone: a card opens the form, arrows choose, Escape goes home, Start blank opens the chart, Ctrl+N comes back', onPage([settings], async (p) => {
    await tabTo(p, '[data-card="crochet"]');
    await p.keyboard.press('Enter');
    await p.waitForSelector('.ql-newchart');
    eq(await focused(p), 'Crochet', 'the form heading has the focus');
    // The form scrolls inside its view; the window itself never does (the menus would slide away).
    eq(await p.evaluate(() => document.scrollingElement.scrollHeight - document.scrollingElement.clientHeight), 0, 'the window does not scroll');
    await tabTo(p, '[role="radiogroup"][aria-label="Kind of chart"] [role="radio"]');
    eq(await focused(p), 'Corner to corner (C2C)Worked in small tiles on the diagonal.');
    await p.keyboard.press('ArrowRight');
    eq(await checked(p, 'Kind of chart'), 'graphghan', 'the arrow moves the choice');
    eq(await focused(p), 'Graphghan / pixelOne stitch block per square, row by row.', 'and the focus');
    eq(await chartSize(p), '200 × 270 blocks');
    await p.keyboard.press('Tab');
    await p.keyboard.press('ArrowLeft');
    eq(await checked(p, 'Size'), 'baby');
    await p.keyboard.press('ArrowRight');
    await p.keyboard.press('Tab');
    await p.keyboard.press('ArrowLeft');
    eq(await checked(p, 'Yarn weight'), '3');
    eq(await chartSize(p), '232 × 313 blocks', 'a lighter yarn needs more squares');
    await p.keyboard.press('ArrowRight');
    await p.keyboard.press('Escape');
    await p.waitForSelector('.ql-shome');
    eq(await focused(p), 'What are you making?', 'Escape goes home');

    await tabTo(p, '[data-card="crochet"]');
    await p.keyboard.press('Enter');
    await p.waitForSelector('.ql-newchart');
    await p.keyboard.press('Tab');
    await tabTo(p, '[role="radiogroup"][aria-label="Kind of chart"] [role="radio"]');
    await p.keyboard.press('ArrowRight');
    await tabTo(p, 'button[type="submit"]');
    await p.keyboard.press('Enter');
    await p.waitForFunction(() => window.__quilloraCore.documents.getSnapshot().tabs.some((t) => t.kind === 'chart'));
    const chart = await p.evaluate(() => {
      const tab = window.__quilloraCore.documents.getSnapshot().tabs.find((t) => t.kind === 'chart');
      return { name: tab.name, craft: tab.doc.pattern.craft, cols: tab.doc.pattern.grid.cols, rows: tab.doc.pattern.grid.rows };
    });
    eq(chart, { name: 'Throw 1', craft: 'graphghan', cols: 200, rows: 270 });

    await p.keyboard.press('Control+n');
    await p.waitForSelector('.ql-shome');
    // The chart took the start tab's place, so a new start tab opens at home.
    await tabTo(p, '[data-card="crochet"]');
    await p.keyboard.press('Enter');
    await p.waitForSelector('.ql-newchart');
    eq([await checked(p, 'Kind of chart'), await checked(p, 'Size'), await checked(p, 'Yarn weight')], ['graphghan', 'throw', '4'], 'the last choices come back');
  }));

  await test('a custom size past the limit says so and Start blank waits; the palette opens a project', onPage([settings], async (p) => {
    await p.keyboard.press('Control+k');
    await p.keyboard.type('New: Cross');
    await p.keyboard.press('Enter');
    await p.waitForSelector('.ql-newchart');
    eq(await p.locator('.ql-newchart__title').textContent(), 'Cross stitch');
    eq(await chartSize(p), '112 × 140 stitches');
    await tabTo(p, '[role="radiogroup"][aria-label="Size"] [role="radio"]');
    await p.keyboard.press('ArrowRight');
    await p.keyboard.press('ArrowRight');
    eq(await checked(p, 'Size'), 'custom');
    await p.keyboard.press('Tab');
    await tabTo(p, 'input');
    await p.keyboard.press('Control+a');
    await p.keyboard.type('2001');
    eq(await p.getByRole('alert').textContent(), 'Charts can be up to 2,000 × 2,000 stitches.');
    eq(await p.locator('button[type="submit"]').isDisabled(), true, 'Start blank disabled');
    eq(await chartSize(p), '—');
    await p.keyboard.press('Control+a');
    await p.keyboard.type('12.5');
    eq(await p.getByRole('alert').textContent(), 'Type a whole number, like 120.');
    await p.keyboard.press('Control+a');
    await p.keyboard.type('120');
    eq(await p.getByRole('alert').count(), 0);
    eq(await chartSize(p), '120 × 50 stitches');
    await tabTo(p, 'button[type="submit"]');
    await p.keyboard.press('Control+n');
    await p.waitForSelector('.ql-shome');
    await p.waitForFunction(() => document.activeElement?.closest('.ql-shome__cards') !== null);
    eq(await focused(p), 'Use photo', 'asking for the open start tab again goes home to the first card');
  }));

  const recents = ['local:recents.json', JSON.stringify([
    { path: '/charts/gone.quillora', name: 'Gone', craft: 'c2c', cols: 40, rows: 30, openedAt: 2000, pinned: false, progress: 0.5 },
    { path: '/charts/older.quillora', name: 'Older', craft: 'crossStitch', cols: 10, rows: 12, openedAt: 1000, pinned: false },
  ])];
  await test('recent tiles: a missing file says so, the more button removes it and Undo brings it back', onPage([settings, recents], async (p) => {
    const tile = p.locator('.ql-recent-tile').first();
    await tile.locator('.ql-recent-tile__missing').waitFor({ timeout: 5000 });
    eq(await tile.locator('.ql-recent-tile__meta').textContent(), 'C2C · 40 × 30 tiles');
    eq(await tile.locator('.ql-recent-tile__done').textContent(), '50% done');
    eq(await tile.getByRole('button', { name: 'Find it…' }).count(), 1);
    await p.getByRole('button', { name: 'More actions for Gone' }).focus();
    await p.keyboard.press('Enter');
    const menu = p.getByRole('menu');
    await menu.waitFor();
    eq(await menu.getByRole('menuitem').allTextContents(), ['Open', 'Pin to top', 'Remove from Recent']);
    eq(await menu.getByRole('menuitem', { name: 'Open' }).getAttribute('aria-disabled'), 'true', 'a missing file cannot open');
    await menu.getByRole('menuitem', { name: 'Remove from Recent' }).click();
    eq(await p.locator('.ql-recent-tile__name').allTextContents(), ['Older']);
    await p.getByText('Removed Gone from Recent. The file stays on your computer.').waitFor();
    await p.getByRole('button', { name: 'Undo' }).click();
    await p.waitForFunction(() => document.querySelectorAll('.ql-recent-tile').length === 2);
    eq(await p.locator('.ql-recent-tile__name').allTextContents(), ['Gone', 'Older']);
  }));

  const sixRecents = ['local:recents.json', JSON.stringify(Array.from({ length: 6 }, (_, i) => (
    { path: `/charts/r${i}.quillora`, name: `Recent ${i}`, craft: 'graphghan', cols: 10, rows: 10, openedAt: 9000 - i, pinned: false }
  )))];
  await test('a chart that cannot be opened leaves its tab with the continue block: four recent charts, then all of them', onPage([settings, sixRecents], async (p) => {
    await p.waitForFunction(() => window.__quilloraCore !== undefined);
    await p.evaluate(() => {
      const core = window.__quilloraCore;
      core.services.control.disk.set('/charts/broken.quillora', { bytes: new TextEncoder().encode('not a chart'), mtime: 1 });
      void core.documents.openPath('/charts/broken.quillora', { source: 'recent' });
    });
    const block = p.getByRole('region', { name: 'Pick up where you left off' });
    await block.waitFor({ timeout: 5000 });
    eq(await block.locator('.ql-recent-tile__name').allTextContents(), ['Recent 0', 'Recent 1', 'Recent 2', 'Recent 3']);
    const more = block.getByRole('button', { name: 'See all patterns' });
    eq(await more.getAttribute('aria-expanded'), 'false');
    await more.focus();
    await p.keyboard.press('Enter');
    eq(await block.locator('.ql-recent-tile').count(), 6);
    await block.getByRole('button', { name: 'Show fewer' }).click();
    eq(await block.locator('.ql-recent-tile').count(), 4);
  }));

  const cachedTemplate = {
    kind: 'size', id: 'blanket-baby-flat', version: 1, name: 'Blanket — crib to throw', category: 'blanket', description: '',
    sizes: [
      { id: 'crib-small', label: 'Crib / baby — small · 120 sts × 120 rows', cols: 120, rows: 120 },
      { id: 'throw', label: 'Throw — standard · 200 sts × 240 rows', cols: 200, rows: 240 },
    ],
    stitches: ['sc', 'hdc'], priceUsd: null, status: 'published', generic: true, forSale: false,
    previewSvg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 2"><rect width="1" height="1" onload="window.__pwned=1"/></svg>',
  };
  const withTemplates = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false }, ownedTemplates: [cachedTemplate, { ...cachedTemplate, id: 'safe-one', name: 'Pillow — square', category: 'pillow', previewSvg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 2"><rect width="1" height="1"/></svg>' }] })];
  await test('offline, the cached templates are offered: a size from the picker starts the chart, then Again: repeats it', onPage([withTemplates], async (p) => {
    await p.getByRole('button', { name: 'Templates', exact: true }).click();
    await p.getByRole('heading', { name: 'Your templates' }).waitFor();
    await p.getByText('The Store needs an internet connection to show templates. Check your connection and try again.').waitFor();
    eq(await p.locator('.ql-tpl-tile__meta').allTextContents(), ['Square · 2 sizes'], 'a template with a script in its preview is not usable');
    await p.locator('.ql-tpl-tile__open').first().click();
    await p.getByRole('radio', { name: 'Half double crochet' }).click();
    const sizes = p.locator('.ql-tpl-picker__size');
    eq(await sizes.allTextContents(), ['Crib / baby — small120 × 120', 'Throw — standard200 × 240']);
    await sizes.first().click();
    await p.waitForFunction(() => window.__quilloraCore.documents.getSnapshot().tabs.some((t) => t.kind === 'chart'));
    const name = await p.evaluate(() => window.__quilloraCore.documents.getSnapshot().tabs.find((t) => t.kind === 'chart').name);
    eq(name, 'Crib baby — small 120×120 hdc', 'a file name cannot hold the slash');
    await p.keyboard.press('Control+n');
    await p.getByRole('button', { name: 'Templates', exact: true }).click();
    const again = p.getByRole('button', { name: 'Start another Crib / baby — small, 120 × 120 in Half double crochet' });
    await again.click();
    await p.waitForFunction(() => window.__quilloraCore.documents.getSnapshot().tabs.filter((t) => t.kind === 'chart').length === 2);
  }));

  await test('the form offers the templates for crochet; choosing them turns C2C into graphghan', onPage([withTemplates], async (p) => {
    await tabTo(p, '[data-card="crochet"]');
    await p.keyboard.press('Enter');
    await p.waitForSelector('.ql-newchart');
    eq(await checked(p, 'Kind of chart'), 'c2c');
    await tabTo(p, '[role="radiogroup"][aria-label="Size"] [role="radio"]');
    for (let i = 0; i < 4; i++) await p.keyboard.press('ArrowRight');
    eq(await checked(p, 'Size'), 'templates');
    eq(await checked(p, 'Kind of chart'), 'graphghan');
    eq(await chartSize(p), '120 × 120 blocks');
    eq(await p.locator('.ql-newchart__note').first().textContent(), 'Single crochet · about 30 × 26.7 in in Worsted (4)');
  }));
}

