#!/usr/bin/env node
// The chart editor in headless Chromium, used as a person would: mouse, Shift,
// Ctrl+wheel, a finger and a pen on the canvas. Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';
import { editorPointer } from './pointer.mjs';
import { chartSectionChecks } from './chart-section.mjs';
import { garmentLabelChecks } from './garment-labels.mjs';
import { myYarnChecks } from './my-yarn.mjs';
import { clipArtChecks } from './clip-art.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

const COLS = 40;
const painted = (cells) => cells.flatMap((v, i) => (v ? [[i % COLS, Math.floor(i / COLS), v]] : []));

try {
  await withPage('tests/browser/editor/editor-page.html', async (page, errors) => {
    const { centre, drag } = editorPointer(page);
    const cells = () => page.evaluate(() => window.__editor.cells());
    const labels = () => page.evaluate(() => window.__editor.labels());

    await test('a mouse stroke paints the squares it crosses as one step', async () => {
      const a = await centre(2, 2), b = await centre(8, 2);
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      for (let k = 1; k <= 6; k++) await page.mouse.move(a.x + ((b.x - a.x) * k) / 6, a.y);
      await page.mouse.up();
      eq(painted(await cells()), [2, 3, 4, 5, 6, 7, 8].map((c) => [c, 2, 2]), 'painted squares');
      eq(await labels(), ['Drew 7 blocks in Berry'], 'history');
    });

    await test('Shift-click draws a straight line from the last painted square', async () => {
      const c = await centre(8, 6);
      await page.keyboard.down('Shift');
      await page.mouse.click(c.x, c.y);
      await page.keyboard.up('Shift');
      const column = painted(await cells()).filter(([col]) => col === 8).map(([, row]) => row);
      eq(column, [2, 3, 4, 5, 6], 'line down column 8');
      eq((await labels()).length, 2, 'one more step');
    });

    await test('a stroke changes nothing in the page but the canvas until it ends, then the panels show it', async () => {
      const a = await centre(2, 20), b = await centre(14, 20);
      const swatch = page.locator('.ql-swatch').nth(1);
      const label = await swatch.getAttribute('aria-label');
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      // The stroke's start may change the page once (Undo waits while it is open): watch from a little later.
      await page.waitForTimeout(300);
      await page.evaluate(() => {
        window.__strokeChanges = [];
        window.__strokeWatch = new MutationObserver((list) => {
          for (const m of list) window.__strokeChanges.push(`${m.type} ${m.attributeName ?? ''} ${m.target.nodeName} ${m.target.className ?? ''}`);
        });
        window.__strokeWatch.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
      });
      // Longer than the panels' 200 ms pace while an edit is open, one move a frame or so.
      for (let k = 1; k <= 24; k++) {
        await page.mouse.move(a.x + ((b.x - a.x) * k) / 24, a.y);
        await page.waitForTimeout(20);
      }
      const during = await page.evaluate(() => {
        window.__strokeWatch.disconnect();
        return window.__strokeChanges;
      });
      await page.mouse.up();
      eq(during, [], 'DOM changes during the stroke');
      eq(painted(await cells()).filter(([, r]) => r === 20).map(([c]) => c), [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14], 'every square under the pointer');
      await page.waitForFunction((before) => document.querySelectorAll('.ql-swatch')[1]?.getAttribute('aria-label') !== before, label, { timeout: 5000 });
      eq((await labels()).at(-1), 'Drew 13 blocks in Berry', 'one step');
    });

    await test('Ctrl+wheel zooms about the pointer; a plain wheel scrolls', async () => {
      const before = await page.evaluate(() => window.__editor.zoomPercent());
      const p = await centre(10, 10);
      await page.mouse.move(p.x, p.y);
      await page.keyboard.down('Control');
      await page.mouse.wheel(0, -200);
      await page.keyboard.up('Control');
      await page.waitForTimeout(50);
      const after = await page.evaluate(() => window.__editor.zoomPercent());
      ok(after > before * 1.1, `zoom ${before} → ${after}`);
      const origin = await page.evaluate(() => window.__editor.origin().originY);
      await page.mouse.wheel(0, 100);
      await page.waitForTimeout(50);
      eq(await page.evaluate(() => window.__editor.zoomPercent()), after, 'plain wheel keeps the zoom');
      ok((await page.evaluate(() => window.__editor.origin().originY)) !== origin, 'plain wheel moves the view');
    });

    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });

    await test('a finger stroke paints', async () => {
      const a = await centre(6, 12), b = await centre(10, 12);
      const before = painted(await cells()).length;
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: a.x, y: a.y, id: 1 }] });
      for (let k = 1; k <= 5; k++) {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: a.x + ((b.x - a.x) * k) / 5, y: a.y, id: 1 }] });
        await page.waitForTimeout(30);
      }
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.waitForTimeout(50);
      const row = painted(await cells()).filter(([, r]) => r === 12).map(([c]) => c);
      eq(row, [6, 7, 8, 9, 10], 'row 12');
      eq(painted(await cells()).length, before + 5, 'five more squares');
      eq((await labels()).at(-1), 'Drew 5 blocks in Berry');
    });

    await test('a pen stroke paints', async () => {
      const a = await centre(6, 15), b = await centre(9, 15);
      const pen = (type, p, buttons) => cdp.send('Input.dispatchMouseEvent', {
        type, x: p.x, y: p.y, button: type === 'mouseMoved' ? 'none' : 'left', buttons, clickCount: 1, pointerType: 'pen',
      });
      await pen('mousePressed', a, 1);
      for (let k = 1; k <= 3; k++) await pen('mouseMoved', { x: a.x + ((b.x - a.x) * k) / 3, y: a.y }, 1);
      await pen('mouseReleased', b, 0);
      await page.waitForTimeout(50);
      const row = painted(await cells()).filter(([, r]) => r === 15).map(([c]) => c);
      eq(row, [6, 7, 8, 9], 'row 15');
      eq((await labels()).at(-1), 'Drew 4 blocks in Berry');
    });

    await test('keys reach the editor through the commands: tools, cursor, Enter, undo, redo and zoom', async () => {
      await page.getByRole('application', { name: 'Chart' }).focus();
      const tools = [];
      for (const k of ['e', 'f', 'd']) {
        await page.keyboard.press(k);
        tools.push(await page.evaluate(() => window.__editor.tool()));
      }
      eq(tools, ['erase', 'fill', 'draw'], 'E, F, D');
      await page.keyboard.press('Home');
      await page.keyboard.press('Control+Home');
      eq(await page.evaluate(() => window.__editor.cursor()), { col: 0, row: 0 }, 'Ctrl+Home');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Shift+ArrowDown');
      eq(await page.evaluate(() => window.__editor.cursor()), { col: 1, row: 10 }, 'cursor keys');
      const before = await page.evaluate(() => window.__editor.position());
      await page.keyboard.press('Enter');
      eq(painted(await cells()).filter(([c, r]) => c === 1 && r === 10).length, 1, 'Enter paints at the cursor');
      const steps = [];
      for (const chord of ['Control+z', 'Control+Shift+Z', 'Control+z', 'Control+y']) {
        await page.keyboard.press(chord);
        steps.push((await page.evaluate(() => window.__editor.position())) - before);
      }
      eq(steps, [0, 1, 0, 1], 'history steps');
      const zoom = await page.evaluate(() => window.__editor.zoomPercent());
      await page.keyboard.press('Control+Equal');
      await page.waitForTimeout(30);
      ok((await page.evaluate(() => window.__editor.zoomPercent())) > zoom, 'Ctrl+= zooms in');
    });

    await test('the tool rail by keyboard: arrows move along it, wrapping, Home and End, Enter picks the tool', async () => {
      const rail = page.getByRole('toolbar', { name: 'Tools' });
      await rail.getByRole('button', { name: 'Draw' }).focus();
      const focused = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
      await page.keyboard.press('ArrowDown');
      eq(await focused(), 'Fill', 'ArrowDown');
      await page.keyboard.press('Enter');
      eq(await page.evaluate(() => window.__editor.tool()), 'fill', 'Enter on Fill');
      eq(await rail.getByRole('button', { name: 'Fill' }).getAttribute('aria-pressed'), 'true', 'Fill pressed');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('ArrowUp');
      const last = await focused();
      await page.keyboard.press('Home');
      eq(await focused(), 'Draw', 'Home');
      await page.keyboard.press('End');
      eq(await focused(), last, 'End is where ArrowUp wrapped to');
      ok(['Undo', 'Redo'].includes(last), `last enabled button ${last}`);
      await page.getByRole('application', { name: 'Chart' }).focus();
    });

    await test('each rail button shows its tool\'s picture and is named by its tool, with the name as its tool tip', async () => {
      const rail = page.getByRole('toolbar', { name: 'Tools' });
      const buttons = await rail.evaluate((el) =>
        [...el.querySelectorAll(':scope > .ql-rail__buttons > button')].map((b) => ({ name: b.getAttribute('aria-label'), icon: !!b.querySelector('svg'), text: b.textContent.trim() })),
      );
      ok(buttons.length >= 9, `${buttons.length} buttons`);
      for (const b of buttons) {
        ok(b.name && b.icon, `${b.name} has a picture`);
        // Only a labelled button (Clip art) shows text, and then its whole name: never a bare letter.
        ok(b.text === '' || b.text === b.name, `${b.name} shows "${b.text}"`);
      }
      await rail.getByRole('button', { name: 'Erase' }).hover();
      await page.waitForTimeout(650);
      const tip = await rail.getByRole('tooltip').textContent();
      ok(tip.startsWith('Erase · '), tip);
      await page.mouse.move(0, 0);
    });

    await test('the history panel lists the steps; pressing the opened chart goes back to it', async () => {
      const steps = await page.evaluate(() => window.__editor.position());
      await page.evaluate(() => window.__editor.run('edit.undoHistory'));
      const panel = page.getByRole('complementary', { name: 'Side panel' });
      await panel.getByRole('button', { name: 'Opened chart' }).click();
      eq(await page.evaluate(() => window.__editor.position()), 0, 'back to the start');
      eq(await panel.locator('.ql-history__entry--undone').count(), steps, 'every step marked undone');
      await panel.getByRole('button', { name: 'Back' }).click();
      eq(await panel.getByRole('button', { name: 'Opened chart' }).count(), 0, 'history closed');
    });

    await test('the zoom control by keyboard: a typed percentage zooms, a bad one shows the range and keeps the field', async () => {
      const group = page.getByRole('group', { name: 'Chart zoom' });
      await group.getByRole('button', { name: /%$/ }).focus();
      await page.keyboard.press('Enter');
      const field = group.getByRole('textbox', { name: 'Zoom percentage' });
      await page.keyboard.type('150 %');
      await page.keyboard.press('Enter');
      await page.waitForTimeout(50);
      eq(Math.round(await page.evaluate(() => window.__editor.zoomPercent())), 150, 'zoomed to 150');
      eq(await group.getByRole('button', { name: '150%' }).count(), 1, 'back to the button');
      await group.getByRole('button', { name: '150%' }).click();
      await page.keyboard.type('lots');
      await page.keyboard.press('Enter');
      const message = await group.getByRole('alert').innerText();
      ok(/^Enter a percentage from [\d,]+% to [\d,]+%\.$/.test(message), `range message: ${message}`);
      eq(await field.count(), 1, 'field stays open');
      const position = await page.evaluate(() => window.__editor.position());
      await page.keyboard.press('Control+z');
      eq(await page.evaluate(() => window.__editor.position()), position, 'keys in the group never reach the editor');
      await page.keyboard.press('Escape');
      eq(await field.count(), 0, 'Escape gives up');
      const slider = group.getByRole('slider', { name: 'Zoom' });
      await slider.focus();
      await page.keyboard.press('End');
      await page.waitForTimeout(50);
      const max = Number(await slider.getAttribute('aria-valuemax'));
      eq(Number(await slider.getAttribute('aria-valuenow')), max, 'End goes to the largest zoom');
      await page.keyboard.press('ArrowLeft');
      await page.waitForTimeout(50);
      ok(Number(await slider.getAttribute('aria-valuenow')) < max, 'Left zooms out');
      await group.getByRole('button', { name: 'Fit' }).click();
    });

    await test('a dragged selection is copied with Ctrl+C, pasted with Ctrl+V, moved by arrows and placed with Enter', async () => {
      const canvas = page.getByRole('application', { name: /^Start, .* chart, 40 by 30 blocks$/ });
      await canvas.focus();
      await page.keyboard.press('d');
      await drag([3, 20], [5, 20]);
      await page.keyboard.press('s');
      eq(await page.evaluate(() => window.__editor.tool()), 'select', 'S picks the select tool');
      await drag([3, 20], [5, 21]);
      eq(await page.evaluate(() => window.__editor.selection()), { col: 3, row: 20, cols: 3, rows: 2 }, 'selection');
      await page.keyboard.press('Control+c');
      const hover = await centre(10, 5);
      await page.mouse.move(hover.x, hover.y);
      await page.keyboard.press('Control+v');
      eq(await page.evaluate(() => window.__editor.floating()), 'paste', 'a piece floats');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Enter');
      eq(await page.evaluate(() => window.__editor.floating()), null, 'placed');
      const row5 = painted(await cells()).filter(([, r]) => r === 5).map(([c, , v]) => [c, v]);
      eq(row5, [[12, 2], [13, 2], [14, 2]], 'the piece two squares right of the pointer');
      eq((await labels()).at(-1), 'Pasted on a new layer, Pasted 1', 'one step');
      await page.keyboard.press('Control+z');
      eq(painted(await cells()).filter(([, r]) => r === 5), [], 'undo takes the paste back');
    });

    await test('swatches by keyboard and right click: arrows move along the strip, Shift+F10 and right click open the colour menu', async () => {
      const strip = page.getByRole('listbox', { name: 'Colors' });
      const berry = strip.getByRole('option', { name: /^Berry, color B/ });
      await berry.focus();
      await page.keyboard.press('ArrowRight');
      ok(/^Moss/.test(await page.evaluate(() => document.activeElement.getAttribute('aria-label'))), 'Right moves to Moss');
      await page.keyboard.press('Home');
      ok(/^Cream/.test(await page.evaluate(() => document.activeElement.getAttribute('aria-label'))), 'Home goes to Cream');
      await page.keyboard.press('Shift+F10');
      const menu = page.getByRole('menu', { name: 'More for Cream' });
      eq(await menu.count(), 1, 'the menu opens from the keyboard');
      eq(await menu.getByRole('menuitem').first().innerText(), 'Edit color…', 'first entry');
      await page.keyboard.press('Escape');
      eq(await menu.count(), 0, 'Escape closes it');

      const moss = strip.getByRole('option', { name: /^Moss/ });
      await moss.click({ button: 'right' });
      await page.getByRole('menu', { name: 'More for Moss' }).getByRole('menuitem', { name: 'Delete color' }).click();
      eq(await strip.getByRole('option', { name: /^Moss/ }).count(), 0, 'Moss deleted');
      eq(await page.evaluate(() => window.__editor.labels().at(-1)), 'Deleted Moss', 'one step');
      await page.evaluate(() => window.__editor.run('edit.undo'));
      eq(await strip.getByRole('option', { name: /^Moss/ }).count(), 1, 'undo brings it back');
    });

    await test('Add color: a starter colour becomes the current colour; a bad hex shows its message', async () => {
      await page.getByRole('button', { name: 'Add color' }).click();
      const dialog = page.getByRole('dialog', { name: 'Pick a color' });
      await dialog.getByRole('textbox', { name: 'Hex' }).fill('#12');
      eq(await dialog.getByRole('alert').innerText(), 'Type 3 or 6 hex digits, like #1F3A5F.');
      await dialog.getByRole('button', { name: 'Navy' }).click();
      await dialog.getByRole('button', { name: 'Add this color' }).click();
      eq(await dialog.count(), 0, 'closed');
      const current = page.getByRole('listbox', { name: 'Colors' }).getByRole('option', { selected: true });
      ok(/^Navy, color D/.test(await current.getAttribute('aria-label')), 'Navy added and current');
    });

    await test('layers by keyboard and right click: a new layer, its menu, merge down as one step, refused onto a hidden layer', async () => {
      await page.evaluate(() => window.__editor.run('layers.new'));
      const list = page.getByRole('listbox', { name: 'Layers' });
      eq(await list.getByRole('option').count(), 2, 'two layers');
      await list.focus();
      await page.keyboard.press('Shift+F10');
      const menu = page.getByRole('menu', { name: /^Layer \d+$/ });
      eq(await menu.count(), 1, 'the layer menu opens from the keyboard');
      await page.keyboard.press('Escape');
      await page.keyboard.press('ArrowDown');
      ok(/^Background, stitches layer, active, shown, unlocked, 2 of 2 from the top$/.test(await list.getByRole('option', { selected: true }).getAttribute('aria-label')), 'Down makes the lower layer active');
      await page.keyboard.press(' ');
      ok(/hidden/.test(await list.getByRole('option', { selected: true }).getAttribute('aria-label')), 'Space hides it');
      await page.keyboard.press('ArrowUp');
      const before = await page.evaluate(() => window.__editor.position());
      await list.getByRole('option', { selected: true }).click({ button: 'right' });
      await page.getByRole('menu').getByRole('menuitem', { name: 'Merge into layer below' }).click();
      eq(await page.evaluate(() => window.__editor.toasts.at(-1)), 'Background is hidden. Show it to merge.', 'refused, naming it');
      eq(await page.evaluate(() => window.__editor.position()), before, 'nothing changed');
      await list.getByRole('button', { name: 'Show Background' }).click();
      await list.getByRole('option', { selected: true }).click({ button: 'right' });
      await page.getByRole('menu').getByRole('menuitem', { name: 'Merge into layer below' }).click();
      eq(await list.getByRole('option').count(), 1, 'merged');
      eq(await page.evaluate(() => window.__editor.labels().at(-1)), 'Merged Layer 2 down', 'one step');
    });

    await test('the layer menu selects what is on a layer; rows show thumbnails; a long finger press opens the menu', async () => {
      const list = page.getByRole('listbox', { name: 'Layers' });
      eq(await list.locator('canvas.ql-layer__thumb').count(), await list.getByRole('option').count(), 'a thumbnail per row');
      const row = list.getByRole('option', { selected: true });
      await row.click({ button: 'right' });
      const menu = page.getByRole('menu');
      const why = async (name) => [await menu.getByRole('menuitem', { name }).isDisabled(), await menu.getByRole('menuitem', { name }).getAttribute('title')];
      eq(await why('Move up'), [true, 'Already at the top.'], 'the only layer cannot move up');
      eq(await why('Delete layer'), [true, 'A chart needs at least one layer.'], 'nor go');
      eq(await why('Merge all into one layer'), [true, 'There’s only one layer to merge.'], 'nor merge');
      await menu.getByRole('menuitem', { name: 'Select what’s on this layer' }).click();
      eq(await page.evaluate(() => window.__editor.tool()), 'select', 'select tool');
      ok(await page.evaluate(() => window.__editor.selection() !== null), 'a selection');
      await page.keyboard.press('Escape');

      const box = await row.boundingBox();
      const at = { x: box.x + 40, y: box.y + box.height / 2 };
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at.x, y: at.y, id: 1 }] });
      await page.waitForTimeout(200);
      eq(await page.getByRole('menu').count(), 0, 'no menu before 500 ms');
      await page.waitForTimeout(450);
      eq(await page.getByRole('menu').count(), 1, 'the menu after a long press');
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.keyboard.press('Escape');
    });

    await test('Highlight colour by keyboard: a preset or a colour of one’s own, kept by the host', async () => {
      const press = async (name) => {
        await page.getByRole('button', { name, exact: true }).focus();
        await page.keyboard.press('Enter');
      };
      await press('Highlight');
      await press('Highlight color');
      const picker = page.getByRole('dialog', { name: 'Highlight color' });
      eq(await picker.getByRole('radio').count(), 10, 'Own color, eight presets, Custom…');
      await picker.getByRole('radio', { name: 'Lime' }).focus();
      await page.keyboard.press('Enter');
      eq(await page.evaluate(() => window.__editor.spotlightColor()), { r: 163, g: 230, b: 20 }, 'Lime kept');
      await press('Highlight color');
      await picker.getByRole('radio', { name: 'Custom…' }).click();
      await picker.getByRole('textbox', { name: 'Hex' }).fill('#12');
      eq(await picker.getByRole('alert').innerText(), 'Type 3 or 6 hex digits, like #1F3A5F.');
      await picker.getByRole('textbox', { name: 'Hex' }).fill('#102030');
      await picker.getByRole('button', { name: 'Add this color' }).click();
      eq(await page.evaluate(() => window.__editor.spotlightColor()), { r: 16, g: 32, b: 48 }, 'own colour kept');
      await press('Highlight color');
      eq(await picker.getByRole('radio', { name: 'Custom…' }).getAttribute('aria-checked'), 'true', 'shown as chosen');
      await page.keyboard.press('Escape');
      eq(await picker.count(), 0, 'Escape closes it');
      await press('Highlight');
    });

    await test('the Yarn tab and shade picker: search, choose by keyboard, the card and the typed details', async () => {
      const strip = page.getByRole('listbox', { name: 'Colors' });
      await strip.getByRole('option', { name: /^Berry, color B/ }).focus();
      await page.evaluate(() => window.__editor.run('color.edit'));
      const panel = page.getByRole('complementary', { name: 'Side panel' });
      await panel.getByRole('tab', { name: 'Yarn' }).click();
      eq(await panel.getByText('Not matched to a yarn.').count(), 1, 'not matched yet');
      await panel.getByRole('button', { name: 'Match to a yarn…' }).click();
      eq(await panel.getByRole('heading', { name: 'Match Berry to a yarn' }).count(), 1, 'the picker');
      eq(await panel.getByRole('list', { name: 'Closest to Berry' }).getByRole('button').count(), 3, 'three closest');
      eq(await panel.getByRole('heading', { name: '3 made · 1 no longer made' }).count(), 1, 'the line’s shades counted');
      await page.keyboard.type('zzz');
      eq(await panel.getByRole('status').innerText(), 'Nothing matches “zzz”. Try a shade name, or its shade or item number.');
      await panel.getByRole('searchbox', { name: 'Shade name or number' }).fill('rose');
      const hits = panel.getByRole('list', { name: 'Shades' }).getByRole('button');
      eq(await hits.count(), 2, 'Rose and Old Rose');
      ok(/no longer made/.test(await hits.nth(1).innerText()), 'the gone shade last');
      await hits.first().focus();
      await page.keyboard.press('Enter');
      eq(await page.evaluate(() => window.__editor.labels().at(-1)), 'Matched Berry to Rose', 'one step');
      const card = panel.getByRole('group', { name: 'Yarn' });
      ok(/Rose[\s\S]*12[\s\S]*Knotty Soft[\s\S]*worsted \(medium, 4\) · 200 yd · 100 g[\s\S]*Your name for it: Berry/.test(await card.innerText()), 'the card');
      eq(await panel.getByRole('tab', { name: 'Color' }).count(), 0, 'no Color tab for a linked colour');
      eq(await strip.getByRole('option', { name: /^Berry/ }).getAttribute('title'), 'B · Berry · 12 · Knotty Soft · to buy', 'the swatch names the yarn, to buy');
      eq(await strip.getByRole('option', { name: /^Cream/ }).getAttribute('title'), 'A · Cream · your own color · to buy · Background color', 'and the others as one’s own');

      await panel.getByRole('button', { name: 'Type the details' }).click();
      const number = panel.getByRole('textbox', { name: 'Color number' });
      await number.fill('99');
      await number.press('Enter');
      const berry = await page.evaluate(() => window.__editor.palette().find((e) => e.name === 'Berry'));
      eq([berry.yarn.colorCode, berry.yarn.lineId], ['99', undefined], 'a new number drops the link');
      eq(await panel.getByText('Not matched to a yarn.').count(), 1, 'unlinked again');
      await panel.getByRole('button', { name: 'Match to a yarn…' }).click();
      await page.keyboard.press('Escape');
      eq(await panel.getByRole('button', { name: 'Match to a yarn…' }).count(), 1, 'Escape goes back to the panel');
      await panel.getByRole('button', { name: 'Back', exact: true }).click();
      eq(await panel.getByRole('tab', { name: 'Yarn' }).count(), 0, 'the colour panel closed');
    });

    await myYarnChecks(page, { test, eq, ok });
    await chartSectionChecks(page, { test, eq, ok });
    await clipArtChecks(page, { test, eq, ok });

    await test('the canvas is a named, focusable control and the page logged no errors', async () => {
      const canvas = page.getByRole('application', { name: 'Start, Pixel crochet (graphghan) chart, 40 by 30 blocks' });
      eq(await canvas.count(), 1, 'one chart canvas');
      eq(await canvas.getAttribute('tabindex'), '0');
      eq(errors, [], 'page errors');
    });
  }, { viewport: { width: 1000, height: 700 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (e) {
  fail('the editor page', e);
}
await garmentLabelChecks({ test, eq, ok, fail });
finish();
