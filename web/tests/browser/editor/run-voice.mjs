#!/usr/bin/env node
// Reading rows aloud in headless Chromium, as a person does it: start from
// the command, step with N, B, R, P and Escape in the instructions panel,
// tap Space (a text field keeps its space), work "Voice and speed" by keys,
// and hold the microphone button with the pointer in hold mode.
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
    const { drag } = editorPointer(page);
    const voice = () => page.evaluate(() => window.__editor.voice());
    const panel = page.getByRole('complementary', { name: 'Side panel' });
    const canvas = page.getByRole('application', { name: /chart, 40 by 30 blocks$/ });
    const bar = panel.getByRole('region', { name: 'Reading aloud' });
    const title = () => bar.getByRole('heading').textContent();
    const titleIs = async (text, what) => {
      await page.waitForFunction((t) => document.querySelector('[data-reading-bar] h3')?.textContent === t, text, { timeout: 5000 }).catch(() => {});
      eq(await title(), text, what);
    };

    await test('the command opens the panel and reads row 1; N, B, R, P and Escape step, repeat, pause and stop', async () => {
      await canvas.focus();
      await page.keyboard.press('d');
      await drag([2, 29], [8, 29]);
      await drag([2, 28], [4, 28]);
      await drag([2, 27], [6, 27]);
      await page.evaluate(() => window.__editor.run('readAloud.toggle'));
      await titleIs('Reading row 1', 'row 1 is read');
      ok((await voice()).said[0].startsWith('Row 1'), 'the first sentence names row 1');
      const list = panel.getByRole('listbox', { name: 'Rows' });
      await list.focus();
      await page.keyboard.press('n');
      await titleIs('Reading row 2', 'N reads row 2');
      await page.keyboard.press('b');
      await titleIs('Reading row 1', 'B goes back');
      await page.waitForTimeout(300);
      const before = (await voice()).said.length;
      await page.keyboard.press('r');
      await page.waitForTimeout(50);
      ok((await voice()).said.slice(before)[0]?.startsWith('Row 1'), 'R says row 1 again');
      await page.keyboard.press('p');
      await titleIs('Paused on row 1', 'P pauses');
      await page.keyboard.press('p');
      await titleIs('Reading row 1', 'P again resumes');
      await page.keyboard.press('Escape');
      eq(await bar.count(), 0, 'Escape stops and the bar goes');
    });

    await test('a Space tap steps the reader; Space in a text field types a space', async () => {
      await page.evaluate(() => window.__editor.run('readAloud.toggle'));
      await titleIs('Reading row 1', 'reading again');
      await panel.getByRole('listbox', { name: 'Rows' }).focus();
      await page.keyboard.press('Space');
      await titleIs('Reading row 2', 'a tap moves on');
      await page.keyboard.down('Space');
      await page.waitForTimeout(400);
      await page.keyboard.up('Space');
      await page.waitForTimeout(100);
      eq(await title(), 'Reading row 2', 'a long press is not a tap');
      await page.evaluate(() => {
        const field = document.createElement('input');
        field.id = 'voice-field';
        field.setAttribute('aria-label', 'Scratch');
        document.body.append(field);
      });
      await page.getByLabel('Scratch').focus();
      await page.keyboard.type('a b');
      eq(await page.getByLabel('Scratch').inputValue(), 'a b', 'the field got its space');
      eq(await title(), 'Reading row 2', 'and the reader stayed');
    });

    await test('Voice and speed by keys: the speed moves with the arrows and is saved, Escape closes the panel only', async () => {
      await bar.getByRole('button', { name: 'Voice and speed' }).focus();
      await page.keyboard.press('Enter');
      const sheet = bar.getByRole('group', { name: 'Voice and speed' });
      eq(await sheet.count(), 1, 'the panel opens');
      eq(await page.evaluate(() => document.activeElement?.tagName), 'SELECT', 'the voice list has the focus');
      eq(await sheet.getByRole('combobox').locator('option').allTextContents(), ['Default voice', 'Alba · British English'], 'the voices');
      await page.keyboard.press('Tab');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowLeft');
      ok((await sheet.textContent()).includes('80% of normal speed'), 'two steps slower');
      eq((await voice()).saved.at(-1), { rate: 0.8 }, 'saved at once');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Space');
      eq((await voice()).saved.at(-1), { unit: 'color' }, 'one colour at a time by Space');
      await page.keyboard.press('Escape');
      eq(await sheet.count(), 0, 'Escape closes the panel');
      eq(await bar.count(), 1, 'and the reading goes on');
    });

    await test('hold mode: the microphone listens while the pointer holds its button', async () => {
      await page.evaluate(() => window.__editor.setVoicePrefs({ listenMode: 'hold', unit: 'row' }));
      await page.evaluate(() => window.__editor.run('readAloud.toggle'));
      await page.evaluate(() => window.__editor.run('readAloud.toggle'));
      const mic = bar.getByRole('button', { name: 'Hold to talk' });
      const box = await mic.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.waitForTimeout(100);
      eq((await voice()).open, 1, 'the microphone is open while held');
      ok((await bar.textContent()).includes('Listening'), 'the status says so');
      await page.evaluate(() => window.__editor.hear('next'));
      await page.waitForTimeout(50);
      ok((await bar.textContent()).includes('Heard: next'), 'what was heard shows');
      await page.mouse.up();
      await page.waitForTimeout(1000);
      eq((await voice()).open, 0, 'released, the microphone closes after its short tail');
    });

    eq(errors, [], 'no page errors');
  }, { viewport: { width: 1400, height: 900 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (e) {
  fail('the page', e);
}
finish();
