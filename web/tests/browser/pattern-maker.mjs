// The pattern maker as a person uses it: from the home card to a made garment
// by keyboard alone, and the measure step's checks and Undo.
export async function patternMakerTests({ seeded, test, eq }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })];
  const focused = (p) => p.evaluate(() => {
    const el = document.activeElement;
    return el ? (el.getAttribute('aria-label') || el.textContent || el.tagName).trim() : null;
  });
  const tabTo = async (p, selector) => {
    for (let i = 0; i < 80; i++) {
      if (await p.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
      await p.keyboard.press('Tab');
    }
    throw new Error(`Tab never reached ${selector}`);
  };
  const primary = '[data-pm-primary]';
  const next = async (p, title) => {
    await p.waitForSelector(`${primary}:not([disabled])`);
    await tabTo(p, primary);
    await p.keyboard.press('Enter');
    await p.waitForFunction((text) => document.querySelector('.ql-pm-title')?.textContent === text, title);
    eq(await focused(p), title, 'the new step\'s title has the focus');
  };
  const onPage = (body) => async () => {
    const p = await seeded([settings]);
    try {
      await p.waitForSelector('.ql-shome__title');
      await body(p);
    } finally {
      await p.close();
    }
  };

  await test('keys alone: the home card opens the wizard, arrows pick the hat, four steps lead to Make and a garment tab', onPage(async (p) => {
    await tabTo(p, '[data-card="patternMaker"]');
    await p.keyboard.press('Enter');
    await p.waitForSelector('.ql-pm');
    eq(await focused(p), 'What would you like to make?');
    await tabTo(p, '[data-pm-card][tabindex="0"]');
    await p.keyboard.press('End');
    await p.keyboard.press('ArrowUp');
    await p.keyboard.press('ArrowUp');
    await p.waitForSelector('[data-pm-card="hat"][aria-selected="true"]');
    await p.waitForFunction(() => document.activeElement?.getAttribute('data-pm-card') === 'hat');
    await next(p, 'Your measurements');
    eq(await p.locator('.ql-pm-context').textContent(), 'Hat');
    await next(p, 'Choose your colors');
    await next(p, 'Ready to make your pattern?');
    eq(await p.locator('#pm-review-pieces').textContent(), '2 pieces');
    await p.waitForSelector(`${primary}:not([disabled])`);
    await tabTo(p, primary);
    await p.keyboard.press('Enter');
    await p.waitForFunction(() => [...document.querySelectorAll('[role="tab"]')].some((t) => (t.textContent ?? '').includes('Hat · M')));
    await p.waitForFunction(() => (document.body.textContent ?? '').includes('Your pattern is ready: 2 pieces to crochet, in 2 charts in one file.'));
  }));

  await test('the measure step: a bad number blocks Next with its field, a size change resets and Undo restores', onPage(async (p) => {
    await tabTo(p, '[data-card="patternMaker"]');
    await p.keyboard.press('Enter');
    await p.waitForSelector('.ql-pm');
    await next(p, 'Your measurements');
    await tabTo(p, '#pm-field-chest');
    await p.keyboard.press('Control+A');
    await p.keyboard.type('1/0');
    await p.waitForSelector(`${primary}[disabled]`);
    eq(await p.locator('.ql-pm-footer p').textContent(), 'Check chest to go on.');
    eq(await p.locator('#pm-field-chest').getAttribute('aria-invalid'), 'true');
    await p.keyboard.press('Control+A');
    await p.keyboard.type('41');
    await p.waitForSelector(`${primary}:not([disabled])`);
    await p.locator('input[name="pm-size"][value="L"]').focus();
    await p.keyboard.press('Space');
    await p.waitForFunction(() => document.querySelector('#pm-field-chest')?.value !== '41');
    await p.getByRole('button', { name: 'Undo' }).click();
    await p.waitForFunction(() => document.querySelector('#pm-field-chest')?.value === '41');
    eq(await p.locator('input[name="pm-size"]:checked').getAttribute('value'), 'M');
    // A window under 1340 × 920 shows fit, stitches and where to measure as tabs, moved through with the arrows.
    await tabTo(p, '.ql-pm [role="tab"][aria-selected="true"]');
    eq(await focused(p), 'Fit');
    await p.keyboard.press('ArrowRight');
    await p.waitForFunction(() => document.activeElement?.textContent === 'Your stitches');
    eq(await p.locator('[role="tabpanel"] legend').first().textContent(), 'Stitch');
    await p.keyboard.press('End');
    await p.waitForFunction(() => document.activeElement?.textContent === 'Where to measure');
    eq(await p.locator('[role="tabpanel"] svg[role="img"]').getAttribute('aria-label'), 'A jacket with the 7 body measurements numbered 1 to 7');
  }));
}
