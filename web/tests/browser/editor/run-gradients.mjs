#!/usr/bin/env node
// The gradient tool and colorways in headless Chromium, used by mouse and
// keys: a drag with Shift, a small drag that opens the gradient, Delete on a
// stop in the gradient editor, the gradient line on the chart, and the
// colorways pop-over from the keyboard.
// Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';
import { editorPointer } from './pointer.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

try {
  await withPage('tests/browser/editor/editor-page.html#gradients,colorways', async (page, errors) => {
    const { centre } = editorPointer(page);
    const ui = (key) => page.evaluate((k) => window.__editor.ui(k), key);
    const labels = () => page.evaluate(() => window.__editor.labels());
    const gradients = () => page.evaluate(() => window.__editor.gradientLayers());
    const panel = page.getByRole('complementary', { name: 'Side panel' });

    await test('a mouse drag with Shift held paints a level gradient on a layer of its own in one step', async () => {
      await page.evaluate(() => window.__editor.run('view.inspector'));
      await page.getByRole('toolbar', { name: /tools/i }).getByRole('button', { name: 'Gradient', exact: true }).click();
      eq(await page.evaluate(() => window.__editor.tool()), 'gradient', 'the gradient tool from the rail');
      const before = (await labels()).length;
      const a = await centre(2, 4), b = await centre(20, 7);
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2);
      await page.keyboard.down('Shift');
      await page.mouse.move(b.x, b.y);
      await page.mouse.move(b.x + 1, b.y);
      await page.mouse.up();
      await page.keyboard.up('Shift');
      eq((await labels()).slice(before), ['Added a gradient'], 'one step');
      const [layer] = await gradients();
      eq(layer.gradient.start, { col: 2, row: 4 }, 'start');
      eq(layer.gradient.end, { col: 20, row: 4 }, 'Shift kept it level');
    });

    await test('a drag of 4 px is a click: it opens the gradient under it', async () => {
      await page.evaluate(() => window.__editor.run('tool.gradient'));
      const [layer] = await gradients();
      const before = (await labels()).length;
      const p = await centre(10, 10);
      await page.mouse.move(p.x, p.y);
      await page.mouse.down();
      await page.mouse.move(p.x + 4, p.y);
      await page.mouse.up();
      eq((await labels()).length, before, 'nothing painted');
      eq(await ui('gradientEditorTargetLayer'), layer.id, 'the layer is open for editing');
      ok(await panel.getByText(/^Editing /).first().isVisible(), 'the panel says so');
    });

    await test('in the gradient editor Delete removes a selected stop, never below two', async () => {
      await panel.getByRole('button', { name: 'Gradient Editor…' }).click();
      const dialog = page.getByRole('dialog', { name: 'Gradient Editor' });
      const bar = dialog.getByRole('group', { name: 'Gradient bar' });
      // The dialog opens with Done in view; in a short side panel the bar is scrolled to first, as a person would.
      await bar.scrollIntoViewIfNeeded();
      const box = await bar.boundingBox();
      await page.mouse.click(box.x + box.width * 0.5, box.y + 3);
      eq((await ui('gradientDraft')).stops.length, 3, 'a click on the bar adds a stop');
      await bar.getByRole('button', { name: /^Color stop 2,/ }).focus();
      await page.keyboard.press('Delete');
      eq((await ui('gradientDraft')).stops.length, 2, 'Delete removed it');
      await bar.getByRole('button', { name: /^Color stop 1,/ }).focus();
      await page.keyboard.press('Delete');
      eq((await ui('gradientDraft')).stops.length, 2, 'two stay');
      await dialog.getByRole('button', { name: 'Done' }).click();
      eq(await ui('gradientEditorOpen'), false, 'closed');
    });

    await test('the gradient line: an end dragged to a square, a click adding a stop, Delete, a palette colour on the selected stop', async () => {
      const [layer] = await gradients();
      const line = page.getByRole('group', { name: 'Gradient line' });
      ok(await line.isVisible(), 'the line shows while the layer is edited');
      const before = (await labels()).length;
      const end = await line.getByRole('button', { name: 'Gradient end' }).boundingBox();
      const to = await centre(12, 4);
      await page.mouse.move(end.x + end.width / 2, end.y + end.height / 2);
      await page.mouse.down();
      await page.mouse.move(to.x - 20, to.y + 3);
      await page.mouse.move(to.x + 2, to.y + 2);
      await page.mouse.up();
      eq((await labels()).slice(before), ['Changed the gradient'], 'one step on release');
      eq((await gradients()).find((l) => l.id === layer.id).gradient.end, { col: 12, row: 4 }, 'snapped to the square');
      const a = await centre(2, 4);
      await page.mouse.click((a.x + to.x) / 2, a.y);
      eq((await ui('gradientDraft')).stops.length, 3, 'a click on the line adds a stop');
      eq(await ui('gradientLineSelectedStop'), 1, 'and selects it');
      const swatch = page.locator('.ql-swatch').nth(2);
      const rgb = await swatch.locator('.ql-swatch__chip').evaluate((el) => getComputedStyle(el).backgroundColor);
      await swatch.click();
      const stop = (await gradients()).find((l) => l.id === layer.id).gradient.stops[1];
      eq(`rgb(${stop.color.r}, ${stop.color.g}, ${stop.color.b})`, rgb, 'the palette colour went to the stop');
      await line.getByRole('button', { name: /^Color stop 2,/ }).focus();
      await page.keyboard.press('Delete');
      eq((await ui('gradientDraft')).stops.length, 2, 'Delete removed it');
      eq((await gradients()).find((l) => l.id === layer.id).gradient.stops.length, 2, 'and the layer follows');
      await page.mouse.click((a.x + to.x) / 2, a.y);
      await page.waitForFunction(() => document.activeElement?.getAttribute('data-part') === 'stop-1');
      await page.keyboard.press('Backspace');
      eq((await ui('gradientDraft')).stops.length, 2, 'Backspace right after the click removes the new stop');
      await page.mouse.click((a.x + to.x) / 2, a.y);
      const dot = await line.getByRole('button', { name: /^Color stop 2,/ }).boundingBox();
      await page.mouse.move(dot.x + dot.width / 2, dot.y + dot.height / 2);
      await page.mouse.down();
      await page.mouse.move(dot.x + dot.width / 2, dot.y + 40);
      await page.mouse.move(dot.x + dot.width / 2, dot.y + 90);
      await page.mouse.up();
      eq((await gradients()).find((l) => l.id === layer.id).gradient.stops.length, 2, 'a stop dragged far off the line is removed');
      await line.getByRole('button', { name: /^Color stop 1,/ }).dblclick();
      eq([await ui('gradientEditorOpen'), await ui('gradientEditorFocusStop')], [true, 0], 'a double click opens the editor on the stop');
      await page.getByRole('dialog', { name: 'Gradient Editor' }).getByRole('button', { name: 'Done' }).click();
    });

    await test('colorways by keyboard: open, add, switch back, rename', async () => {
      const open = page.getByRole('button', { name: 'Colorways: Original' });
      await open.focus();
      await page.keyboard.press('Enter');
      const pop = page.getByRole('dialog', { name: 'Colorways' });
      eq(await pop.count(), 1, 'the pop-over');
      await pop.getByRole('button', { name: 'Add colorway' }).focus();
      await page.keyboard.press('Enter');
      const record = await page.evaluate(() => window.__editor.extension('quillora.colorways'));
      eq(record.colorways.map((c) => c.name), ['Original', 'Colorway'], 'added');
      eq(record.activeId, 'colorway-2', 'the new one is active');
      await pop.getByRole('button', { name: /Original$/ }).first().focus();
      await page.keyboard.press('Enter');
      eq((await page.evaluate(() => window.__editor.extension('quillora.colorways'))).activeId, 'original', 'switched back');
      await pop.getByRole('button', { name: 'Rename Colorway' }).focus();
      await page.keyboard.press('Enter');
      const field = pop.getByRole('textbox', { name: 'Colorway name, Colorway' });
      await field.fill('Winter');
      await page.keyboard.press('Enter');
      eq((await page.evaluate(() => window.__editor.extension('quillora.colorways'))).colorways[1].name, 'Winter', 'renamed');
      await page.keyboard.press('Escape');
      eq(await pop.count(), 0, 'Escape closes it');
      const tail = (await labels()).slice(-3);
      eq(tail, ['Add colorway', 'Switch colorway', 'Rename colorway'], 'one step each');
    });

    if (errors.length) fail('page errors', errors.join('\n'));
  }, { viewport: { width: 1100, height: 760 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (err) {
  fail('the gradient page', String(err?.stack ?? err));
}
finish();
