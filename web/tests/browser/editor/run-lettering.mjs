#!/usr/bin/env node
// Borders, motif drafts and the objects library in headless Chromium, used
// by keys and mouse: the border tool from the rail, its panel by keys, the
// draft dragged and placed, Ctrl+Z, and a motif saved and used from the
// library panel. Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';
import { editorPointer } from './pointer.mjs';

const { test, eq, eqSoon, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

try {
  await withPage('tests/browser/editor/editor-page.html', async (page, errors) => {
    const { drag, centre } = editorPointer(page);
    const ui = (key) => page.evaluate((k) => window.__editor.ui(k), key);
    const labels = () => page.evaluate(() => window.__editor.labels());
    const cells = () => page.evaluate(() => window.__editor.cells());
    const panel = page.getByRole('complementary', { name: 'Side panel' });
    const bar = panel.getByRole('region', { name: 'Placing' });

    await test('the border tool from the rail by keys opens a draft with its size, hint and buttons', async () => {
      await page.evaluate(() => window.__editor.run('view.inspector'));
      const rail = page.getByRole('toolbar', { name: 'Tools' });
      await rail.getByRole('button', { name: 'Border', exact: true }).focus();
      await page.keyboard.press('Enter');
      eq(await page.evaluate(() => window.__editor.tool()), 'border', 'Enter on Border');
      eq(await ui('draftOpen'), true, 'a draft is open');
      eq(await ui('draftPos'), '1,1', 'at the margin');
      ok(await bar.getByText('38 × 28').isVisible(), 'the size shows');
      ok(await bar.getByText('Drag it into place. Esc cancels.').isVisible(), 'the hint shows');
      ok(await bar.getByRole('button', { name: 'Place it' }).isEnabled(), 'Place it is enabled');
    });

    await test('the border panel by keys: Fitting, Space inside and the pattern redraw the draft', async () => {
      const options = panel.getByRole('region', { name: 'Border' }).or(panel.locator('section[data-tool="border"]'));
      await options.getByRole('radio', { name: 'Whole repeats' }).or(options.getByRole('button', { name: 'Whole repeats' })).first().focus();
      await page.keyboard.press('ArrowRight');
      eq((await ui('borderSpec')).fit, 'crop', 'Fill the edge by arrow');
      const margin = options.getByLabel('Space inside');
      await margin.focus();
      await page.keyboard.press('ArrowUp');
      eq((await ui('borderSpec')).margin, 2, 'margin up by arrow');
      eq(await ui('draftPos'), '2,2', 'the draft followed');
      await margin.fill('20');
      ok(await bar.getByText('This chart is too small for that border. It needs at least 44 squares across.').isVisible(), 'too small warning');
      ok(await bar.getByRole('button', { name: 'Place it' }).isDisabled(), 'nothing to place');
      await margin.fill('1');
      await options.getByLabel('Pattern').selectOption({ label: 'Chain Link' });
      eq((await ui('borderSpec')).borderId, 'ql.chain-link', 'the pattern');
      ok(await options.getByText('3 cells thick · linked squares, repeat of 4').isVisible(), 'its description');
    });

    await test('the draft dragged by mouse, placed with "Place it", and taken back with Ctrl+Z', async () => {
      const before = await cells();
      await drag([1, 1], [3, 2]);
      eq(await ui('draftPos'), '3,2', 'dragged two across and one down');
      await bar.getByRole('button', { name: 'Place it' }).click();
      eq((await labels()).at(-1), 'Added a border', 'one step');
      eq(await ui('draftOpen'), false, 'the draft closed');
      ok((await cells()).some((v, i) => v !== before[i]), 'the chart changed');
      await page.locator('canvas').first().focus();
      await page.keyboard.press('Control+z');
      eq(await cells(), before, 'Ctrl+Z took it back');
    });

    await test('Esc cancels a draft and leaving the tool cancels it too', async () => {
      await page.evaluate(() => window.__editor.run('tool.draw'));
      await page.evaluate(() => window.__editor.run('tool.border'));
      eq(await ui('draftOpen'), true, 'open again');
      await page.locator('canvas').first().focus();
      await page.keyboard.press('Escape');
      eq(await ui('draftOpen'), false, 'Esc');
      await page.keyboard.press('Enter');
      eq(await ui('draftOpen'), true, 'Enter starts one with the border tool');
      await page.evaluate(() => window.__editor.run('tool.draw'));
      eq(await ui('draftOpen'), false, 'choosing Draw cancelled it');
    });

    await test('the library panel: save the selection as a motif, find it, use it and place it', async () => {
      await page.evaluate(() => window.__editor.run('tool.draw'));
      await drag([5, 5], [7, 5]);
      await page.evaluate(() => window.__editor.run('tool.select'));
      await drag([5, 5], [7, 6]);
      await page.evaluate(() => window.__editor.run('objects.library'));
      const library = panel.getByRole('region', { name: 'Library' });
      ok(await library.isVisible(), 'the panel opened');
      await library.getByLabel('Name').fill('Stripe');
      await library.getByRole('button', { name: 'Save selection' }).click();
      ok(await library.getByText('Saved for this session only.').isVisible(), 'session only without a library file');
      await library.getByLabel('Search the library').fill('stri');
      eq(await library.getByRole('listitem').count(), 1, 'the search finds it alone');
      await library.getByLabel('Search the library').fill('zzz');
      ok(await library.getByText('Nothing here yet.').isVisible(), 'an empty list says so');
      await library.getByLabel('Search the library').fill('stripe');
      await library.getByRole('button', { name: 'Use Stripe' }).click();
      eq(await ui('draftOpen'), true, 'a motif draft');
      const before = (await labels()).length;
      await bar.getByRole('button', { name: 'Place it' }).click();
      eq((await labels()).slice(before), ['Added a motif'], 'placed as one step');
      await library.getByRole('radio', { name: 'Borders' }).or(library.getByRole('button', { name: 'Borders' })).first().click();
      await library.getByLabel('Search the library').fill('');
      ok(await library.getByRole('button', { name: 'Use Sawtooth' }).isVisible(), 'borders by kind');
      ok(await library.getByText('Included with Quillora').first().isVisible(), 'built-ins show the lock');
    });

    await test('the font maker by mouse and keys: draw, undo, save and the closing question', async () => {
      await page.evaluate(() => window.__editor.run('objects.newFont'));
      const lab = panel.getByRole('region', { name: 'Make a font' });
      const fromNothing = lab.getByRole('button', { name: 'Start from nothing' });
      ok(await fromNothing.isVisible(), 'the start panel');
      ok(await lab.getByRole('button', { name: /^Start from “/ }).first().isVisible(), 'a start from a built-in font');
      await page.keyboard.press('Escape');
      eq(await page.evaluate(() => window.__editor.ui('fontStartOpen')), false, 'Escape closes the start panel');
      await page.evaluate(() => window.__editor.run('objects.newFont'));
      await page.waitForFunction(() => document.activeElement?.textContent === 'Start from nothing');
      await page.keyboard.press('Enter');
      ok(await lab.getByRole('grid', { name: 'Drawing grid for A' }).isVisible(), 'Enter on "Start from nothing" opens the font maker');
      const grid = lab.getByRole('grid', { name: 'Drawing grid for A' });
      const box = await grid.boundingBox();
      const cell = (c, r) => ({ x: box.x + c * 18 + 9, y: box.y + r * 18 + 9 });
      const a = cell(0, 0), b = cell(2, 0);
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      await page.mouse.move(b.x, b.y, { steps: 4 });
      await page.mouse.up();
      const glyphRow = () => page.evaluate(() => window.__editor.ui('fontLab').font.glyphs.A?.rows[0] ?? '');
      eq(await glyphRow(), '###..', 'a drag paints three squares');
      await grid.focus();
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Space');
      eq(await page.evaluate(() => window.__editor.ui('fontLab').font.glyphs.A.rows[1]), '#....', 'Space fills at the cursor');
      await page.keyboard.press('Control+z');
      eq(await page.evaluate(() => window.__editor.ui('fontLab').font.glyphs.A.rows[1]), '.....', 'Ctrl+Z in the grid undoes it');
      await lab.getByLabel('Font name').fill('Blocky');
      await lab.getByRole('button', { name: 'Save font' }).click();
      ok((await page.evaluate(() => window.__editor.toasts)).includes('Saved “Blocky” for this session only.'), 'saved for the session');
      await grid.focus();
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Enter');
      await lab.getByRole('button', { name: 'Close', exact: true }).click();
      const question = lab.getByRole('alertdialog', { name: 'Unsaved changes' });
      ok(await question.isVisible(), 'the closing question');
      await question.getByRole('button', { name: 'Cancel' }).click();
      ok(await lab.isVisible(), 'Cancel keeps it open');
      await lab.getByRole('button', { name: 'Close', exact: true }).click();
      await question.getByRole('button', { name: 'Save font' }).click();
      await page.waitForFunction(() => window.__editor.ui('fontLab') === null);
    });

    await test('the text tool is in reach: its rail button by keys, the T key on the chart and the layers panel\'s add menu', async () => {
      const rail = page.getByRole('toolbar', { name: 'Tools' });
      const button = rail.getByRole('button', { name: 'Text', exact: true });
      ok(/Text · T$/.test(await button.getAttribute('aria-description')), 'the tip names the key');
      await button.focus();
      await page.keyboard.press('Enter');
      eq([await page.evaluate(() => window.__editor.tool()), await button.getAttribute('aria-pressed')], ['text', 'true'], 'Enter on the rail button');
      await page.evaluate(() => window.__editor.run('tool.draw'));
      await page.locator('canvas').first().focus();
      await page.keyboard.press('t');
      eq(await page.evaluate(() => window.__editor.tool()), 'text', 'T on the chart');
      await page.evaluate(() => window.__editor.run('tool.draw'));
      await page.evaluate(() => window.__editor.run('layers.new'));
      await page.getByRole('button', { name: 'Add a layer' }).click();
      await page.getByRole('menu').getByRole('menuitem', { name: /^Text/ }).click();
      eq(await page.evaluate(() => window.__editor.tool()), 'text', 'Text in the add menu');
      await page.evaluate(() => window.__editor.run('edit.undo'));
    });

    await test('the text tool: click the chart, type, Ctrl+Enter places the words, Ctrl+Z takes them back', async () => {
      await page.getByRole('toolbar', { name: 'Tools' }).getByRole('button', { name: 'Text', exact: true }).click();
      const text = panel.locator('section[data-tool="text"]');
      ok(await text.getByText('Click the chart where your words should go, then type.').isVisible(), 'the hint before a click');
      const { x, y } = await centre(4, 6);
      await page.mouse.click(x, y);
      const words = text.getByLabel('Words on the chart');
      await page.waitForFunction(() => document.activeElement?.getAttribute('id') === document.querySelector('section[data-tool="text"] textarea')?.id);
      await page.keyboard.type('HI');
      // The font made above has only an A: the words go into a built-in font, chosen in the font list by keys.
      await text.getByRole('button', { name: /^Font: / }).focus();
      await page.keyboard.press('Enter');
      const list = text.getByRole('dialog', { name: 'Fonts' });
      await page.waitForFunction(() => document.activeElement?.getAttribute('type') === 'search');
      await page.keyboard.type('sampler block');
      await page.keyboard.press('Enter');
      eq((await ui('textSpec')).alphabetId, 'ql.sampler-block', 'Enter in the filter chose the first font shown');
      await page.keyboard.press('Escape');
      eq([await list.count(), await ui('fontPickerOpen')], [0, false], 'Escape closed the list');
      await words.focus();
      await page.keyboard.press('End');
      await page.keyboard.press('Enter');
      await page.keyboard.type('TOT');
      eq([await words.inputValue(), await page.evaluate(() => window.__editor.tool())], ['HI\nTOT', 'text'], 'Enter starts a new line; T is a letter while typing');
      await text.getByRole('button', { name: 'Bigger' }).click();
      eq((await ui('textSpec')).sizeRows, 14, 'Bigger by the font height');
      const outline = text.getByRole('group', { name: 'Outline' });
      await outline.getByRole('checkbox', { name: 'Outline' }).check();
      ok((await ui('textSpec')).outlineKey > 0, 'a plain outline is the outline key');
      await outline.getByLabel('Thickness').fill('2');
      const styled = await ui('textSpec');
      eq([styled.outlineKey, styled.effects.outline.enabled, styled.effects.outline.width], [null, true, 2], 'width 2 is a styled outline');
      const before = await cells();
      await words.focus();
      await page.keyboard.press('Control+Enter');
      eq((await labels()).at(-1), 'Added text', 'placed as one step');
      eq(await ui('draftOpen'), false, 'the draft closed');
      eq((await ui('textSpec')).text, '', 'the words are reset');
      await page.locator('canvas').first().focus();
      await page.keyboard.press('Control+z');
      eq(await cells(), before, 'Ctrl+Z took the words back');
      await page.evaluate(() => window.__editor.run('tool.draw'));
    });

    await test('the draft\'s frame with its corner handles: the empty box, then the words\' box; a press inside drags it', async () => {
      await page.evaluate(() => window.__editor.setTool('text'));
      const frame = page.locator('.ql-text-frame');
      const words = panel.locator('section[data-tool="text"]').getByLabel('Words on the chart');
      const at = await centre(10, 10), far = await centre(30, 30);
      const cell = { w: (far.x - at.x) / 20, h: (far.y - at.y) / 20 };
      await page.mouse.click(at.x, at.y);
      await page.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA');
      eq(await frame.locator('.ql-text-frame__handle').count(), 4, 'a handle at each corner');
      // The frame stands a square clear of the words' box on every side.
      const near = (box, [cols, rows], what) => {
        const want = [at.x - 1.5 * cell.w, at.y - 1.5 * cell.h, (cols + 2) * cell.w, (rows + 2) * cell.h];
        const got = [box.x, box.y, box.width, box.height];
        ok(got.every((v, i) => Math.abs(v - want[i]) <= 1.5), `${what}: ${got.map(Math.round)} against ${want.map(Math.round)}`);
      };
      // Before any words: as many rows as the size (14, left by Bigger above), twice as many columns in
      // square widths, on this chart's squares that are 1.1 times as wide as they are high.
      eq((await ui('textSpec')).sizeRows, 14, 'the size kept from the words before');
      near(await frame.boundingBox(), [25, 14], 'the empty box');
      await drag([9, 15], [7, 14]);
      eq(await ui('draftPos'), '8,9', 'a drag from inside the frame, beside the empty box');
      // The field takes the typing back once the press is over, after the chart's own focus.
      await eqSoon(() => page.evaluate(() => document.activeElement?.tagName), 'TEXTAREA', 'the words keep the typing');
      await page.keyboard.type('HI');
      await page.waitForFunction(() => window.__editor.ui('textSpec').text === 'HI');
      const stamp = await page.evaluate(() => new Promise((resolve) => setTimeout(() => resolve(window.__editor.ui('draftPos')), 100)));
      eq(stamp, '8,9', 'typing keeps the place');
      const box = await frame.boundingBox();
      const place = await centre(8, 9);
      ok(Math.abs(box.x - (place.x - 1.5 * cell.w)) <= 1.5 && Math.abs(box.y - (place.y - 1.5 * cell.h)) <= 1.5, 'the frame moved with the draft');
      ok(Math.abs(box.width - 27 * cell.w) > cell.w, `the frame follows the words, not the empty box: ${Math.round(box.width)} wide`);
      // The bottom left handle (the side panel lies over the right of the chart) taken 5 px off its corner
      // and pulled out to twice the distance from the centre.
      const corner = { x: box.x + 5, y: box.y + box.height - 5 };
      const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      await page.mouse.move(corner.x, corner.y);
      await page.mouse.down();
      for (let k = 1; k <= 4; k++) await page.mouse.move(corner.x + ((corner.x - middle.x) * k) / 4, corner.y + ((corner.y - middle.y) * k) / 4);
      await page.mouse.up();
      eq([(await ui('textSpec')).sizeRows, await ui('draftPos')], [28, '8,9'], 'the size doubled in whole heights of the font; the draft stayed');
      await page.evaluate(() => window.__editor.run('edit.undo'));
      eq((await ui('textSpec')).sizeRows, 14, 'one step for the whole drag');
      await words.focus();
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Delete');
      await page.keyboard.press('Escape');
      await eqSoon(async () => [await ui('draftOpen'), await frame.count()], [false, 0], 'blank words cancelled and the frame gone');
      await page.evaluate(() => window.__editor.run('tool.draw'));
    });

    await test('placed words open for change by a double press with another tool, not by two slow presses', async () => {
      await page.evaluate(() => window.__editor.setTool('text'));
      const text = panel.locator('section[data-tool="text"]');
      const words = text.getByLabel('Words on the chart');
      const before = await cells();
      const start = await centre(3, 3);
      await page.mouse.click(start.x, start.y);
      await page.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA');
      await page.keyboard.type('HI');
      await page.keyboard.press('Control+Enter');
      eq((await labels()).at(-1), 'Added text', 'placed');
      const after = await cells();
      const cols = await page.evaluate(() => window.__editor.size().cols);
      const i = after.findIndex((v, k) => v !== before[k]);
      ok(i >= 0, 'the words are on the chart');
      const on = await centre(i % cols, Math.floor(i / cols));
      await page.evaluate(() => window.__editor.run('tool.select'));
      await page.mouse.click(on.x, on.y);
      await page.waitForTimeout(600);
      await page.mouse.click(on.x, on.y);
      eq(await page.evaluate(() => window.__editor.tool()), 'select', 'two presses 600 ms apart are not a double press');
      await page.waitForTimeout(600);
      await page.mouse.dblclick(on.x, on.y);
      eq(await page.evaluate(() => window.__editor.tool()), 'text', 'a double press chose the text tool');
      ok((await ui('textSpec')).layerId !== null, 'the layer is open for change');
      eq(await words.inputValue(), 'HI', 'its words in the field');
      await words.focus();
      await page.keyboard.press('End');
      await page.keyboard.type('I');
      await page.keyboard.press('Control+Enter');
      eq((await labels()).at(-1), 'Changed text', 'changed in one step');
      await page.evaluate(() => window.__editor.run('tool.draw'));
    });

    await test('the turn handle above the words by keys: 1° a press, 15° with Shift, and the draft stays', async () => {
      await page.evaluate(() => window.__editor.setTool('text'));
      const at = await centre(12, 18);
      await page.mouse.click(at.x, at.y);
      await page.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA');
      await page.keyboard.type('HI');
      await page.waitForFunction(() => window.__editor.ui('textSpec').text === 'HI');
      const handle = page.getByRole('button', { name: /^Turn the words, now / });
      await handle.focus();
      const pos = await ui('draftPos');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Shift+ArrowRight');
      const spec = await ui('textSpec');
      eq([spec.quarterTurns, spec.angle], [0, 16], 'turned by 1° then 15°');
      eq(await handle.getAttribute('aria-label'), 'Turn the words, now 16°', 'the handle says the angle');
      for (let k = 0; k < 16; k++) await page.keyboard.press('ArrowLeft');
      eq([(await ui('textSpec')).angle, await ui('draftPos')], [0, pos], 'back upright where it stood: the arrows turned, not moved');
      const words = panel.locator('section[data-tool="text"]').getByLabel('Words on the chart');
      await words.focus();
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Delete');
      await page.keyboard.press('Escape');
      await page.evaluate(() => window.__editor.run('tool.draw'));
    });

    await test('the page logged no errors', async () => {
      eq(errors, [], 'page errors');
    });
  }, { viewport: { width: 1100, height: 800 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (error) {
  fail('the lettering page', error);
}
finish();
