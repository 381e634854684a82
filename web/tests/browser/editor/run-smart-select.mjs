#!/usr/bin/env node
// The Select tool's "A thing" in headless Chromium over a stand-in model that
// picks same-coloured areas: hover, click, a second click, Grow by keys,
// Escape and Ctrl+Z. Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';
import { editorPointer } from './pointer.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

try {
  await withPage('tests/browser/editor/editor-page.html#smartSelect', async (page, errors) => {
    const { centre, drag } = editorPointer(page);
    const ui = (key) => page.evaluate((k) => window.__editor.ui(k), key);
    const selection = () => page.evaluate(() => window.__editor.selection());
    const model = () => page.evaluate(() => window.__editor.smartModel());
    const canvas = page.getByRole('application', { name: /chart, 40 by 30 blocks$/ });
    const panel = page.getByRole('complementary', { name: 'Side panel' });
    const options = panel.getByRole('region', { name: 'Select options' });
    const clickAt = async (col, row) => {
      const p = await centre(col, row);
      await page.mouse.click(p.x, p.y);
    };

    await test('"A thing": the status, a hover asks for the thing under the pointer, a click selects it, a second click adds', async () => {
      await page.evaluate(() => window.__editor.run('view.inspector'));
      await canvas.focus();
      await page.keyboard.press('d');
      await drag([3, 5], [6, 5]);
      await drag([10, 10], [10, 12]);
      await page.keyboard.press('s');
      await options.getByRole('radiogroup', { name: 'Shape' }).getByRole('radio', { name: 'A thing' }).click();
      eq(await ui('selectShape'), 'thing', 'the shape is "A thing"');
      await page.waitForFunction(() => window.__editor.ui('thingStatus') === 'ready');
      ok(await options.getByRole('status').filter({ hasText: 'Click a thing in your chart to select it. Click again to add to it.' }).isVisible(), 'the hint');
      const p = await centre(4, 5);
      await page.mouse.move(p.x, p.y);
      await page.waitForFunction(() => window.__editor.smartModel().masks.length > 0);
      eq((await model()).masks, [1], 'one hover, one point');
      eq(await selection(), null, 'hovering selects nothing');
      await clickAt(4, 5);
      await page.waitForFunction(() => window.__editor.selection() !== null);
      eq(await selection(), { col: 3, row: 5, cols: 4, rows: 1 }, 'the line is selected');
      await clickAt(10, 11);
      await page.waitForFunction(() => window.__editor.selection()?.rows === 8);
      eq(await selection(), { col: 3, row: 5, cols: 8, rows: 8 }, 'the second thing joins the first');
      eq((await model()).masks.at(-1), 2, 'the second click sends both points');
    });

    await test('Grow by keys widens the next thing; Escape clears the selection; Ctrl+Z takes back a click', async () => {
      await canvas.focus();
      await page.keyboard.press('Escape');
      eq(await selection(), null, 'Escape deselects');
      // With nothing selected the side panel shows the tool's options again.
      const grow = options.getByRole('button', { name: 'Grow more' });
      await grow.focus();
      await page.keyboard.press('Enter');
      await page.keyboard.press('Enter');
      eq(await ui('thingGrow'), 2, 'grow 2');
      await clickAt(4, 5);
      await page.waitForFunction(() => window.__editor.selection() !== null);
      eq(await selection(), { col: 1, row: 3, cols: 8, rows: 5 }, 'the line grown by two blocks all round');
      await canvas.focus();
      await page.keyboard.press('Control+z');
      eq(await selection(), null, 'Ctrl+Z takes the click back');
      eq((await model()).released, 0, 'the model stays while "A thing" is chosen');
      await options.getByRole('radiogroup', { name: 'Shape' }).getByRole('radio', { name: 'Box' }).click();
      eq((await model()).released, 1, 'leaving "A thing" lets the model go');
      eq(errors, [], 'no page errors');
    });
  }, { viewport: { width: 1100, height: 760 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (e) {
  fail('the page', e);
}
finish();
