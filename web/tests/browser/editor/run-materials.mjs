#!/usr/bin/env node
// Materials and cost in headless Chromium, by keys: opened from the "Yarn
// needed" row, two near-identical blues matched into one shade in one step,
// a price typed (and a bad one refused), a swatch typed, and the cost
// section walked with Tab. Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

try {
  await withPage('tests/browser/editor/editor-page.html?materials', async (page, errors) => {
    const panel = page.getByRole('complementary', { name: 'Side panel' });
    const view = panel.getByRole('region', { name: 'Materials and cost' });
    const labels = () => page.evaluate(() => window.__editor.labels());
    const palette = () => page.evaluate(() => window.__editor.palette());
    const press = async (locator, key = 'Enter') => {
      await locator.focus();
      await page.keyboard.press(key);
    };
    const focused = () => page.evaluate(() => {
      const el = document.activeElement;
      return el ? (el.getAttribute('aria-label') || el.labels?.[0]?.textContent || el.textContent || '').trim() : '';
    });

    await test('the "Yarn needed" row says the typical estimate and opens the view with Enter', async () => {
      // 200 squares of worsted graphghan at 0.0584 yd, plus 10 %: about 13 yd.
      await page.evaluate(() => window.__editor.run('view.inspector'));
      const row = panel.getByRole('button', { name: 'Yarn needed: about 13 yd, estimate. Open Materials and cost' });
      eq(await row.count(), 1, 'the row and its label');
      await press(row);
      eq(await view.count(), 1, 'the view is open');
      ok((await view.innerText()).includes('Estimate. Typical for worsted graphghan: about 0.0584 yd per square, plus 10% for tails.'), 'the estimate line');
      eq(await view.getByRole('radio', { name: 'Typical' }).isChecked(), true, 'Typical chosen');
      ok((await view.innerText()).includes('Add a price for each yarn to see what it costs.'), 'no prices yet');
    });

    await test('"add the skein size ›" opens the colour\'s yarn fields in the skein-size field; Back returns', async () => {
      await press(view.getByRole('button', { name: 'Add the skein size of Cream' }));
      eq(await focused(), 'Yards per skein', 'the field has the focus');
      await page.keyboard.type('100');
      await page.keyboard.press('Enter');
      await press(panel.getByRole('button', { name: 'Back', exact: true }));
      const cream = view.getByRole('list', { name: 'Yarn for each color' }).getByRole('listitem').filter({ hasText: 'Cream' });
      ok((await cream.innerText()).includes('1 skein · to buy'), 'the skeins counted');
    });

    await test('"Match all colors" makes the two blues one shade in one undoable step', async () => {
      const before = (await labels()).length;
      await press(view.getByRole('button', { name: 'Match all colors' }));
      const after = await palette();
      eq(after.map((e) => e.yarn?.colorName), ['Sky', 'Milk'], 'two colours left, linked to their shades');
      eq((await labels()).length, before + 1, 'one step');
      ok((await view.getByRole('status').innerText()).startsWith('Matched'), 'the toast text under the button');
      eq(await view.getByRole('list', { name: 'Yarn for each color' }).getByRole('listitem').count(), 2, 'two rows');
      await page.evaluate(() => window.__editor.run('edit.undo'));
      eq((await palette()).length, 3, 'undo brings both blues back');
      await page.evaluate(() => window.__editor.run('edit.redo'));
      eq((await palette()).length, 2, 'redo');
    });

    await test('a price typed with a comma is kept; a negative one is marked and the old one stays', async () => {
      // The page's region may or may not give a currency of its own: choose one.
      const change = view.getByRole('button', { name: 'Change', exact: true });
      if (await change.count()) await press(change);
      await view.getByRole('combobox', { name: 'Money shown in' }).selectOption('GBP');
      ok((await view.innerText()).includes('Money shown in British Pound (GBP).'), 'the currency line');
      const price = view.getByRole('textbox', { name: 'Price of one skein of Blue' });
      await price.focus();
      await page.keyboard.type('12,5');
      await page.keyboard.press('Enter');
      eq(await price.inputValue(), '12.5', 'stored as 12.5');
      // Both colours are of one library line, so they share its price (drawn on the next render).
      const cream = view.getByRole('textbox', { name: 'Price of one skein of Cream' });
      await page.waitForFunction((el) => el.value === '12.5', await cream.elementHandle(), { timeout: 5000 }).catch(() => {});
      eq(await cream.inputValue(), '12.5', 'one price per line');
      await view.getByText('Yarn for this project: £25.00').first().waitFor({ timeout: 5000 }).catch(() => {});
      ok((await view.innerText()).includes('Yarn for this project: £25.00'), 'two skeins at £12.50');
      await price.fill('');
      await page.keyboard.type('-3');
      await page.keyboard.press('Enter');
      eq(await price.getAttribute('aria-invalid'), 'true', 'marked');
      eq(await view.getByRole('alert').innerText(), 'Enter an amount from 0 to 1,000,000.', 'why');
      ok((await view.innerText()).includes('£25.00'), 'the old price kept');
      await price.fill('12.5');
      await page.keyboard.press('Enter');
      eq(await price.getAttribute('aria-invalid'), null, 'fixed');
    });

    await test('a swatch typed by keys is one "Set your swatch" step', async () => {
      await press(view.getByRole('radio', { name: 'My swatch' }), 'Space');
      const amount = view.getByRole('textbox', { name: 'Yarn used' });
      await amount.focus();
      await page.keyboard.type('10');
      await page.keyboard.press('Tab');
      eq(await focused(), 'yd', 'the unit comes next');
      await page.keyboard.press('Tab');
      await page.keyboard.type('100');
      await page.keyboard.press('Enter');
      eq((await labels()).at(-1), 'Set your swatch', 'the step');
      ok((await view.innerText()).includes('About 0.1 yd per square, plus 10% for tails.'), 'the result line');
      const count = (await labels()).length;
      await page.keyboard.press('Enter');
      eq((await labels()).length, count, 'the same swatch again adds no step');
      eq(await panel.getByRole('button', { name: /^Back$/ }).count(), 1, 'a way back');
    });

    await test('Tab walks the cost section: time, its steppers, the rate, then the currency', async () => {
      await press(view.getByRole('button', { name: 'Add your time' }));
      const hours = view.getByRole('textbox', { name: 'Hours' });
      await hours.focus();
      await page.keyboard.type('2');
      await page.keyboard.press('Tab');
      eq((await labels()).at(-1), 'Set your time', 'hours set on leaving the field');
      eq(await focused(), 'One hour less', 'then one hour less');
      await page.keyboard.press('Tab');
      eq(await focused(), 'One hour more', 'then one hour more');
      await page.keyboard.press('Enter');
      eq(await page.evaluate(() => window.__editor.extension('quillora.cost')), { version: 1, hours: 3 }, 'one hour more');
      await page.keyboard.press('Tab');
      eq(await focused(), 'Hourly rate', 'then the rate');
      await page.keyboard.type('10');
      await page.keyboard.press('Tab');
      ok((await view.innerText()).includes('Yarn and your time: £55.00'), 'yarn £25 and 3 hours at £10');
      eq(await focused(), 'Change', 'then the currency');
    });

    if (errors.length) fail('page errors', errors.join('\n'));
  }, { viewport: { width: 1100, height: 900 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (err) {
  fail('the materials page', String(err?.stack ?? err));
}
finish();
