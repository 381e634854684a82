#!/usr/bin/env node
// The written-instructions view in headless Chromium, by keyboard: stepping
// through the rows (the chart marks each), copying a row, and the format
// sheet reached by Tab. Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';
import { editorPointer } from './pointer.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

/** Tabs forward until the focused element has the accessible text; at most 60 presses. */
async function tabTo(page, name) {
  for (let i = 0; i < 60; i++) {
    await page.keyboard.press('Tab');
    const here = await page.evaluate(() => {
      const el = document.activeElement;
      return (el?.getAttribute('aria-label') || el?.closest('label')?.textContent || el?.textContent || '').trim();
    });
    if (here.startsWith(name)) return;
  }
  throw new Error(`Tab never reached ${name}`);
}

try {
  await withPage('tests/browser/editor/editor-page.html', async (page, errors) => {
    const { drag } = editorPointer(page);
    const ui = (key) => page.evaluate((k) => window.__editor.ui(k), key);
    const panel = page.getByRole('complementary', { name: 'Side panel' });
    const canvas = page.getByRole('application', { name: /chart, 40 by 30 blocks$/ });
    await page.evaluate(() => {
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (text) => { window.__copied = text; } } });
    });

    await test('Down steps through the rows and the chart marks each; Mod+C copies the current row', async () => {
      await canvas.focus();
      await page.keyboard.press('d');
      await drag([2, 29], [8, 29]);
      await drag([2, 28], [4, 28]);
      await page.evaluate(() => window.__editor.run('instructions.toggle'));
      const view = panel.getByRole('region', { name: 'Written instructions' });
      eq(await view.count(), 1, 'the view is open');
      const list = view.getByRole('listbox', { name: 'Rows' });
      await list.focus();
      await page.keyboard.press('ArrowDown');
      eq(await ui('instructionsRow'), 29, 'row 1 is the bottom chart row');
      await page.keyboard.press('ArrowDown');
      eq(await ui('instructionsRow'), 28, 'row 2 is the one above');
      eq(await list.getByRole('option', { selected: true }).count(), 1, 'one row is current');
      ok((await list.getByRole('option', { selected: true }).innerText()).startsWith('Row 2'), 'the current entry is Row 2');
      await page.keyboard.press('Control+c');
      await page.waitForFunction(() => typeof window.__copied === 'string');
      const copied = await page.evaluate(() => window.__copied);
      ok(copied.startsWith('Row 2'), `copied: ${copied}`);
      eq(await page.evaluate(() => window.__editor.cells().filter((k) => k !== 0).length), 10, 'the copy key left the chart alone');
      await page.keyboard.press('ArrowUp');
      eq(await ui('instructionsRow'), 29, 'Up goes back');
    });

    await test('the format sheet by Tab: a row label without {n} is refused, one with it is stored as a custom format', async () => {
      const view = panel.getByRole('region', { name: 'Written instructions' });
      await view.getByRole('listbox', { name: 'Rows' }).focus();
      await page.keyboard.press('Shift+Tab');
      for (let i = 0; i < 10 && !(await page.evaluate(() => document.activeElement?.textContent === 'Change')); i++) await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Enter');
      await tabTo(page, 'Customize…');
      await page.keyboard.press('Enter');
      const sheet = view.getByRole('dialog', { name: 'Customize format' });
      eq(await sheet.count(), 1, 'the sheet is open');
      await page.keyboard.press('Tab');
      await tabTo(page, 'Row label');
      await page.keyboard.press('Control+a');
      await page.keyboard.type('Row: ');
      await page.keyboard.press('Enter');
      eq(await sheet.getByRole('alert').innerText(), 'Include {n} where the row number goes.', 'refused');
      const before = await page.evaluate(() => window.__editor.labels().length);
      await page.keyboard.press('Control+a');
      await page.keyboard.type('R{n}. ');
      await page.keyboard.press('Enter');
      eq((await page.evaluate(() => window.__editor.labels())).slice(before), ['Change instruction format'], 'one step');
      await tabTo(page, 'Done');
      await page.keyboard.press('Enter');
      eq(await sheet.count(), 0, 'closed');
    });

    await test('the page logged no errors', async () => {
      eq(errors, [], 'page errors');
    });
  }, { viewport: { width: 1400, height: 900 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (e) {
  fail('the page', e);
}
finish();
