// The clip-art dialog in the browser, by keys: search, arrows, Enter and
// Insert; a graphic dropped on the dialog; the layer limit.

const HEART_SVG = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">'
  + '<path d="M10 18L2 9a5 5 0 0 1 8-6 5 5 0 0 1 8 6z" fill="url(https://example.com/x#a)" stroke="none"/>'
  + '<rect x="4" y="4" width="12" height="10" fill="#c0203a"/><script>window.__clipArtScriptRan = true</script></svg>';

export async function clipArtChecks(page, { test, eq, ok }) {
  const dialog = page.getByRole('dialog', { name: 'Clip art' });
  const layers = () => page.evaluate(() => window.__editor.layerNames());
  const waitFloat = () => page.waitForFunction(() => window.__editor.floating() === 'paste', null, { timeout: 20_000 });
  const settle = async () => {
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.__editor.floating() !== 'paste');
  };

  await test('clip art: search, arrows and Enter open a drawing; Insert floats it on a new layer named after it', async () => {
    const before = await layers();
    await page.evaluate(() => window.__editor.run('edit.clipArt'));
    eq(await dialog.count(), 1, 'the dialog');
    const search = dialog.getByRole('searchbox', { name: 'Search clip art' });
    eq(await search.evaluate((el) => el === document.activeElement), true, 'focus in the search field');
    await page.keyboard.type('heart');
    const options = dialog.getByRole('listbox', { name: 'Drawings' }).getByRole('option');
    ok((await options.count()) > 1, 'hearts found');
    const second = await options.nth(1).getAttribute('aria-label');
    await options.first().focus();
    await page.keyboard.press('ArrowRight');
    eq(await options.nth(1).evaluate((el) => el === document.activeElement), true, 'the arrow moves to the next card');
    await page.keyboard.press('Enter');
    eq(await dialog.getByRole('heading', { name: second }).count(), 1, 'the detail of the chosen card');
    await dialog.getByRole('radio', { name: /^Small/ }).click();
    await dialog.getByRole('button', { name: 'Insert' }).focus();
    await page.keyboard.press('Enter');
    await waitFloat();
    eq(await dialog.count(), 0, 'the dialog closes');
    const after = await layers();
    ok(after.length > before.length, 'one more layer');
    eq(after.at(-1), `stitch:${second}`, 'a new layer named after the drawing');
    await page.evaluate(() => window.__editor.run('edit.commitFloat'));
    eq(await page.evaluate(() => window.__editor.labels().at(-1)), `Inserted ${second} on a new layer`, 'history');
    await page.evaluate(() => window.__editor.run('edit.undo'));
    eq(await layers(), before, 'undo takes the layer away');
    await page.evaluate(() => window.__editor.run('edit.clipArt'));
    await dialog.getByRole('button', { name: /^Recent \(1\)$/ }).click();
    eq(await dialog.getByRole('option').count(), 1, 'the drawing is in Recent');
    await page.keyboard.press('Escape');
    eq(await dialog.count(), 0, 'Escape closes');
  });

  await test('clip art: "No clip art matches" for a search that finds nothing', async () => {
    await page.evaluate(() => window.__editor.run('edit.clipArt'));
    await page.keyboard.type('zzzz');
    eq(await dialog.getByText('No clip art matches “zzzz”.').count(), 1, 'the no-match text');
    await page.keyboard.press('Escape');
  });

  await test('clip art: a dropped SVG is cleaned, previewed and inserted under its file name', async () => {
    const before = await layers();
    await page.evaluate(() => window.__editor.run('edit.clipArt'));
    await dialog.evaluate((el, svg) => {
      const data = new DataTransfer();
      data.items.add(new File([svg], 'heart.svg', { type: 'image/svg+xml' }));
      el.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, HEART_SVG);
    const insert = dialog.getByRole('button', { name: 'Insert' });
    await insert.waitFor({ timeout: 20_000 });
    eq(await dialog.getByRole('img', { name: 'Preview of heart.svg' }).count(), 1, 'the preview');
    await insert.focus();
    await page.keyboard.press('Enter');
    await waitFloat();
    eq((await layers()).at(-1), 'stitch:heart.svg', 'the new layer');
    eq(await page.evaluate(() => window.__clipArtScriptRan ?? false), false, 'no script ran');
    await settle();
  });

  await test('clip art: a PNG named .jpg is refused with the unreadable text', async () => {
    await page.evaluate(() => window.__editor.run('edit.clipArt'));
    await dialog.evaluate((el) => {
      const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52, 0, 0, 0, 2, 0, 0, 0, 2, 8, 6, 0, 0, 0]);
      const data = new DataTransfer();
      data.items.add(new File([png], 'photo.jpg'));
      el.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    await dialog.getByRole('alert').waitFor();
    eq(await dialog.getByRole('alert').innerText(), 'This graphic could not be opened. Try saving a fresh PNG, JPG, WebP or SVG, then choose it again.', 'the text');
    await page.keyboard.press('Escape');
  });

  await test('paste picture: a dropped picture goes in through the menu and the dialog, by keys', async () => {
    const canvas = page.getByRole('application').first();
    await canvas.evaluate(async (el) => {
      const c = document.createElement('canvas');
      c.width = 8;
      c.height = 8;
      const g = c.getContext('2d');
      g.fillStyle = '#1040c0';
      g.fillRect(0, 0, 8, 8);
      const blob = await new Promise((resolve) => c.toBlob(resolve, 'image/png'));
      const data = new DataTransfer();
      data.items.add(new File([blob], 'blue.png', { type: 'image/png' }));
      const box = el.getBoundingClientRect();
      el.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true, clientX: box.left + 20, clientY: box.top + 20 }));
    });
    const item = page.getByRole('menuitem', { name: 'Paste into this chart' });
    await item.waitFor();
    await item.focus();
    await page.keyboard.press('Enter');
    const paste = page.getByRole('dialog', { name: 'Paste picture' });
    await paste.waitFor();
    eq(await paste.getByRole('slider', { name: 'Width' }).getAttribute('aria-valuetext'), '13 blocks wide', 'a third of 40 columns');
    await paste.getByRole('img', { name: 'Preview' }).locator('rect').first().waitFor({ timeout: 20_000 });
    const button = paste.getByRole('button', { name: 'Paste' });
    await button.focus();
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.__editor.floating() === 'paste', null, { timeout: 20_000 });
    eq(await paste.count(), 0, 'the dialog closes');
    eq((await layers()).at(-1), 'stitch:Pasted picture 1', 'the landed layer');
    await page.keyboard.press('Escape');
  });
  await test('clip art: at the layer limit Insert shows the toast and leaves the chart as it was', async () => {
    for (let n = (await layers()).length; n < 50; n++) await page.evaluate(() => window.__editor.run('layers.new'));
    eq((await layers()).length, 50, 'fifty layers');
    const position = await page.evaluate(() => window.__editor.position());
    await page.evaluate(() => window.__editor.run('edit.clipArt'));
    eq(await dialog.count(), 1, 'the dialog opens');
    if ((await dialog.getByRole('searchbox').count()) === 0) throw new Error(await dialog.innerText());
    await dialog.getByRole('searchbox', { name: 'Search clip art' }).fill('heart');
    await dialog.getByRole('option').first().click();
    await dialog.getByRole('button', { name: 'Insert' }).click();
    await page.waitForFunction(() => window.__editor.toasts.length > 0 && /most it can have/.test(window.__editor.toasts.at(-1)), null, { timeout: 20_000 });
    eq((await layers()).length, 50, 'no new layer');
    eq(await page.evaluate(() => window.__editor.position()), position, 'no new history');
    for (let n = 0; n < 49 && (await page.evaluate(() => window.__editor.position())) > 0; n++) {
      if ((await layers()).length <= 1) break;
      await page.evaluate(() => window.__editor.run('edit.undo'));
    }
  });

  await test('with Clip art on the rail, every rail and palette button stays in reach in small windows and beside an open overlay panel', async () => {
    const root = page.locator('#root');
    const original = await root.getAttribute('style');
    const reach = async (what) => {
      const buttons = page.locator('.ql-rail button:not([disabled]), .ql-strip button:not([disabled])');
      const count = await buttons.count();
      ok(count > 10, `${what}: the rail and strip buttons`);
      for (let i = 0; i < count; i++) {
        const b = buttons.nth(i);
        try {
          await b.click({ trial: true, timeout: 3000 });
        } catch {
          throw new Error(`${what}: "${(await b.getAttribute('aria-label')) ?? (await b.innerText())}" is out of reach`);
        }
      }
    };
    try {
      for (const [width, height, overlay] of [[800, 600, true], [640, 340, true], [640, 340, false], [520, 300, false]]) {
        await root.evaluate((el, [w, h]) => { el.style.width = `${w}px`; el.style.height = `${h}px`; }, [width, height]);
        await page.waitForTimeout(150);
        const shown = await page.locator('.ql-side').count();
        if (overlay !== (shown > 0)) await page.evaluate(() => window.__editor.run('view.inspector'));
        await page.waitForTimeout(150);
        eq(await page.locator('.ql-side--overlay').count(), overlay ? 1 : 0, `${width} × ${height}: the overlay panel`);
        await reach(`${width} × ${height}${overlay ? ' with the panel open' : ''}`);
      }
    } finally {
      await root.evaluate((el, style) => el.setAttribute('style', style), original);
      if ((await page.locator('.ql-side').count()) > 0) await page.evaluate(() => window.__editor.run('view.inspector'));
    }
  });
}
