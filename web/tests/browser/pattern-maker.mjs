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

  /** The hat made by keys alone, its garment tab open. */
  const makeHat = async (p) => {
    await tabTo(p, '[data-card="patternMaker"]');
    await p.keyboard.press('Enter');
    await p.waitForSelector('.ql-pm');
    await tabTo(p, '[data-pm-card][tabindex="0"]');
    await p.keyboard.press('End');
    await p.keyboard.press('ArrowUp');
    await p.keyboard.press('ArrowUp');
    await p.waitForSelector('[data-pm-card="hat"][aria-selected="true"]');
    await next(p, 'Your measurements');
    await next(p, 'Choose your colors');
    await next(p, 'Ready to make your pattern?');
    await p.waitForSelector(`${primary}:not([disabled])`);
    await tabTo(p, primary);
    await p.keyboard.press('Enter');
    await p.waitForSelector('.ql-piece-bar');
  };
  const activePiece = (p) => p.evaluate(() => document.querySelector('.ql-piece-bar [aria-selected="true"]')?.textContent ?? null);

  await test('the finished garment: the dock shows the hat, a click on a piece opens it, Escape closes the dock', onPage(async (p) => {
    await makeHat(p);
    await p.getByRole('button', { name: 'See finished garment' }).click();
    const dock = p.getByRole('dialog', { name: 'Finished garment' });
    await dock.waitFor();
    await p.waitForFunction(() => (document.querySelector('[data-finished-garment]')?.textContent ?? '').includes('All 2 pieces are in, as they are now (2 charts).'));
    eq(await activePiece(p), 'Hat body');
    const picture = dock.getByRole('img', { name: 'Your pieces put together as the finished garment, flat' });
    const box = await picture.boundingBox();
    // The brim sits at the bottom of the hat: click up from the bottom margin until it is hit.
    for (let y = box.height * 0.93; y > box.height * 0.5 && (await activePiece(p)) !== 'Brim'; y -= 4) {
      await picture.click({ position: { x: box.width / 2, y } });
    }
    eq(await activePiece(p), 'Brim', 'the clicked piece is the active one');
    // "Watch it come together" by keys: the garment's video dialog, then Escape back to the dock.
    await tabTo(p, '[data-garment-video]');
    await p.keyboard.press('Enter');
    const video = p.locator('[role="dialog"][data-kind="timelapse"]');
    await video.waitFor({ timeout: 5000 });
    eq(await video.locator('.ql-dialog__title').textContent(), 'Watch it come together');
    await p.waitForFunction(() => /MP4 · 1080 × 1920 · 15 s/.test(document.querySelector('[data-kind="timelapse"]')?.textContent ?? ''), null, { timeout: 10000 });
    eq((await video.textContent()).includes('Rows fill in crochet order, then the pieces join up. Drawn, not filmed.'), true, 'the garment note');
    eq(await video.locator('input[name="ql-timelapse-look"]').count(), 0, 'no look option');
    await p.keyboard.press('Escape');
    await video.waitFor({ state: 'detached', timeout: 5000 });
    await dock.getByRole('button', { name: 'Close the finished garment' }).focus();
    await p.keyboard.press('Escape');
    await p.waitForSelector('[data-finished-garment]', { state: 'detached' });
    eq(await p.getByRole('button', { name: 'See finished garment' }).getAttribute('aria-pressed'), 'false');
  }));

  await test('combining by keys: two pieces open as separate charts become one garment file', onPage(async (p) => {
    await makeHat(p);
    const before = await p.evaluate(async () => {
      const docs = window.__quilloraCore.documents;
      const tab = docs.getSnapshot().tabs.find((t) => t.garment);
      for (const piece of tab.garment.pieces) {
        const pattern = structuredClone({ ...piece.doc.pattern, extensions: JSON.parse(JSON.stringify(piece.doc.pattern.extensions)) });
        await docs.createChart({ pattern, baseName: `Hat · M · ${piece.name}`, numbered: false, newPattern: false });
      }
      return docs.getSnapshot().tabs.filter((t) => t.kind === 'chart').length;
    });
    eq(before, 3, 'the garment and its two pieces apart');
    await p.keyboard.press('Control+k');
    await p.waitForSelector('[role="combobox"]');
    await p.keyboard.type('Combine garment');
    await p.keyboard.press('Enter');
    const dialog = p.locator('[role="dialog"][data-kind="combineGarment"]');
    await dialog.waitFor();
    await p.waitForSelector('.ql-pm-combine__row');
    eq(await focused(p), 'Combine', 'the first set\'s Combine button has the focus');
    await p.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    await p.waitForFunction(() => (document.body.textContent ?? '').includes('is now one file with 2 pieces.'));
    eq(await p.evaluate(() => {
      const { tabs, activeId } = window.__quilloraCore.documents.getSnapshot();
      const made = tabs.find((t) => t.id === activeId)?.garment;
      return [made?.pieces.length, made?.extensions['quillora.patternMaker']?.combinedFrom];
    }), [2, 2], 'the new tab holds the combined garment');
  }));
}
