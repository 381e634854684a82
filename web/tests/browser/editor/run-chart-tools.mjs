#!/usr/bin/env node
// The chart tools in headless Chromium, by keyboard: Tidy rows and colors from
// the chart section (places, "Not this one", Apply, Ctrl+Z), the colour
// check's panel with its lens on the chart, "Print with symbols" and new
// symbols for a hard pair, Enhance's light dial, and Close
// lines' preview and Apply. Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';
import { editorPointer } from './pointer.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

/** Tabs forward until the focused element's accessible text starts with the name; at most 80 presses. */
async function tabTo(page, name) {
  for (let i = 0; i < 80; i++) {
    await page.keyboard.press('Tab');
    const here = await page.evaluate(() => {
      const el = document.activeElement;
      return (el?.getAttribute('aria-label') || el?.textContent || '').trim();
    });
    if (here.startsWith(name)) return;
  }
  throw new Error(`Tab never reached ${name}`);
}

try {
  await withPage('tests/browser/editor/editor-page.html', async (page, errors) => {
    const { centre, drag } = editorPointer(page);
    const ui = (key) => page.evaluate((k) => window.__editor.ui(k), key);
    const labels = () => page.evaluate(() => window.__editor.labels());
    const cells = () => page.evaluate(() => window.__editor.cells());
    const canvas = page.getByRole('application', { name: /chart, 40 by 30 blocks$/ });
    const panel = page.getByRole('complementary', { name: 'Side panel' });
    const pick = async (key) => {
      for (let i = 0; i < 5 && (await ui('currentKey')) !== key; i++) await page.keyboard.press(']');
      eq(await ui('currentKey'), key, 'colour chosen');
    };

    // Two Berry rows with one Moss square between them: tidying it joins the rows.
    await page.evaluate(() => window.__editor.run('view.inspector'));
    await canvas.focus();
    await page.keyboard.press('d');
    await pick(2);
    await drag([0, 10], [39, 10]);
    await drag([0, 12], [39, 12]);
    await pick(3);
    const at = await centre(20, 11);
    await page.mouse.click(at.x, at.y);
    const drawn = await cells();
    eq(drawn[11 * 40 + 20], 3, 'the speck is drawn');
    const steps = (await labels()).length;

    await test('Tidy from the chart section by keys: one place to look at, and "Not this one" puts it back', async () => {
      await panel.getByRole('button', { name: /^Chart settings:/ }).focus();
      await page.keyboard.press('Enter');
      await tabTo(page, 'Tidy rows and colors');
      await page.keyboard.press('Enter');
      const review = panel.getByRole('region', { name: 'Tidy rows and colors' });
      await review.getByText('1 place needs a look — here is the first one.').waitFor();
      ok(await review.getByText('Place 1 of 1').first().isVisible(), 'place count shown');
      await review.getByRole('button', { name: 'Not this one' }).focus();
      await page.keyboard.press('Enter');
      await review.getByText('1 place put back.').waitFor();
      ok(await review.getByText('This chart is already tidy. Nothing to change.').isVisible(), 'nothing left to change');
      eq(await review.getByRole('button', { name: 'Apply' }).isDisabled(), true, 'Apply disabled');
      await tabTo(page, 'Leave it');
      await page.keyboard.press('Enter');
      eq(await ui('enhance'), null, 'closed');
    });

    await test('Next place goes to it and says where; Apply writes one step; Ctrl+Z restores the chart', async () => {
      await tabTo(page, 'Tidy rows and colors');
      await page.keyboard.press('Enter');
      const review = panel.getByRole('region', { name: 'Tidy rows and colors' });
      await review.getByText('1 place needs a look — here is the first one.').waitFor();
      await review.getByRole('button', { name: 'Next place' }).focus();
      await page.keyboard.press('Enter');
      eq(await page.evaluate(() => window.__editor.announced()), 'Place 1 of 1, row 12, column 21', 'spoken');
      await tabTo(page, 'Apply');
      await page.keyboard.press('Enter');
      eq((await labels()).slice(steps), ['Tidied rows and colors'], 'one step');
      eq((await cells())[11 * 40 + 20], 2, 'the speck became Berry');
      await page.keyboard.press('Control+z');
      eq(await cells(), drawn, 'undone');
    });

    await test('Tidy leaves a photo\'s kept details alone; switching "Leave kept details alone" off by keys tidies them too', async () => {
      // The Moss speck is a kept detail of the photo the chart was made from.
      await page.evaluate(() => window.__editor.setExtension('quillora.keptDetails', { version: 1, cols: 40, rows: 30, cells: { e: 'rle1', d: [0, 460, 1, 1, 0, 739] } }));
      await page.evaluate(() => window.__editor.run('chart.enhance'));
      const review = panel.getByRole('region', { name: 'Tidy rows and colors' });
      await review.getByText('Left the faces and details kept from the photo alone (1 square).').waitFor();
      ok(await review.getByText('This chart is already tidy. Nothing to change.').isVisible(), 'the kept speck stays');
      const keep = review.getByRole('switch', { name: 'Leave kept details alone' });
      eq(await keep.isChecked(), true, 'on by default');
      await keep.focus();
      await page.keyboard.press('Space');
      await review.getByText('1 place needs a look — here is the first one.').waitFor();
      eq(await review.getByText('Left the faces and details kept from the photo alone (1 square).').count(), 0, 'nothing said of kept details');
      await keep.focus();
      await page.keyboard.press('Space');
      await review.getByText('This chart is already tidy. Nothing to change.').waitFor();
      await review.getByRole('button', { name: 'Leave it' }).click();
      await page.evaluate(() => window.__editor.setExtension('quillora.keptDetails', undefined));
      eq(await cells(), drawn, 'nothing written');
    });

    await test('Check colors: Berry beside Moss is hard in gray, and "Show me" toggles where they touch by keys', async () => {
      await page.evaluate(() => window.__editor.run('color.check'));
      const check = panel.getByRole('region', { name: 'Check colors' });
      await check.getByRole('status').first().waitFor();
      await page.waitForFunction(() => !document.querySelector('.ql-colorcheck [role=status]')?.textContent?.startsWith('Checking'));
      eq(await check.getByRole('status').first().innerText(), '1 pair to look at', 'Berry beside Moss is listed');
      ok(await check.getByText('Hard in gray (photocopies, dim light).').isVisible(), 'its verdict');
      const show = check.getByRole('button', { name: 'Show me' });
      const lens = page.locator('.ql-lens');
      // The painted colour of the Moss square, read from the canvas itself (the banner lies over it).
      const mossAt = await centre(20, 11);
      const moss = () => page.evaluate(({ x, y }) => {
        const c = document.querySelector('canvas.ql-editor__canvas');
        const box = c.getBoundingClientRect();
        const k = c.width / box.width;
        return [...c.getContext('2d').getImageData(Math.round((x - box.left) * k), Math.round((y - box.top) * k), 1, 1).data.slice(0, 3)];
      }, mossAt);
      const gray = ([r, g, b]) => r === g && g === b;
      // The canvas repaints on the next frame after the lens changes, so read until it has.
      const mossOnceDrawn = async (wanted) => {
        let seen = await moss();
        for (let i = 0; i < 60 && !wanted(seen); i++) {
          await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
          seen = await moss();
        }
        return seen;
      };
      const real = await moss();
      ok(!gray(real), 'Moss is green on the chart');
      const mossSwatch = () => page.getByRole('option', { name: /^Moss/ }).first().locator('.ql-swatch__chip').evaluate((el) => getComputedStyle(el).backgroundColor);
      const realSwatch = await mossSwatch();
      {
        await show.first().focus();
        await page.keyboard.press('Enter');
        eq(await show.first().getAttribute('aria-pressed'), 'true', 'shown');
        ok(await lens.getByText(/^Showing where .* touch$/).isVisible(), 'the pill over the chart says which pair');
        ok(await lens.getByText('Showing your chart in gray, as a photocopy or dim light may show it.').isVisible(), 'the lens switched to gray, the only eyes it is hard for');
        ok(await lens.getByText('Only the screen changes. Saving, printing and pictures use your real colors.').isVisible(), 'the lens note');
        eq(await check.getByRole('radio', { name: 'Gray' }).isChecked(), true, 'the panel shows the lens in use');
        ok(gray(await mossOnceDrawn(gray)), 'the chart is drawn in gray');
        await page.keyboard.press('Enter');
        eq(await show.first().getAttribute('aria-pressed'), 'false', 'hidden again');
        eq(await lens.getByText(/^Showing where/).count(), 0, 'the pill went with it');
      }
      // The lens outlives the panel; "Back to normal" on the chart turns it off.
      await check.getByRole('radio', { name: 'Green-weak' }).focus();
      await page.keyboard.press('Space');
      ok(await lens.getByText('Showing your chart as green-weak eyes may see it.').isVisible(), 'the green-weak banner');
      ok((await mossSwatch()) !== realSwatch, 'the palette follows the lens');
      await check.getByRole('button', { name: 'Close' }).focus();
      await page.keyboard.press('Enter');
      eq(await check.count(), 0, 'closed');
      ok(await lens.getByText('Showing your chart as green-weak eyes may see it.').isVisible(), 'the lens stays after the panel closed');
      await lens.getByRole('button', { name: 'Back to normal' }).focus();
      await page.keyboard.press('Enter');
      eq(await lens.count(), 0, 'the banner is gone');
      eq(await mossOnceDrawn((c) => c.join() === real.join()), real, 'the chart is drawn in its real colours again');
      eq(await mossSwatch(), realSwatch, 'and the palette');
    });

    await test('Check colors: "Change Moss…" opens Moss with shades clear of Berry; taking one by keys makes the verdict clear, Ctrl+Z undoes it', async () => {
      await page.evaluate(() => window.__editor.run('color.check'));
      const check = panel.getByRole('region', { name: 'Check colors' });
      await page.waitForFunction(() => document.querySelector('.ql-colorcheck [role=status]')?.textContent === '1 pair to look at');
      const change = check.getByRole('button', { name: /^Change .*…$/ });
      const name = (await change.innerText()).replace(/^Change (.*)…$/, '$1');
      const partner = name === 'Moss' ? 'Berry' : 'Moss';
      await change.focus();
      await page.keyboard.press('Enter');
      eq(await ui('colorOpenKey') !== null, true, 'the colour is open');
      ok(await panel.getByRole('heading', { name: `Next to ${partner}` }).isVisible(), 'headed with the partner');
      const verdict = panel.locator('.ql-colorcheck__change [role=status]');
      eq(await verdict.innerText(), 'Still hard in gray', 'the live verdict before');
      const list = panel.getByRole('list', { name: `Close to ${name}, and easy to tell from ${partner}` });
      const steps = (await labels()).length;
      const before = await cells();
      await list.getByRole('button').first().focus();
      await page.keyboard.press('Enter');
      eq((await labels()).length, steps + 1, 'one step');
      await page.waitForFunction(() => document.querySelector('.ql-colorcheck__change [role=status]')?.textContent === 'Clear for everyone');
      await page.keyboard.press('Control+z');
      eq((await labels()).length, steps, 'undone');
      eq(await cells(), before, 'the squares never changed');
      await page.waitForFunction(() => document.querySelector('.ql-colorcheck__change [role=status]')?.textContent === 'Still hard in gray');
    });

    await test('Check colors: "Print with symbols" by keys, then "Make their symbols more different" as one step each; Ctrl+Z undoes both', async () => {
      await page.evaluate(() => window.__editor.run('color.check'));
      const check = panel.getByRole('region', { name: 'Check colors' });
      await page.waitForFunction(() => document.querySelector('.ql-colorcheck [role=status]')?.textContent === '1 pair to look at');
      const inColour = check.getByText('Your chart prints in color only. Symbols tell every color apart.');
      ok(await inColour.isVisible(), 'the crochet chart prints in colour');
      const symbols = check.getByRole('button', { name: 'Make their symbols more different' });
      eq(await symbols.count(), 0, 'no symbols to change while it prints in colour');
      const steps = (await labels()).length;
      await check.getByRole('button', { name: 'Print with symbols' }).focus();
      await page.keyboard.press('Enter');
      await check.getByText('Your printed chart uses symbols, so every color can be told apart on paper.').waitFor();
      eq(await page.evaluate(() => window.__editor.toasts.at(-1)), 'Your chart will print with symbols.', 'said');
      await symbols.focus();
      await page.keyboard.press('Enter');
      eq((await labels()).slice(steps), ['Print with symbols', 'Changed symbols'], 'one step each');
      await page.keyboard.press('Control+z');
      await page.keyboard.press('Control+z');
      eq((await labels()).length, steps, 'both undone');
      await inColour.waitFor();
    });

    await test('Enhance: pressing the top of the light dial points the light up, and the slider follows', async () => {
      await page.evaluate(() => window.__editor.run('edit.selectAll'));
      await page.evaluate(() => window.__editor.run('chart.shade'));
      const enhance = panel.getByRole('region', { name: 'Enhance' });
      await enhance.waitFor();
      const dial = enhance.locator('.ql-shading__dial');
      const box = await dial.boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + 4);
      const slider = enhance.getByRole('slider', { name: 'Light', exact: true });
      await page.waitForFunction(() => document.getElementById('ql-shading-angle')?.value === '90');
      eq(await slider.getAttribute('aria-valuetext'), 'Top, 90°', 'the slider says where the light comes from');
      await enhance.getByRole('button', { name: 'Cancel' }).focus();
      await page.keyboard.press('Enter');
      eq(await enhance.count(), 0, 'closed');
    });

    await test('Close lines: the preview line names the change, Enter on Apply writes one step, Ctrl+Z restores', async () => {
      await canvas.focus();
      await page.keyboard.press('d');
      await pick(2);
      await drag([5, 20], [9, 20]);
      await drag([11, 20], [14, 20]);
      const before = await cells();
      eq(before[20 * 40 + 10] === 2, false, 'the gap is open');
      const steps = (await labels()).length;
      await page.evaluate(() => window.__editor.run('chart.closeLines'));
      const review = panel.getByRole('region', { name: 'Close lines' });
      await review.getByText('Changes 1 block. Chart stays 40 × 30. No new colors.', { exact: true }).waitFor();
      const apply = review.getByRole('button', { name: 'Apply' });
      await page.waitForFunction(() => document.activeElement?.textContent === 'Apply');
      await page.keyboard.press('Enter');
      eq((await labels()).length, steps + 1, 'one step');
      eq((await cells())[20 * 40 + 10], 2, 'the gap is closed');
      ok(!(await apply.isVisible().catch(() => false)), 'the review closed');
      await canvas.focus();
      await page.keyboard.press('Control+z');
      eq(await cells(), before, 'Ctrl+Z restores the chart');
    });

    await test('the page logged no errors', async () => {
      eq(errors, [], 'page errors');
    });
  }, { viewport: { width: 1100, height: 760 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (e) {
  fail('the editor page', e);
}
finish();
