#!/usr/bin/env node
// Progress tracking and chart notes in headless Chromium, as a person works:
// Right, Left, Home, End and Ctrl+Z on the canvas, a tap on a row, an edit
// key refused while tracking holds the chart, and the notes field by
// keyboard. Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';
import { editorPointer } from './pointer.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

try {
  await withPage('tests/browser/editor/editor-page.html', async (page, errors) => {
    const { drag, centre } = editorPointer(page);
    const tap = async (square) => {
      const at = await centre(...square);
      await page.mouse.click(at.x, at.y);
    };
    const record = () => page.evaluate(() => window.__editor.progress());
    const panel = page.getByRole('complementary', { name: 'Side panel' });
    const canvas = page.getByRole('application', { name: /chart, 40 by 30 blocks$/ });

    await test('tracking by keys on the canvas: Right marks rows, Left steps back, Home and End, Ctrl+Z undoes, Space moves on', async () => {
      await canvas.focus();
      await page.keyboard.press('d');
      await drag([2, 29], [8, 29]);
      await page.evaluate(() => window.__editor.run('progress.toggle'));
      const view = panel.getByRole('region', { name: 'Track progress' });
      eq(await view.count(), 1, 'the view is open');
      await canvas.focus();
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      eq((await record()).done, [0, 1, 2], 'three rows done');
      eq(await view.getByRole('listbox', { name: 'Rows' }).getByText('Completed').count(), 3, 'three checks in the list');
      await page.keyboard.press('ArrowLeft');
      eq((await record()).done, [0, 1], 'Left unmarks the row above');
      await page.keyboard.press('End');
      eq((await record()).current, 29, 'End goes to the last row');
      await page.keyboard.press('Home');
      eq((await record()).current, 0, 'Home goes to the first row');
      await page.keyboard.press('Control+z');
      eq((await record()).done, [0, 1, 2], 'Ctrl+Z undoes the last step');
      await page.keyboard.press('Control+Shift+z');
      eq((await record()).done, [0, 1], 'Ctrl+Shift+Z redoes it');
      await page.keyboard.press('Space');
      eq([(await record()).done, (await record()).current], [[0, 1, 2], 3], 'Space marks the place done and moves on');
      eq(await page.evaluate(() => window.__editor.cells().filter((k) => k !== 0).length), 7, 'the chart stayed as it was');
    });

    await test('a tap goes to the tapped row; an edit key is refused with the tracking message', async () => {
      await tap([5, 20]);
      eq((await record()).current, 9, 'row 10 (chart row 20 from the bottom) is current');
      await canvas.focus();
      await page.keyboard.press('Delete');
      const toasts = await page.evaluate(() => window.__editor.toasts);
      ok(toasts.some((m) => m === 'Track progress is on — leave it to edit' || m === 'Leave Track progress to edit'), `toasts: ${toasts.join(' | ')}`);
      eq(await page.evaluate(() => window.__editor.cells().filter((k) => k !== 0).length), 7, 'nothing was erased');
    });

    await test('the list by keyboard: Down moves the focus, Enter goes there', async () => {
      const list = panel.getByRole('listbox', { name: 'Rows' });
      await list.focus();
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      eq((await record()).current, 11, 'two rows further down the list');
      await page.evaluate(() => window.__editor.run('progress.toggle'));
      eq(await panel.getByRole('region', { name: 'Track progress' }).count(), 0, 'the view closed');
    });

    await test('the notes field by keyboard: typed, one undo step, closed with Close notes', async () => {
      const before = await page.evaluate(() => window.__editor.labels().length);
      await panel.getByRole('button', { name: /^Notes/ }).click();
      const view = panel.getByRole('region', { name: 'Notes' });
      eq(await view.count(), 1, 'the notes view is open');
      await view.getByRole('textbox', { name: 'Notes' }).focus();
      await page.keyboard.type('Use the soft yarn.');
      eq(await page.evaluate(() => window.__editor.notes()), 'Use the soft yarn.', 'the notes are the chart\'s');
      eq((await page.evaluate(() => window.__editor.labels())).slice(before), ['Changed chart details'], 'one undo step');
      await page.keyboard.press('Tab');
      await view.getByRole('button', { name: 'Close notes' }).focus();
      await page.keyboard.press('Enter');
      eq(await panel.getByRole('region', { name: 'Notes' }).count(), 0, 'closed');
      ok(await panel.getByText('Has notes').count() > 0, 'the Notes button says Has notes');
    });

    await test('the page logged no errors', async () => {
      eq(errors, [], 'page errors');
    });
  }, { viewport: { width: 1400, height: 900 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (e) {
  fail('the page', e);
}
finish();
