#!/usr/bin/env node
// The font file panel with the keyboard, as a person uses it: the sharing
// switch by its name, the full licence shown and hidden, removing.
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';

const { test, eq, fail, finish } = checks();
try {
  await withPage('tests/browser/fonts/panel.html', async (page, errors) => {
    const asked = () => page.evaluate(() => window.__panel);

    await test('the sharing switch is reached by Tab, named, described and turned on with Space', async () => {
      const toggle = page.getByRole('switch', { name: 'Include this font in charts I share' });
      await page.keyboard.press('Tab');
      eq(await toggle.evaluate((el) => el === document.activeElement), true, 'focused first');
      eq(await toggle.getAttribute('aria-describedby') !== null, true, 'described');
      await page.keyboard.press('Space');
      eq((await asked()).shares, [true]);
      eq(await toggle.isChecked(), true, 'checked');
      await page.keyboard.press('Space');
      eq((await asked()).shares, [true, false]);
    });

    await test('Tab reaches Remove; Enter asks to remove the font', async () => {
      await page.keyboard.press('Tab');
      eq(await page.evaluate(() => document.activeElement?.textContent), 'Remove from your fonts');
      await page.keyboard.press('Enter');
      eq((await asked()).removes, 1);
    });

    await test('the chart copy’s full licence opens and closes from the keyboard', async () => {
      const show = page.getByRole('button', { name: 'Show the full license' });
      await page.keyboard.press('Tab');
      eq(await show.evaluate((el) => el === document.activeElement), true, 'licence button focused');
      await page.keyboard.press('Enter');
      const hide = page.getByRole('button', { name: 'Hide the full license' });
      eq(await hide.getAttribute('aria-expanded'), 'true');
      eq(await page.locator('pre').textContent(), 'Carried licence text');
      await page.keyboard.press('Enter');
      eq(await page.locator('pre').count(), 0, 'text hidden again');
    });

    eq(errors, [], 'page errors');
  }, { prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'opentype.js'] });
} catch (e) {
  fail('font file panel', e);
}
finish();
