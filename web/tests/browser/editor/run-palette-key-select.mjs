#!/usr/bin/env node
// A long palette's colour drop-down in headless Chromium, on the border tool's
// "Second color" at the most colours a palette holds: the rows its view shows
// however far down it is scrolled. Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';

const { test, eqSoon, fail, finish } = checks();

try {
  await withPage('tests/browser/editor/editor-page.html?colors=65534', async (page, errors) => {
    const panel = page.getByRole('complementary', { name: 'Side panel' });
    await page.evaluate(() => window.__editor.run('view.inspector'));
    await page.evaluate(() => window.__editor.setTool('border'));
    const box = panel.getByRole('combobox', { name: 'Second color' });
    await box.waitFor({ timeout: 120000 });

    await test('scrolled far down with the wheel, the list shows the rows in its view', async () => {
      await box.focus();
      await page.keyboard.press('Home');
      const list = page.locator('.ql-keyselect__box');
      await list.evaluate((el) => { el.scrollTop = el.scrollHeight / 2; el.dispatchEvent(new Event('scroll')); });
      await eqSoon(() => list.evaluate((el) => {
        const view = el.getBoundingClientRect();
        const mid = (view.top + view.bottom) / 2;
        return [...el.querySelectorAll('[role="option"]')].some((o) => { const r = o.getBoundingClientRect(); return r.top <= mid && r.bottom >= mid; });
      }), true, 'a row in the middle of the view');
      await page.keyboard.press('Escape');
    });

    if (errors.length) fail('page errors', errors.join('\n'));
  }, { viewport: { width: 1100, height: 800 }, readyTimeoutMs: 120000, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (err) {
  fail('a long palette\'s drop-down', String(err?.stack ?? err));
}
finish();
