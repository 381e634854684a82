#!/usr/bin/env node
// The palette strip of a 200-colour chart in headless Chromium, laid out for
// real: only the swatches about its view are built, the keys walk from the
// first colour to the last (and choose it) while the strip scrolls along and
// open the colour menu there, a drag reorders, a scroll builds the swatches
// it brings into view, the expanded strip shows every one, and a right-to-left
// strip does the same from its right, its arrow keys pointing the other way.
// Then a chart of the most colours a palette holds opens, edits, clears its
// unused colours and shows them all as a grid built about its view, whose
// up, down and page keys move by its rows.
// Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

const COLORS = 200;
/** The most entries a chart's palette holds. */
const MOST_COLORS = 65534;

try {
  await withPage('tests/browser/editor/editor-page.html?colors', async (page, errors) => {
    const strip = page.getByRole('listbox', { name: 'Colors' });
    const built = () => page.evaluate(() => [...document.querySelectorAll('.ql-swatch')].map((b) => Number(b.getAttribute('aria-posinset'))));
    const focused = () => page.evaluate(() => {
      const el = document.activeElement;
      return el?.getAttribute('role') === 'option'
        ? { at: Number(el.getAttribute('aria-posinset')), size: Number(el.getAttribute('aria-setsize')), label: el.getAttribute('aria-label'), selected: el.getAttribute('aria-selected') }
        : null;
    });
    // Whether the focused swatch lies wholly inside the strip's view.
    const focusedInView = () => page.evaluate(() => {
      const el = document.activeElement, list = document.querySelector('.ql-strip__swatches');
      const a = el.getBoundingClientRect(), b = list.getBoundingClientRect();
      return a.left >= b.left - 1 && a.right <= b.right + 1;
    });

    await test('the strip builds only the swatches about its view, each placed in the whole list', async () => {
      const at = await built();
      ok(at.length > 3 && at.length < 40, `built ${at.length} swatches`);
      const sizes = await page.evaluate(() => [...new Set([...document.querySelectorAll('.ql-swatch')].map((b) => b.getAttribute('aria-setsize')))]);
      eq(sizes, [String(COLORS)], 'set size');
      const chip = await page.locator('.ql-swatch[aria-posinset="3"] .ql-swatch__chip').evaluate((el) => getComputedStyle(el).backgroundColor);
      eq(chip, 'rgb(2, 120, 253)', 'third chip colour');
    });

    await test('a person\'s keys reach the last swatch and choose it', async () => {
      await strip.locator('[role="option"][tabindex="0"]').focus();
      await page.keyboard.press('Home');
      eq((await focused())?.at, 1, 'Home');
      for (let n = 2; n <= COLORS; n++) {
        await page.keyboard.press('ArrowRight');
        const f = await focused();
        if (f?.at !== n) throw new Error(`move ${n - 1}: focus on ${JSON.stringify(f)}`);
        if (n % 25 === 0) ok(await focusedInView(), `swatch ${n} scrolled into view`);
      }
      const last = await focused();
      eq([last.at, last.size, last.label.split(',')[0]], [COLORS, COLORS, `Shade ${COLORS}`], 'the last swatch');
      await page.keyboard.press('Enter');
      eq(await page.evaluate(() => window.__editor.controller().store.get().currentKey), COLORS, 'chosen');
      eq((await focused())?.selected, 'true', 'shown chosen');
      ok((await built()).length < 40, 'swatches far behind let go');
      await page.keyboard.press('Home');
      eq((await focused())?.at, 1, 'Home again');
      ok(await focusedInView(), 'first swatch in view');
      await page.keyboard.press('End');
      eq((await focused())?.at, COLORS, 'End');
      ok(await focusedInView(), 'last swatch in view');
    });

    await test('the colour menu opens from the keys on a swatch far along the strip', async () => {
      eq((await focused())?.at, COLORS, 'on the last swatch');
      await page.keyboard.press('Shift+F10');
      const menu = page.getByRole('menu', { name: `More for Shade ${COLORS}` });
      await menu.waitFor({ timeout: 5000 });
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached', timeout: 5000 });
    });

    await test('a sideways drag reorders, a swatch\'s width at a time', async () => {
      await page.evaluate(() => { document.querySelector('.ql-strip__swatches').scrollLeft = 0; });
      await page.waitForTimeout(100);
      const a = await page.locator('.ql-swatch[aria-posinset="2"]').boundingBox();
      const b = await page.locator('.ql-swatch[aria-posinset="3"]').boundingBox();
      const pitch = b.x - a.x;
      const y = a.y + a.height / 2;
      await page.mouse.move(a.x + 10, y);
      await page.mouse.down();
      for (let k = 1; k <= 8; k++) await page.mouse.move(a.x + 10 + (2 * pitch * k) / 8, y);
      await page.mouse.up();
      eq((await page.evaluate(() => window.__editor.labels())).at(-1), 'Reordered colors', 'history');
      const name = await page.locator('.ql-swatch[aria-posinset="4"]').getAttribute('aria-label');
      eq(name.split(',')[0], 'Shade 2', 'two places on');
    });

    await test('scrolling the strip builds the swatches it brings into view', async () => {
      await page.evaluate(() => { document.querySelector('.ql-strip__swatches').scrollLeft = 0; });
      await page.evaluate(() => { const l = document.querySelector('.ql-strip__swatches'); l.scrollLeft = l.scrollWidth / 2; });
      await page.waitForTimeout(100);
      const inView = await page.evaluate(() => {
        const list = document.querySelector('.ql-strip__swatches').getBoundingClientRect();
        const y = list.top + list.height / 2;
        return [list.left + 2, list.left + list.width / 2, list.right - 2].map((x) => document.elementFromPoint(x, y)?.closest('.ql-swatch')?.getAttribute('aria-posinset') ?? null);
      });
      ok(inView.every((v) => v !== null), `swatches under the view: ${JSON.stringify(inView)}`);
      ok(Number(inView[1]) > 60 && Number(inView[1]) < 140, `the middle of the list at the middle: ${inView[1]}`);
    });

    await test('the expanded strip shows every swatch, its rows reached by the up and down keys', async () => {
      await page.getByRole('button', { name: 'Show all colors' }).click();
      eq((await built()).length, COLORS, 'every swatch');
      const box = () => page.evaluate(() => {
        const r = document.activeElement.getBoundingClientRect();
        return { at: Number(document.activeElement.getAttribute('aria-posinset')), top: r.top, middle: r.left + r.width / 2 };
      });
      await page.locator('.ql-swatch[aria-posinset="2"]').focus();
      const from = await box();
      await page.keyboard.press('ArrowDown');
      const below = await box();
      ok(below.at > 2 && below.top > from.top && Math.abs(below.middle - from.middle) < 150, `a row down: ${JSON.stringify([from, below])}`);
      await page.keyboard.press('ArrowUp');
      eq((await box()).top, from.top, 'back up a row');
      await page.getByRole('button', { name: 'Show fewer colors' }).click();
      ok((await built()).length < 40, 'few again');
    });

    await test('a right-to-left strip builds the swatches in view, and places the current one far along where it stands', async () => {
      await page.evaluate(() => { document.documentElement.dir = 'rtl'; });
      await page.evaluate(() => window.__editor.controller().selectColor(150));
      const under = () => page.evaluate(() => {
        const list = document.querySelector('.ql-strip__swatches').getBoundingClientRect();
        const y = list.top + list.height / 2;
        return [list.left + 2, list.left + list.width / 2, list.right - 2].map((x) => document.elementFromPoint(x, y)?.closest('.ql-swatch')?.getAttribute('aria-posinset') ?? null);
      });
      await page.evaluate(() => { const l = document.querySelector('.ql-strip__swatches'); l.scrollLeft = -(l.scrollWidth - l.clientWidth) / 2; });
      await page.waitForTimeout(100);
      const mid = await under();
      ok(mid.every((v) => v !== null) && Number(mid[1]) > 60 && Number(mid[1]) < 140, `swatches under the middle of the view: ${JSON.stringify(mid)}`);
      await page.evaluate(() => { document.querySelector('.ql-strip__swatches').scrollLeft = 0; });
      await page.waitForTimeout(100);
      await page.locator('.ql-swatch[aria-posinset="150"]').scrollIntoViewIfNeeded();
      await page.waitForTimeout(100);
      const near = (await under()).map(Number);
      ok(near.every((v) => Math.abs(v - 150) <= 10), `about the current swatch: ${JSON.stringify(near)}`);
      // The arrows point the way they move: ArrowLeft goes on along a strip that runs leftwards.
      await page.locator('.ql-swatch[aria-posinset="150"]').focus();
      await page.keyboard.press('ArrowLeft');
      eq((await focused())?.at, 151, 'ArrowLeft in a right-to-left strip');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      eq((await focused())?.at, 149, 'ArrowRight in a right-to-left strip');
      await page.evaluate(() => { document.documentElement.dir = ''; });
    });

    if (errors.length) fail('page errors', errors.join('\n'));
  }, { viewport: { width: 1100, height: 800 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (err) {
  fail('the palette strip page', String(err?.stack ?? err));
}

try {
  await withPage(`tests/browser/editor/editor-page.html?colors=${MOST_COLORS}`, async (page, errors) => {
    const built = () => page.evaluate(() => document.querySelectorAll('.ql-swatch').length);
    const palette = () => page.evaluate(() => window.__editor.controller().doc.pattern.palette.length);

    await test('a chart of the most colours a palette holds opens with a strip built about its view', async () => {
      eq(await palette(), MOST_COLORS, 'palette');
      ok((await built()) < 40, `built ${await built()} swatches`);
    });

    await test('shown all, it is a grid of the rows in view, and scrolling builds the rows it brings', async () => {
      await page.getByRole('button', { name: 'Show all colors' }).click();
      ok((await built()) < 400, `built ${await built()} swatches`);
      await page.evaluate(() => { const l = document.querySelector('.ql-strip__swatches'); l.scrollTop = l.scrollHeight / 2; });
      await page.waitForTimeout(100);
      const mid = await page.evaluate(() => {
        const list = document.querySelector('.ql-strip__swatches').getBoundingClientRect();
        return document.elementFromPoint(list.left + 40, list.top + list.height / 2)?.closest('.ql-swatch')?.getAttribute('aria-posinset') ?? null;
      });
      ok(Math.abs(Number(mid) - MOST_COLORS / 2) < 200, `the middle of the list at the middle: ${mid}`);
    });

    await test('in the grid the up, down and page keys move by its rows, the focus staying in view and on a built swatch', async () => {
      const focusedBox = () => page.evaluate(() => {
        const el = document.activeElement, list = document.querySelector('.ql-strip__swatches');
        const a = el.getBoundingClientRect(), b = list.getBoundingClientRect();
        return { at: Number(el.getAttribute('aria-posinset')), left: Math.round(a.left), top: Math.round(a.top), inView: a.top >= b.top - 1 && a.bottom <= b.bottom + 1 };
      });
      await page.locator('.ql-swatch[tabindex="0"]').focus();
      await page.keyboard.press('Home');
      const first = await focusedBox();
      eq(first.at, 1, 'Home');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowDown');
      const below = await focusedBox();
      const across = below.at - 2;
      ok(across > 1, `one row on is ${across} swatches on`);
      const second = await page.locator('.ql-swatch[aria-posinset="2"]').boundingBox();
      eq(below.left, Math.round(second.x), 'the same column');
      ok(below.top > first.top, 'a row lower');
      await page.keyboard.press('PageDown');
      const paged = await focusedBox();
      ok(paged.at > below.at + across && (paged.at - below.at) % across === 0 && paged.inView, `a page on: ${JSON.stringify(paged)}`);
      await page.keyboard.press('PageUp');
      eq((await focusedBox()).at, below.at, 'a page back');
      await page.keyboard.press('ArrowUp');
      eq((await focusedBox()).at, 2, 'a row up');
      await page.keyboard.press('End');
      await page.keyboard.press('ArrowUp');
      const up = await focusedBox();
      ok(up.at === MOST_COLORS - across && up.inView, `a row up from the last: ${JSON.stringify(up)}`);
      // Scrolled far from it with the wheel, the focused swatch stays built and keeps the focus.
      await page.evaluate(() => { document.querySelector('.ql-strip__swatches').scrollTop = 0; });
      await page.waitForTimeout(100);
      eq((await focusedBox()).at, up.at, 'still focused after scrolling away');
      await page.keyboard.press('ArrowDown');
      const back = await focusedBox();
      ok(back.at === MOST_COLORS && back.inView, `moved on and back in view: ${JSON.stringify(back)}`);
      ok((await built()) < 400, `built ${await built()} swatches`);
      await page.getByRole('button', { name: 'Show fewer colors' }).click();
      ok((await built()) < 40, 'few again');
    });

    await test('a stroke paints, and clearing the unused colours leaves those it uses, undone in one step', async () => {
      const a = await page.evaluate(() => window.__editor.centreOf(2, 2)), b = await page.evaluate(() => window.__editor.centreOf(12, 2));
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      for (let k = 1; k <= 5; k++) await page.mouse.move(a.x + ((b.x - a.x) * k) / 5, a.y);
      await page.mouse.up();
      await page.evaluate(() => window.__editor.run('color.clearUnused'));
      ok((await palette()) <= 2, `palette after clearing: ${await palette()}`);
      await page.evaluate(() => window.__editor.run('edit.undo'));
      eq(await palette(), MOST_COLORS, 'palette after undo');
    });

    if (errors.length) fail('page errors', errors.join('\n'));
  }, { viewport: { width: 1100, height: 800 }, readyTimeoutMs: 120000, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (err) {
  fail('the page of the most colours', String(err?.stack ?? err));
}
finish();
