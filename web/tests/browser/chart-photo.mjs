// Bringing in a printed chart as a person does it, by keys only: the home
// page's button asks for a file, a generated two-page PDF is chosen, both
// pages are joined, and the key and check steps lead to a new chart tab.
import { PDFDocument, rgb } from 'pdf-lib';

const COLOURS = [[0.85, 0.2, 0.2], [0.2, 0.45, 0.85], [0.95, 0.85, 0.3]];
const COLS = 20;
const ROWS = 24;

/** A chart of 20 × 24 squares over two pages that repeat four rows, ruled like a printed chart: grey lines, black every tenth. */
export async function twoPageChart() {
  let s = 7;
  const cells = Array.from({ length: COLS * ROWS }, () => { s = (s * 1103515245 + 12345) >>> 0; return (s >>> 16) % COLOURS.length; });
  const doc = await PDFDocument.create();
  for (const [from, to] of [[0, 14], [10, 24]]) {
    const page = doc.addPage([600, 800]);
    const cell = 20, left = 100, top = 700, n = to - from;
    for (let r = from; r < to; r++) {
      for (let c = 0; c < COLS; c++) {
        const [red, green, blue] = COLOURS[cells[r * COLS + c]];
        page.drawRectangle({ x: left + c * cell, y: top - (r - from + 1) * cell, width: cell, height: cell, color: rgb(red, green, blue) });
      }
    }
    const rule = (heavy, start, end) => {
      page.drawLine({ start, end, thickness: heavy ? cell / 7 : cell / 14, color: heavy ? rgb(0, 0, 0) : rgb(0.6, 0.6, 0.6) });
    };
    for (let c = 0; c <= COLS; c++) rule(c % 10 === 0 || c === COLS, { x: left + c * cell, y: top }, { x: left + c * cell, y: top - n * cell });
    for (let r = 0; r <= n; r++) rule((from + r) % 10 === 0 || r === 0 || r === n, { x: left, y: top - r * cell }, { x: left + COLS * cell, y: top - r * cell });
  }
  return { bytes: await doc.save(), cells };
}

export async function chartPhotoTests({ test, eq, seeded }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false }, lastCraft: 'crossStitch' })];
  const p = await seeded([settings]);
  await p.waitForFunction(() => window.__quilloraCore !== undefined);
  const tabTo = async (match) => {
    for (let i = 0; i < 80; i++) {
      const hit = await p.evaluate((m) => {
        const e = document.activeElement;
        return !!e && e.matches(m.selector) && (!m.text || (e.textContent || '').includes(m.text) || (e.getAttribute('aria-label') || '').includes(m.text));
      }, match);
      if (hit) return;
      await p.keyboard.press('Tab');
    }
    throw new Error(`Tab never reached ${JSON.stringify(match)}`);
  };
  try {
    await test('a two-page PDF chart is joined and opens as a new chart, by keys alone', async () => {
      const { bytes } = await twoPageChart();
      await p.evaluate((data) => {
        const control = window.__quilloraCore.services.control;
        control.disk.set('/charts/Roses.pdf', { bytes: Uint8Array.from(data), mtime: 1 });
        control.dialogAnswers.push('/charts/Roses.pdf');
      }, [...bytes]);
      await p.locator('body').focus();
      await tabTo({ selector: 'button', text: 'Bring in a PDF chart' });
      await p.keyboard.press('Enter');
      await p.locator('.ql-chartphoto__thumbs button').nth(1).waitFor({ timeout: 20000 });
      eq(await p.locator('.ql-chartphoto__thumbs button').allTextContents(), ['Page 1 · Drawn', 'Page 2 · Drawn']);
      // The key-page choice: unticking "on the same pages" offers a second row to pick the key's page; ticking takes it away.
      await tabTo({ selector: 'input[type=checkbox]' });
      await p.keyboard.press('Space');
      eq(await p.locator('.ql-chartphoto__keypage legend').textContent(), 'Which page has the key?');
      eq(await p.locator('.ql-chartphoto__keypage button[aria-pressed=true]').textContent(), 'Page 1', 'the key page starts at page 1');
      await p.keyboard.press('Space');
      eq(await p.locator('.ql-chartphoto__keypage').count(), 0, 'ticked again, the second row goes');
      await p.locator('body').focus();
      await tabTo({ selector: '.ql-chartphoto__thumbs button', text: 'Page 1' });
      await p.keyboard.press('Enter');
      await tabTo({ selector: '.ql-chartphoto__thumbs button', text: 'Page 2' });
      await p.keyboard.press('Enter');
      eq(await p.locator('.ql-chartphoto__pages [aria-live]').first().textContent(), '2 pages will be joined into one chart.');
      await tabTo({ selector: 'button', text: 'Join pages and go on' });
      await p.keyboard.press('Enter');
      await p.locator('.ql-chartphoto__key table').waitFor({ timeout: 60000 });
      eq(await p.evaluate(() => [...document.querySelectorAll('.ql-chartphoto__key tbody tr')].reduce((n, tr) => n + Number(tr.children[3].textContent), 0)), COLS * ROWS,
        'the key counts the joined squares');
      eq(await p.locator('.ql-chartphoto__key tbody tr').count(), 3, 'three colours in the key');
      await tabTo({ selector: 'button', text: 'Next: check' });
      await p.keyboard.press('Enter');
      await tabTo({ selector: 'button', text: 'Open the chart' });
      await p.keyboard.press('Enter');
      await p.waitForFunction(() => {
        const s = window.__quilloraCore.documents.getSnapshot();
        return s.tabs.find((x) => x.id === s.activeId)?.kind === 'chart';
      }, null, { timeout: 10000 });
      const made = await p.evaluate(() => {
        const core = window.__quilloraCore;
        const s = core.documents.getSnapshot();
        const tab = s.tabs.find((x) => x.id === s.activeId);
        const pattern = core.documents.getDocument?.(tab.id)?.pattern ?? tab.doc?.pattern;
        return { name: tab.name, tabs: s.tabs.length, notice: tab.notice, cols: pattern?.grid.cols, rows: pattern?.grid.rows, colours: pattern?.palette.length };
      });
      eq([made.name, made.tabs, made.cols, made.rows, made.colours], ['Roses', 1, COLS, ROWS, 3]);
      eq(made.notice.kind, 'broughtIn');
    });
  } finally {
    await p.close();
  }
}

/** A pattern PDF of three plain pages. */
async function threePages() {
  const doc = await PDFDocument.create();
  for (let i = 0; i < 3; i++) doc.addPage([300, 400]).drawText(`Page ${i + 1}`, { x: 40, y: 300, size: 24 });
  return doc.save();
}

export async function pdfReaderTests({ test, eq, seeded }) {
  const p = await seeded([['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })]]);
  await p.waitForFunction(() => window.__quilloraCore !== undefined);
  const openPattern = () => p.evaluate(() => {
    const core = window.__quilloraCore;
    core.services.control.dialogAnswers.push('/patterns/Hat.pdf');
    return core.registry.get('file.openPdf').run();
  });
  const label = () => p.locator('.ql-reader:not([hidden]) .ql-reader__bar span').textContent();
  try {
    await test('a pattern PDF is paged by keys, marked, and reopened where it was left', async () => {
      const bytes = await threePages();
      await p.evaluate((data) => window.__quilloraCore.services.control.disk.set('/patterns/Hat.pdf', { bytes: Uint8Array.from(data), mtime: 1 }), [...bytes]);
      await openPattern();
      await p.locator('.ql-reader__stage').waitFor({ timeout: 20000 });
      eq(await label(), 'Page 1 of 3');
      await p.locator('.ql-reader__stage').focus();
      await p.keyboard.press('PageDown');
      await p.keyboard.press('End');
      await p.keyboard.press('ArrowLeft');
      eq(await label(), 'Page 2 of 3');
      await p.getByRole('button', { name: 'Mark this page done' }).click();
      eq(await p.locator('.ql-reader__stamp').textContent(), 'Done');
      await p.locator('.ql-reader__stage').focus();
      await p.keyboard.press('Control+z');
      eq(await p.locator('.ql-reader__stamp').count(), 0, 'undo unmarks');
      await p.keyboard.press('Control+Shift+z');
      eq(await p.locator('.ql-reader__stamp').count(), 1, 'redo marks again');

      await openPattern();
      eq(await p.evaluate(() => window.__quilloraCore.documents.getSnapshot().tabs.filter((x) => x.kind === 'pdf').length), 1, 'one tab per path');
      const id = await p.evaluate(() => window.__quilloraCore.documents.getSnapshot().activeId);
      await p.evaluate((tab) => window.__quilloraCore.documents.closeTab(tab), id);
      await openPattern();
      await p.getByText('Opened at page 2, where you left off.').waitFor({ timeout: 10000 });
      eq(await label(), 'Page 2 of 3');
      eq(await p.locator('.ql-reader__stamp').count(), 1, 'the mark is kept');
    });

    await test('a file that is not a PDF shows the damaged view with a retry', async () => {
      await p.evaluate(() => {
        const core = window.__quilloraCore;
        core.services.control.disk.set('/patterns/Broken.pdf', { bytes: new TextEncoder().encode('not a pdf'), mtime: 1 });
        core.services.control.dialogAnswers.push('/patterns/Broken.pdf');
        return core.registry.get('file.openPdf').run();
      });
      await p.getByText("This file isn't a PDF we can read, or it's damaged.", { exact: false }).waitFor({ timeout: 10000 });
      eq(await p.getByRole('button', { name: 'Try again' }).count(), 1);
    });
  } finally {
    await p.close();
  }
}
