#!/usr/bin/env node
// The editor's option panels in headless Chromium, used by keys and pointer:
// a tool's options, the selection panel and the outline panel.
// Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';
import { editorPointer } from './pointer.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

try {
  await withPage('tests/browser/editor/editor-page.html', async (page, errors) => {
    const { centre, drag } = editorPointer(page);
    const ui = (key) => page.evaluate((k) => window.__editor.ui(k), key);
    const labels = () => page.evaluate(() => window.__editor.labels());
    const canvas = page.getByRole('application', { name: /chart, 40 by 30 blocks$/ });
    const panel = page.getByRole('complementary', { name: 'Side panel' });

    await test('tool options follow the tool; arrow keys move along a choice row, wrapping; a switch shows its follow-up', async () => {
      // The page's editor is 800 px wide: the side panel is laid over the chart and opens on request.
      await page.evaluate(() => window.__editor.run('view.inspector'));
      await canvas.focus();
      await page.keyboard.press('f');
      const fill = panel.getByRole('region', { name: 'Fill options' });
      const how = fill.getByRole('radiogroup', { name: 'Fill' });
      await how.getByRole('radio', { name: 'Every block of this color' }).click();
      eq(await ui('fillEverywhere'), true, 'pointer chooses every block');
      await page.keyboard.press('ArrowRight');
      eq(await ui('fillEverywhere'), false, 'ArrowRight wraps to touching blocks');
      eq(await page.evaluate(() => document.activeElement?.textContent), 'Touching blocks', 'focus follows');
      eq(await page.evaluate(() => window.__editor.tool()), 'fill', 'the keys stayed in the panel');

      await canvas.focus();
      await page.keyboard.press('d');
      const draw = panel.getByRole('region', { name: 'Draw options' });
      await draw.getByRole('radiogroup', { name: 'Brush size' }).getByRole('radio', { name: '1', exact: true }).focus();
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      eq(await ui('brushSize'), 3, 'two steps right is 3');
      ok(await draw.getByText('3 × 3 — paints 9 blocks at a time.').isVisible(), 'the brush hint');
      eq(await draw.getByRole('radiogroup', { name: 'Mirror direction' }).count(), 0, 'no direction while mirror is off');
      await draw.getByRole('switch', { name: 'Mirror' }).click();
      eq(await ui('mirror'), 'leftRight', 'mirror on, left–right');
      await draw.getByRole('radiogroup', { name: 'Mirror direction' }).getByRole('radio', { name: 'Both' }).click();
      eq(await ui('mirror'), 'both', 'both');
      await draw.getByRole('switch', { name: 'Mirror' }).press('Space');
      eq(await ui('mirror'), 'off', 'Space turns it off again');
      await draw.getByRole('radiogroup', { name: 'Brush size' }).getByRole('radio', { name: '1', exact: true }).click();
    });

    await test('the selection panel: size, colours in the area with No stitch, an action as one step, Deselect closes it', async () => {
      await canvas.focus();
      await page.keyboard.press('d');
      await drag([3, 5], [5, 5]);
      await page.keyboard.press('s');
      await drag([3, 5], [5, 6]);
      const sel = panel.getByRole('region', { name: 'Selection · 3 × 2 blocks' });
      eq(await sel.count(), 1, 'the selection panel with its size');
      eq(await sel.getByRole('list', { name: 'Colors in this area' }).getByRole('listitem').allInnerTexts(), ['Berry: 3 blocks', 'No stitch: 3 blocks'], 'colours');
      const before = (await labels()).length;
      await sel.getByRole('button', { name: 'Flip top–bottom' }).click();
      eq((await labels()).length, before + 1, 'one step');
      eq(await sel.getByRole('list', { name: 'Colors in this area' }).getByRole('listitem').allInnerTexts(), ['Berry: 3 blocks', 'No stitch: 3 blocks'], 'same colours after the flip');
      await sel.getByRole('button', { name: 'Deselect' }).focus();
      await page.keyboard.press('Enter');
      eq(await page.evaluate(() => window.__editor.selection()), null, 'deselected');
      eq(await panel.getByRole('region', { name: /^Selection/ }).count(), 0, 'the panel is gone');
      eq(await panel.getByRole('region', { name: 'Select options' }).count(), 1, 'the select tool options are back');
    });

    await test('the outline panel: a typed thickness past the maximum becomes 10, Add outline makes one step', async () => {
      await page.evaluate(() => window.__editor.run('edit.outline'));
      const outline = panel.getByRole('region', { name: 'Outline', exact: true });
      eq(await outline.count(), 1, 'the outline view');
      ok(await outline.getByText('Around everything on the background.').isVisible(), 'the lede');
      const width = outline.getByRole('spinbutton', { name: 'Thickness' });
      await width.fill('25');
      await width.press('Enter');
      eq(await width.inputValue(), '10', 'clamped to the maximum');
      eq(await ui('outline').then((d) => d.width), 10, 'the draft too');
      await outline.getByRole('button', { name: 'Thinner' }).click();
      await outline.getByRole('radiogroup', { name: 'What to outline' }).getByRole('radio', { name: 'Whole design' }).focus();
      await page.keyboard.press('ArrowRight');
      eq((await ui('outline')).scope, 'shapes', 'ArrowRight picks every shape');
      await page.keyboard.press('ArrowRight');
      eq((await ui('outline')).scope, 'design', 'the selection is skipped while there is none, wrapping');
      await outline.getByRole('spinbutton', { name: 'Thickness' }).fill('1');
      await outline.getByRole('spinbutton', { name: 'Thickness' }).press('Enter');
      const result = await outline.getByRole('status').innerText();
      ok(/^Adds \d+ blocks of \w+\./.test(result), `result: ${result}`);
      const before = (await labels()).length;
      await outline.getByRole('button', { name: 'Add outline' }).click();
      eq((await labels()).slice(before), ['Added outline'], 'one step');
      eq(await panel.getByRole('region', { name: 'Outline', exact: true }).count(), 0, 'the view closed');
    });

    await test('the floating-piece panel: a typed angle turns the piece, Reset puts it back, Place it places it', async () => {
      await canvas.focus();
      await page.keyboard.press('s');
      await drag([3, 5], [5, 5]);
      await page.keyboard.press('Control+c');
      const spot = await centre(20, 20);
      await page.mouse.move(spot.x, spot.y);
      await page.keyboard.press('Control+v');
      eq(await page.evaluate(() => window.__editor.floating()), 'paste', 'a piece floats');
      const piece = panel.getByRole('region', { name: 'Pasted 1' });
      ok(await piece.getByText('On its own layer · not placed yet').isVisible(), 'the meta line');
      const angle = piece.getByRole('spinbutton', { name: 'Angle' });
      await angle.fill('90');
      await angle.press('Enter');
      // The panel follows a floating piece at most every 200 ms.
      await page.waitForTimeout(300);
      eq(await angle.inputValue(), '90', 'turned to 90°');
      eq(await page.evaluate(() => window.__editor.floating()), 'paste', 'Enter in the field does not place the piece');
      await piece.getByRole('button', { name: 'Reset the angle to 0°' }).click();
      await page.waitForTimeout(300);
      eq(await angle.inputValue(), '0', 'reset');
      const before = (await labels()).length;
      await piece.getByRole('button', { name: 'Place it' }).click();
      eq(await page.evaluate(() => window.__editor.floating()), null, 'placed');
      eq((await labels()).slice(before), ['Pasted on a new layer, Pasted 1'], 'one step');
    });

    await test('the page logged no errors', async () => {
      eq(errors, [], 'page errors');
    });
  }, { viewport: { width: 1100, height: 760 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (e) {
  fail('the editor page', e);
}
finish();
