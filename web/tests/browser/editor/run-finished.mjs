#!/usr/bin/env node
// The finished look's panel and the Work it question in headless Chromium,
// by keyboard as a person works: the backslash key into the finished look,
// the edges, rounds and fabric switch by arrows and Space, and Work it's
// tiles by arrows and Enter in the progress view. Prints "N passed, N failed".
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';

const { test, eq, fail, finish } = checks();

try {
  await withPage('tests/browser/editor/editor-page.html#finished', async (page, errors) => {
    const panel = page.getByRole('complementary', { name: 'Side panel' });
    const canvas = page.getByRole('application', { name: /chart, 40 by 30 blocks$/ });
    const record = () => page.evaluate(() => window.__editor.extension('quillora.finishedLook'));

    await test('the backslash key opens the finished look and its panel; edges, rounds and fabric by keys, one step each', async () => {
      await canvas.focus();
      await page.keyboard.press('Backslash');
      eq(await page.evaluate(() => window.__editor.ui('displayMode')), 'virtual', 'the finished look shows');
      if ((await panel.count()) === 0) await page.evaluate(() => window.__editor.run('view.inspector'));
      const view = panel.getByRole('region', { name: 'Finished look' });
      eq(await view.count(), 1, 'the panel is there');
      const before = await page.evaluate(() => window.__editor.labels().length);
      await view.getByRole('radio', { name: 'Plain' }).focus();
      await page.keyboard.press('ArrowRight');
      eq((await record())?.edge, 'border', 'Right chose the border');
      await view.getByRole('radiogroup', { name: 'Rounds' }).getByRole('radio', { name: '2' }).focus();
      await page.keyboard.press('ArrowLeft');
      eq((await record())?.rounds, 1, 'Left chose one round');
      await view.getByRole('switch', { name: 'Lay it like fabric' }).focus();
      await page.keyboard.press('Space');
      eq((await record())?.fabric, false, 'Space turned the fabric off');
      const labels = await page.evaluate(() => window.__editor.labels());
      eq(labels.slice(before), ['Finished look edges', 'Finished look edges', 'Lay it like fabric']);
      await canvas.focus();
      await page.keyboard.press('Backslash');
      eq(await page.evaluate(() => window.__editor.ui('displayMode')), 'blocks', 'back to the squares');
      eq(await view.count(), 0, 'the panel went with it');
    });

    await test('Work it by arrows: side to side, then the turned stitches (recommended), stored as instruction settings', async () => {
      await page.evaluate(() => window.__editor.run('progress.toggle'));
      const ask = panel.getByRole('region', { name: 'Work it' });
      eq(await ask.count(), 1, 'the question shows in the progress view');
      await ask.getByRole('radio', { name: 'Bottom up' }).focus();
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Enter');
      const turned = ask.getByRole('radiogroup', { name: 'Show the stitches turned, the way they’ll really sit?' });
      eq(await turned.count(), 1, 'the turned question follows');
      eq(await turned.getByText('Recommended').count(), 1);
      await turned.getByRole('radio', { name: /Yes, turned/ }).focus();
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('Enter');
      const ins = await page.evaluate(() => window.__editor.instructions());
      eq([ins.workDirection, ins.stitchesTurned], ['sideToSide', true]);
      eq(await ask.count(), 0, 'answered, the question goes');
    });
    await test('the page logged no errors', async () => { eq(errors, [], 'page errors'); });
  }, { viewport: { width: 1400, height: 900 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (e) {
  fail('finished look in the browser', e?.stack ?? String(e));
}
finish();
