// Bringing in a chart file as a person does it from the keyboard: Alt+F and
// F run "Import a chart file…", the report and the refusal dialogs open with
// the focus on their button and close by Enter or Escape.
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function testPat() {
  const folder = mkdtempSync(join(tmpdir(), 'quillora-pat-'));
  try {
    const file = join(folder, 'Roses.pat');
    execFileSync('node', [join(here, '../e2e/imports/write-pat.mjs'), file]);
    return [...readFileSync(file)];
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

export async function importTests({ test, eq, seeded }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })];
  const p = await seeded([settings]);
  await p.waitForFunction(() => window.__quilloraCore !== undefined);
  const put = (path, bytes) =>
    p.evaluate(([file, data]) => {
      const control = window.__quilloraCore.services.control;
      control.disk.set(file, { bytes: Uint8Array.from(data), mtime: 1 });
      control.dialogAnswers.push(file);
    }, [path, bytes]);
  const runImport = async () => {
    await p.locator('body').focus();
    await p.keyboard.press('Alt+f');
    await p.getByRole('menu', { name: 'File' }).waitFor({ timeout: 5000 });
    await p.keyboard.press('f');
  };
  try {
    await test('the report of a brought-in chart opens on OK and closes by Enter', async () => {
      await put('/charts/Roses.pat', testPat());
      await runImport();
      const dialog = p.locator('[role="dialog"][data-kind="chartImportReport"]');
      await dialog.waitFor({ timeout: 5000 });
      eq(await dialog.getByRole('heading').first().textContent(), 'Your chart is here');
      const text = await dialog.textContent();
      eq(text.includes('4 × 3 stitches, drawn for 14-count fabric.'), true, text);
      eq(await p.evaluate(() => document.activeElement?.textContent), 'OK', 'OK has the focus');
      await p.keyboard.press('Enter');
      await dialog.waitFor({ state: 'detached', timeout: 5000 });
      const tab = await p.evaluate(() => {
        const s = window.__quilloraCore.documents.getSnapshot();
        const t = s.tabs.find((x) => x.id === s.activeId);
        return [t.kind, t.name];
      });
      eq(tab, ['chart', 'Roses']);
    });

    await test('File ▸ Open hands a picked ".pat" file to the bring-in', async () => {
      await put('/charts/Tulips.pat', testPat());
      await p.locator('body').focus();
      await p.keyboard.press('Control+o');
      const dialog = p.locator('[role="dialog"][data-kind="chartImportReport"]');
      await dialog.waitFor({ timeout: 5000 });
      eq((await dialog.textContent()).includes('Tulips.pat came in as a new chart.'), true);
      await p.keyboard.press('Enter');
      await dialog.waitFor({ state: 'detached', timeout: 5000 });
    });

    await test('a Photoshop pattern is refused with its text; Escape closes the refusal', async () => {
      await put('/charts/fills.pat', [0x38, 0x42, 0x50, 0x54, 0, 1, 0, 0]);
      await runImport();
      const dialog = p.locator('[role="alertdialog"][data-kind="chartImportRefused"]');
      await dialog.waitFor({ timeout: 5000 });
      eq(await dialog.getByRole('heading').first().textContent(), "We couldn't use that file");
      eq((await dialog.textContent()).includes("That's an Adobe Photoshop pattern library"), true);
      eq(await p.evaluate(() => document.activeElement?.textContent), 'Close', 'Close has the focus');
      await p.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached', timeout: 5000 });
    });
  } finally {
    await p.close();
  }
}
