#!/usr/bin/env node
// The text tool's font list and Browse Fonts in headless Chromium, used by
// keys and pointer over lettering services of the page's own: the groups,
// filter words, the kind and "only clear" switches, a star, Enter and
// Escape; then Get with its Undo, a failing Get, the detail view and Escape
// twice. Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

try {
  await withPage('tests/browser/editor/editor-page.html#fonts', async (page, errors) => {
    const ui = (key) => page.evaluate((k) => window.__editor.ui(k), key);
    const panel = page.getByRole('complementary', { name: 'Side panel' });
    const text = panel.locator('section[data-tool="text"]');
    const list = text.getByRole('dialog', { name: 'Fonts' });
    const rows = () => list.locator('[data-font-id]').evaluateAll((els) => els.map((e) => e.getAttribute('data-font-id')));
    const focusedType = (type) => page.waitForFunction((t) => document.activeElement?.getAttribute('type') === t, type);

    await test('the font list by keys and pointer: groups, filter words, the kind and only-clear switches, a star, Enter and Escape', async () => {
      await page.evaluate(() => window.__editor.run('view.inspector'));
      await page.getByRole('toolbar', { name: 'Tools' }).getByRole('button', { name: 'Text', exact: true }).click();
      await text.getByRole('button', { name: /^Font: / }).click();
      await focusedType('search');
      for (const group of ['Made for stitching', 'Your fonts', 'Downloaded']) ok(await list.getByRole('region', { name: group }).isVisible(), `the group ${group}`);
      ok((await rows()).includes('google:bitter') && !(await rows()).includes('google:caveat'), 'a download is listed, a family not got is not');
      ok(await list.getByRole('button', { name: 'Open a font someone shared' }).isVisible(), 'Your fonts ends with the shared font row');
      ok(await list.getByRole('button', { name: 'Browse Fonts' }).isVisible(), 'the Browse Fonts row');
      // Rows near view letter the sample words in their font; a stitch font's preview is there at once.
      await page.waitForFunction(() => (document.querySelector('canvas[data-preview="ql.sampler-block"]')?.width ?? 0) > 0);
      // An outline font's row shows the words in its own face once near view, drawn from its outlines, the plain words kept for screen readers.
      eq(await page.evaluate(() => document.querySelector('canvas[data-face="google:bitter"]')?.width), 0, 'a row far below the view waits');
      await list.locator('[data-font-id="google:bitter"]').scrollIntoViewIfNeeded();
      await page.waitForFunction(() => (document.querySelector('canvas[data-face="google:bitter"]')?.width ?? 0) > 0, null, { timeout: 20000 });
      ok(await list.getByRole('button', { name: /^Bitter/ }).first().isVisible(), 'the row keeps its name with the face drawn');

      await page.keyboard.type('jersey 15');
      eq(await rows(), ['google:jersey15'], 'both words must match');
      await list.getByRole('button', { name: 'Favorite: Jersey 15' }).click();
      ok(await list.getByRole('region', { name: 'Favorites' }).isVisible(), 'the star makes a Favorites group');
      eq(await rows(), ['google:jersey15', 'google:jersey15'], 'listed under Favorites and its own group');
      await list.getByRole('checkbox', { name: 'Only fonts clear at 7 blocks tall' }).check();
      eq(await rows(), [], 'a font readable from 15 rows is hidden at 7');
      ok(await list.getByText('No fonts match “jersey 15”.').isVisible(), 'says nothing matches');
      await list.getByRole('checkbox', { name: 'Only fonts clear at 7 blocks tall' }).uncheck();

      const filter = list.getByLabel('Find a font');
      await filter.fill('');
      await list.getByLabel('Kind').selectOption({ label: 'Serif' });
      ok((await rows()).includes('google:bitter') && !(await rows()).includes('google:jersey15'), 'the kind switch shows serif fonts only');
      await list.getByLabel('Kind').selectOption({ label: 'All' });
      await filter.focus();
      await page.keyboard.type('jersey 10');
      await page.keyboard.press('Enter');
      eq((await ui('textSpec')).alphabetId, 'google:jersey10', 'Enter chose the first font shown');
      ok(await text.getByRole('button', { name: 'Font: Jersey 10' }).isVisible(), 'the field names it');
      await page.keyboard.press('Escape');
      eq([await list.count(), await ui('fontPickerOpen'), await ui('fontQuery')], [0, false, ''], 'Escape closed the list and cleared the filter');
    });

    await test('Browse Fonts by keys: Get and its Undo, a failing Get, the detail view, Escape twice', async () => {
      await text.getByRole('button', { name: /^Font: / }).click();
      await list.getByRole('button', { name: 'Browse Fonts' }).focus();
      await page.keyboard.press('Enter');
      const browser = text.getByRole('dialog', { name: 'Browse Fonts' });
      ok(await browser.getByText(/^5 fonts, the ones that stitch best at 7 /).isVisible(), 'the head line counts the families');
      await browser.getByLabel('Search a name or a kind').fill('merri');
      const card = browser.locator('[data-family="merriweather"]');
      ok(await card.isVisible(), 'the search found the family');
      await card.getByRole('button', { name: 'Get Merriweather' }).focus();
      await page.keyboard.press('Enter');
      await browser.getByText('Merriweather is ready.', { exact: false }).waitFor();
      eq((await ui('textSpec')).alphabetId, 'google:merriweather', 'the family became the font');
      eq((await page.evaluate(() => window.__editor.fontLog())).downloads, ['merriweather'], 'downloaded once');
      ok(await card.getByText('In your fonts').isVisible(), 'the card says it is in your fonts');
      await browser.getByRole('button', { name: 'Undo' }).focus();
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.__editor.ui('textSpec').alphabetId === 'google:jersey10');
      eq((await page.evaluate(() => window.__editor.fontLog())).removals, ['merriweather'], 'Undo removed the new download');

      await browser.getByLabel('Search a name or a kind').fill('failing');
      await browser.getByRole('button', { name: 'Get Failing Font' }).click();
      await browser.getByRole('alert').waitFor();
      eq(await browser.getByRole('alert').textContent(), 'Couldn’t get Failing Font. Check your internet and try again.', 'the failure text');
      eq((await ui('textSpec')).alphabetId, 'google:jersey10', 'the font unchanged');
      await browser.getByLabel('Search a name or a kind').fill('constructor');
      ok(await browser.getByRole('button', { name: 'Get Constructor' }).isEnabled(), 'a family with an inherited name is offered');
      eq(await browser.getByRole('alert').count(), 0, 'and no failure is found for it');

      await browser.getByLabel('Search a name or a kind').fill('bitter');
      await browser.getByRole('button', { name: 'Bitter: see more' }).focus();
      await page.keyboard.press('Enter');
      const detail = browser.getByRole('region', { name: 'Bitter: see more' });
      ok(await detail.getByRole('button', { name: 'Use it' }).isVisible(), 'a family you have offers Use it');
      ok(await detail.getByRole('heading', { name: 'Every letter at 7 blocks tall' }).isVisible(), 'every letter at the size');
      ok(await detail.getByText('700 · used for Bold').isVisible(), 'the weight used for Bold');
      ok(await detail.getByText('A–Z, a–z, 0–9 · Latin', { exact: false }).isVisible(), 'the letters it has');
      await detail.getByRole('button', { name: 'Show the full license' }).focus();
      await page.keyboard.press('Enter');
      await detail.locator('pre').waitFor();
      ok(((await detail.locator('pre').textContent()) ?? '').length > 0, 'the licence text on demand');
      await detail.getByRole('button', { name: 'Use it' }).focus();
      await page.keyboard.press('Escape');
      eq([await detail.count(), await browser.count()], [0, 1], 'the first Escape leaves the detail view');
      await browser.getByLabel('Search a name or a kind').focus();
      await page.keyboard.press('Escape');
      eq([await browser.count(), await ui('browseFontsOpen'), await list.count()], [0, false, 1], 'the second closes the browser, the list stays');
      eq(await page.evaluate(() => document.activeElement?.textContent), 'Browse Fonts', 'the focus went back to where the browser was opened');
      await page.keyboard.press('Escape');
      eq(await list.count(), 0, 'and Escape there closes the list');
    });

    await test('the page logged no errors', async () => {
      eq(errors, [], 'page errors');
    });
  }, { viewport: { width: 1100, height: 800 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react', 'opentype.js'] });
} catch (error) {
  fail('the font list page', error);
}
finish();
