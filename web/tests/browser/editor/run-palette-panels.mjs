#!/usr/bin/env node
// The five tool panels that choose a palette colour (border, text outline,
// object effects, finished look, gradient stop) on a chart of the most colours
// a palette holds, in headless Chromium: each opens with a colour control
// named by its field, holding only the rows in view, and the keys choose the
// last colour. Prints how long each panel took to show its control (a figure
// to read, never a pass mark), then "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

const MOST_COLORS = 65534;
const figures = [];

try {
  await withPage(`tests/browser/editor/editor-page.html?colors=${MOST_COLORS}#finished,gradients,effects,fonts`, async (page, errors) => {
    const panel = page.getByRole('complementary', { name: 'Side panel' });
    const canvas = page.getByRole('application', { name: /chart, / });
    const options = () => page.evaluate(() => document.querySelectorAll('option, [role="option"]:not(.ql-swatch)').length);
    const lastKey = () => page.evaluate(() => { const p = window.__editor.controller().doc.pattern.palette; return [...p].sort((a, b) => a.order - b.order).at(-1).key; });
    /** Runs `open` and waits for the control named `name`; notes the time it took, to two painted frames. */
    const timed = async (what, open, control) => {
      const start = Date.now();
      await open();
      await control.waitFor({ timeout: 120000 });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const ms = Date.now() - start;
      const built = await options();
      figures.push(`${what}: ${ms} ms, ${built} options in the page`);
      return built;
    };
    /** Opens the control by the keys, goes to the end and chooses there. */
    const chooseLast = async (control) => {
      await control.focus();
      await page.keyboard.press('End');
      await page.keyboard.press('Enter');
    };

    await page.evaluate(() => window.__editor.run('view.inspector'));

    await test('the border tool\'s colours', async () => {
      const accent = panel.getByRole('combobox', { name: 'Second color' });
      const built = await timed('Border', () => page.evaluate(() => window.__editor.setTool('border')), accent);
      ok(built < 200, `built ${built} options`);
      await chooseLast(accent);
      eq(await page.evaluate(() => window.__editor.ui('borderSpec')?.accentKey), await lastKey(), 'the last colour chosen');
    });

    await test('the text tool\'s outline colour', async () => {
      const color = panel.getByRole('combobox', { name: 'Color', exact: true });
      const built = await timed('Text', async () => {
        await page.evaluate(() => window.__editor.setTool('text'));
        await panel.getByRole('checkbox', { name: 'Outline' }).check();
      }, color);
      ok(built < 200, `built ${built} options`);
      await chooseLast(color);
      eq(await page.evaluate(() => window.__editor.ui('textSpec')?.outlineKey), await lastKey(), 'the last colour chosen');
    });

    await test('a shape\'s effects: the outline colour', async () => {
      const color = panel.getByRole('combobox', { name: 'Color', exact: true });
      const built = await timed('Object effects', async () => {
        await page.evaluate(() => window.__editor.setTool('shapes'));
        await panel.getByRole('button', { name: /^Effects:/ }).click();
        await panel.getByRole('switch', { name: 'Outline' }).click();
      }, color);
      ok(built < 200, `built ${built} options`);
      await chooseLast(color);
      eq(await page.evaluate(() => window.__editor.ui('shapeEffects')?.outline?.key), await lastKey(), 'the last colour chosen');
    });

    await test('the finished look\'s border colour', async () => {
      const color = panel.getByRole('combobox', { name: 'Border color' });
      const built = await timed('Finished look', async () => {
        await page.evaluate(() => window.__editor.setTool('draw'));
        await canvas.focus();
        await page.keyboard.press('Backslash');
        await panel.getByRole('region', { name: 'Finished look' }).getByRole('radio', { name: 'Border' }).click();
      }, color);
      ok(built < 200, `built ${built} options`);
      await chooseLast(color);
      eq(await page.evaluate(() => window.__editor.extension('quillora.finishedLook')?.borderKey), await lastKey(), 'the last colour chosen');
      await canvas.focus();
      await page.keyboard.press('Backslash');
    });

    await test('a gradient stop\'s palette colour', async () => {
      const color = page.getByRole('dialog', { name: 'Gradient Editor' }).getByRole('combobox', { name: /^Color stop 1,/ });
      const built = await timed('Gradient', () => page.evaluate(() => {
        window.__editor.setTool('gradient');
        window.__editor.controller().store.set({ gradientEditorOpen: true, gradientEditorFocusStop: 0 });
      }), color);
      ok(built < 200, `built ${built} options`);
      await chooseLast(color);
      const last = await page.evaluate(() => { const p = window.__editor.controller().doc.pattern.palette; return [...p].sort((a, b) => a.order - b.order).at(-1).rgb; });
      const stop = await page.evaluate(() => window.__editor.ui('gradientDraft')?.stops?.[0]?.color ?? null);
      eq(stop, last, 'the stop took the last colour');
    });

    if (errors.length) fail('page errors', errors.join('\n'));
  }, { viewport: { width: 1100, height: 800 }, readyTimeoutMs: 120000, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (err) {
  fail('the panels at the most colours', String(err?.stack ?? err));
}
for (const f of figures) console.log(`# ${f}`);
finish();
