// The Print / Export dialog as a person uses it from the keyboard: Ctrl+P
// opens it over the chart with the preview focused, Tab and Space change what is included, the arrow
// keys choose the cover picture, PageDown
// and End page through the preview, Save as PDF writes a file qpdf accepts,
// Ctrl+P in the dialog prints through a stubbed system print, the own size
// table is typed and remembered, and Escape closes it with the changed
// settings kept in the chart.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export async function printTests({ test, eq, seeded }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })];
  const p = await seeded([settings]);
  await p.waitForFunction(() => window.__quilloraCore !== undefined);
  const dialog = p.locator('[role="dialog"][data-kind="print"]');
  const position = () => dialog.locator('[data-print-position]').textContent();
  // Tab until the element the test names has the focus (at most one lap of the dialog).
  const tabTo = async (selector) => {
    for (let i = 0; i < 60; i++) {
      if (await p.evaluate((s) => document.activeElement?.matches(s) === true, selector)) return;
      await p.keyboard.press('Tab');
    }
    throw new Error(`Tab never reached ${selector}`);
  };
  const pageTotal = async () => Number((await position()).replace(/^Page \d+ of /, ''));
  try {
    await p.evaluate(async () => {
      const core = await window.__quilloraModules.core();
      const palette = [
        { key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 },
        { key: 2, name: 'Sand', abbrev: 'B', rgb: { r: 220, g: 200, b: 160 }, symbolId: '', order: 1 },
      ];
      const pattern = core.createPattern({ craft: 'graphghan', cols: 90, rows: 110, palette });
      for (let i = 0; i < pattern.cells.length; i++) pattern.cells[i] = 1 + ((i % 90) >> 3) % 2;
      pattern.meta.title = 'Harbour Lights';
      await window.__quilloraCore.documents.createChart({ pattern, baseName: 'Harbour Lights' });
    });

    await test('Ctrl+P opens Print / Export over the chart with its pages in the preview', async () => {
      await p.locator('body').focus();
      await p.keyboard.press('Control+p');
      await dialog.waitFor({ timeout: 5000 });
      await p.waitForFunction(() => /^Page 1 of \d+$/.test(document.querySelector('[data-print-position]')?.textContent ?? ''), null, { timeout: 10000 });
      eq(await dialog.getByRole('heading').first().textContent(), 'Print / Export');
      eq(await p.evaluate(() => document.activeElement?.hasAttribute('data-print-preview')), true, 'the preview has the focus');
      eq((await dialog.getByRole('img').getAttribute('aria-label')).startsWith('Page 1 of '), true);
    });

    await test('the arrow keys on Cover picture put the finished look on the cover and bring the chart back', async () => {
      await tabTo('select[data-option="coverLook"]');
      await p.keyboard.press('ArrowDown');
      await p.waitForFunction(() => document.querySelector('select[data-option="coverLook"]')?.value === 'finished', null, { timeout: 5000 });
      eq(await dialog.getByText('The finished look could not be drawn').count(), 0, 'drawn, no fallback note');
      eq(await dialog.getByRole('combobox', { name: /^Cover picture/ }).count(), 1, 'named by its label');
      await p.keyboard.press('ArrowUp');
      await p.waitForFunction(() => document.querySelector('select[data-option="coverLook"]')?.value === 'chart', null, { timeout: 5000 });
    });

    await test('Space on the Cover box drops the cover page; PageDown and End page through the preview', async () => {
      const before = await pageTotal();
      await tabTo('input[data-section="cover"]');
      await p.keyboard.press('Space');
      await p.waitForFunction((n) => document.querySelector('[data-print-position]')?.textContent === `Page 1 of ${n - 1}`, before, { timeout: 5000 });
      eq(await dialog.getByRole('radio', { name: 'Graph' }).getAttribute('aria-checked'), 'false', 'no package without the cover');
      await tabTo('[data-print-preview]');
      await p.keyboard.press('PageDown');
      eq(await position(), `Page 2 of ${before - 1}`);
      await p.keyboard.press('End');
      eq(await position(), `Page ${before - 1} of ${before - 1}`);
      await p.keyboard.press('Home');
      eq(await position(), `Page 1 of ${before - 1}`);
    });

    await test('Enter opens More options and Space on Black-and-white sheets adds a sheet for each chart page', async () => {
      const before = await pageTotal();
      await tabTo('button.ql-print__disclosure');
      await p.keyboard.press('Enter');
      eq(await p.evaluate(() => document.activeElement?.getAttribute('aria-expanded')), 'true');
      await tabTo('input[data-option="bwSheet"]');
      await p.keyboard.press('Space');
      await p.waitForFunction((n) => {
        const m = /^Page \d+ of (\d+)$/.exec(document.querySelector('[data-print-position]')?.textContent ?? '');
        return m && Number(m[1]) > n;
      }, before, { timeout: 5000 });
      await p.keyboard.press('Space');
      await p.waitForFunction((n) => document.querySelector('[data-print-position]')?.textContent?.endsWith(` of ${n}`), before, { timeout: 5000 });
    });

    await test('Save as PDF writes where the picker answers; qpdf accepts the file and its text has the page footer', async () => {
      await p.evaluate(() => window.__quilloraCore.services.control.dialogAnswers.push('/charts/Harbour Lights.pdf'));
      await tabTo('[data-print-action="pdf"]');
      await p.keyboard.press('Enter');
      await p.waitForFunction(() => window.__quilloraCore.services.control.disk.has('/charts/Harbour Lights.pdf'), null, { timeout: 20000 });
      const bytes = await p.evaluate(() => [...window.__quilloraCore.services.control.disk.get('/charts/Harbour Lights.pdf').bytes]);
      const folder = mkdtempSync(join(tmpdir(), 'quillora-print-browser-'));
      try {
        const file = join(folder, 'a.pdf');
        writeFileSync(file, Buffer.from(bytes));
        execFileSync('qpdf', ['--check', file], { stdio: 'pipe' });
        const text = execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' });
        eq(text.includes('Harbour Lights'), true, 'title');
        eq(text.includes('Page 1 of'), true, 'footer');
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
      await p.getByText('Saved Harbour Lights.pdf').waitFor({ timeout: 5000 });
    });

    await test('Ctrl+P in the dialog prints one picture a page through the system print, and leaves nothing behind', async () => {
      await p.evaluate(() => {
        window.__printed = [];
        window.print = () => window.__printed.push({
          pictures: document.querySelectorAll('#ql-print-root img').length,
          printing: document.documentElement.classList.contains('ql-printing'),
        });
      });
      const total = await pageTotal();
      await p.keyboard.press('Control+p');
      await p.waitForFunction(() => window.__printed.length === 1, null, { timeout: 20000 });
      eq(await p.evaluate(() => window.__printed), [{ pictures: total, printing: true }]);
      await p.waitForFunction(() => !document.getElementById('ql-print-root') && !document.documentElement.classList.contains('ql-printing'), null, { timeout: 5000 });
    });

    await test('Save as picture writes a PNG of the chart where the picker answers', async () => {
      await p.evaluate(() => window.__quilloraCore.services.control.dialogAnswers.push('/charts/Harbour Lights.png'));
      await tabTo('[data-print-action="picture"]');
      await p.keyboard.press('Enter');
      await p.waitForFunction(() => window.__quilloraCore.services.control.disk.has('/charts/Harbour Lights.png'), null, { timeout: 20000 });
      const head = await p.evaluate(() => [...window.__quilloraCore.services.control.disk.get('/charts/Harbour Lights.png').bytes.slice(0, 24)]);
      eq(head.slice(1, 4), [0x50, 0x4e, 0x47], 'a PNG');
      const width = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
      eq(width > 90 * 24, true, 'at 24 pixels a row, numbers in the gutters');
      await p.waitForFunction(() => window.__quilloraCore.overlays.get().toasts.some((t) => t.message === 'Saved Harbour Lights.png'), null, { timeout: 5000 });
    });

    await test('Shop pictures opens its dialog; Space leaves one size; the preview draws; Save writes each picture into the folder', async () => {
      const shop = p.locator('[role="dialog"][data-kind="shopPictures"]');
      await tabTo('[data-print-action="shopPictures"]');
      await p.keyboard.press('Enter');
      await shop.waitFor({ timeout: 5000 });
      eq(await p.evaluate(() => document.activeElement?.getAttribute('data-shop-kind')), 'cover', 'the first picture box has the focus');
      for (const id of ['wide', 'tall']) {
        await tabTo(`[data-shop-size="${id}"]`);
        await p.keyboard.press('Space');
      }
      await p.waitForFunction(() => {
        const c = document.querySelector('[data-kind="shopPictures"] canvas[role="img"]');
        return c && c.width === 720 && c.height === 720;
      }, null, { timeout: 10000 });
      await p.evaluate(() => window.__quilloraCore.services.control.dialogAnswers.push('/charts/shop'));
      await tabTo('[data-shop-action="save"]');
      await p.keyboard.press('Enter');
      await p.waitForFunction(() => window.__quilloraCore.overlays.get().toasts.some((t) => t.message === 'Saved 3 pictures'), null, { timeout: 60000 });
      const names = await p.evaluate(() => [...window.__quilloraCore.services.control.disk.keys()].filter((k) => k.startsWith('/charts/shop/')).sort());
      // Named after the chart's title, in the order of the kinds' names here.
      eq(names.map((n) => n.replace(/^\/charts\/shop\/harbour-lights(-\d+)?-/, '')), ['chart-square.png', 'colors-square.png', 'cover-square.png']);
      await shop.waitFor({ state: 'detached', timeout: 5000 });
    });

    await test('the own size table by keyboard: the maker’s lines, each layer a piece, the background, and Remember keeps it in the chart, opening every size', async () => {
      await tabTo('[data-table-family]');
      for (let i = 0; i < 3; i++) await p.keyboard.press('ArrowDown');
      await p.waitForFunction(() => document.querySelector('[data-table-family]')?.value === 'custom', null, { timeout: 5000 });
      await tabTo('[data-custom-lines]');
      await p.keyboard.type('Small, 20, 24');
      await p.keyboard.press('Enter');
      await p.keyboard.type('Large, 30, 36');
      // Each layer a separate piece: the chart's one layer is then its one piece.
      await tabTo('[data-layer-pieces]');
      await p.keyboard.press('Space');
      await p.waitForFunction(() => document.querySelector('[data-layer-pieces]')?.checked === true, null, { timeout: 5000 });
      // Stripes to every edge do not tell the background; the maker names it.
      await tabTo('[data-background]');
      await p.keyboard.press('ArrowDown');
      await tabTo('[data-remember-table]');
      await p.keyboard.press('Enter');
      await p.waitForFunction(() => document.querySelector('[data-size-picker]') !== null, null, { timeout: 5000 });
      eq(await dialog.getByRole('radio', { name: 'Every size' }).getAttribute('aria-disabled'), null, 'every size can be chosen');
      const kept = await p.evaluate(() => {
        const { tabs, activeId } = window.__quilloraCore.documents.getSnapshot();
        const record = tabs.find((t) => t.id === activeId).doc.pattern.extensions['quillora.chartSizing'];
        return { labels: record.table.sizes.map((s) => s.label), backgrounds: record.backgrounds, layerPieces: record.layerPieces };
      });
      eq(kept, { labels: ['Small', 'Large'], backgrounds: { 0: 1 }, layerPieces: true });
      // Every size is prepared by the worker; the arrow key back to the chart's own size lets Escape keep the settings.
      await tabTo('[role="radiogroup"][aria-label="Sizes"] [aria-checked="true"]');
      await p.keyboard.press('ArrowDown');
      await p.waitForFunction(() => [...document.querySelectorAll('[data-kind="print"] .ql-print__note')]
        .some((n) => /^\d+ sizes? · \d+ pages?$/.test(n.textContent ?? '')), null, { timeout: 30000 });
      await p.keyboard.press('ArrowUp');
      eq(await dialog.getByRole('radio', { name: 'Just my size' }).getAttribute('aria-checked'), 'true');
    });

    await test('Escape closes the dialog and the chart keeps the changed settings as one undoable edit', async () => {
      await p.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached', timeout: 5000 });
      const kept = await p.evaluate(() => {
        const { tabs, activeId } = window.__quilloraCore.documents.getSnapshot();
        const doc = tabs.find((t) => t.id === activeId).doc;
        return { cover: doc.pattern.extensions['quillora.print']?.sections?.cover, undo: doc.canUndo };
      });
      eq(kept, { cover: false, undo: true });
    });

    await test('the print dialog opens the time-lapse video dialog, whose shape and length the keyboard changes', async () => {
      await p.evaluate(async () => {
        const core = await window.__quilloraModules.core();
        const { tabs, activeId } = window.__quilloraCore.documents.getSnapshot();
        tabs.find((t) => t.id === activeId).doc.execute(core.setCells([0, 1, 2], 2));
      });
      await p.locator('body').focus();
      await p.keyboard.press('Control+p');
      await dialog.waitFor({ timeout: 5000 });
      await tabTo('[data-print-action="timelapse"]');
      await p.keyboard.press('Enter');
      const video = p.locator('[role="dialog"][data-kind="timelapse"]');
      await video.waitFor({ timeout: 5000 });
      await p.waitForFunction(() => document.querySelector('[data-kind="timelapse"]')?.textContent.includes('MP4 · 1080 × 1920 · 15 s'), null, { timeout: 10000 });
      await tabTo('input[name="ql-timelapse-shape"]');
      await p.keyboard.press('ArrowDown');
      await p.waitForFunction(() => document.querySelector('[data-kind="timelapse"]')?.textContent.includes('MP4 · 1080 × 1080 · 15 s'), null, { timeout: 10000 });
      await tabTo('input[name="ql-timelapse-length"]');
      // The arrow keys step through the lengths (wrapping round) to the shortest.
      const summary = () => video.textContent();
      for (let i = 0; i < 4 && !(await summary()).includes('MP4 · 1080 × 1080 · 10 s'); i++) {
        await p.keyboard.press('ArrowUp');
        await p.waitForTimeout(300);
      }
      eq((await summary()).includes('MP4 · 1080 × 1080 · 10 s'), true, 'the 10-second square video');
      // Saving writes an H.264 MP4 that ffprobe reads back at the planned size, frame count and length.
      const planned = 1 + Number(await video.locator('input[type="range"]').getAttribute('max'));
      const path = '/charts/Harbour Lights – time-lapse.mp4';
      await p.evaluate((answer) => window.__quilloraCore.services.control.dialogAnswers.push(answer), path);
      await p.waitForFunction(() => [...document.querySelectorAll('[data-kind="timelapse"] button')].some((b) => b.textContent === 'Save video…' && !b.disabled), null, { timeout: 20000 });
      await tabTo('[data-kind="timelapse"] button.ql-button--primary');
      await p.keyboard.press('Enter');
      await p.waitForFunction((f) => window.__quilloraCore.services.control.disk.has(f), path, { timeout: 180000 });
      await p.waitForFunction(() => window.__quilloraCore.overlays.get().toasts.some((t) => /^Video saved \(\d+(\.\d)? MB\)\.$/.test(t.message)), null, { timeout: 5000 });
      const bytes = await p.evaluate((f) => [...window.__quilloraCore.services.control.disk.get(f).bytes], path);
      const folder = mkdtempSync(join(tmpdir(), 'quillora-video-browser-'));
      try {
        const file = join(folder, 'a.mp4');
        writeFileSync(file, Buffer.from(bytes));
        const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-show_streams', '-show_format', '-of', 'json', file], { encoding: 'utf8' }));
        const stream = probe.streams[0];
        eq([stream.codec_name, stream.width, stream.height, Number(stream.nb_read_frames)], ['h264', 1080, 1080, planned], 'video stream');
        eq(Math.abs(Number(probe.format.duration) - planned / 30) < 0.05, true, 'length');
        // The first frame carries the "Digital preview" tag at the bottom left, drawn with the print fonts the worker loaded.
        const first = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-vframes', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 8 << 20 });
        const at = (x, y) => [...first.subarray((y * 1080 + x) * 3, (y * 1080 + x) * 3 + 3)];
        const [r, g, b] = at(45, 1020);
        eq([Math.abs(r - 249) < 6, Math.abs(g - 247) < 6, Math.abs(b - 242) < 6], [true, true, true], `caption tag ${[r, g, b]}`);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
      // The saved video leaves the dialog open; from its Save button, Escape closes it.
      await tabTo('[data-kind="timelapse"] button.ql-button--primary');
      await p.keyboard.press('Escape');
      await video.waitFor({ state: 'detached', timeout: 5000 });
    });

    await test('File ▸ Time-lapse video… opens the same dialog from the keyboard', async () => {
      await p.locator('body').focus();
      await p.keyboard.press('Alt+f');
      await p.waitForSelector('[role="menu"][aria-label="File"]');
      for (let i = 0; i < 30; i++) {
        if ((await p.evaluate(() => document.activeElement?.textContent ?? '')).startsWith('Time-lapse video…')) break;
        await p.keyboard.press('ArrowDown');
      }
      await p.keyboard.press('Enter');
      const video = p.locator('[role="dialog"][data-kind="timelapse"]');
      await video.waitFor({ timeout: 5000 });
      eq(await video.locator('.ql-dialog__title').textContent(), 'Time-lapse video');
      await tabTo('[data-kind="timelapse"] button.ql-button--primary');
      await p.keyboard.press('Escape');
      await video.waitFor({ state: 'detached', timeout: 5000 });
    });

    await test('a garment prints all its pieces, prepared by the worker, once the whole garment is chosen by the arrow keys, in every colorway a piece has', async () => {
      await p.evaluate(async () => {
        const core = await window.__quilloraModules.core();
        const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
        const chart = (cols) => core.createPattern({ craft: 'knitStranded', cols, rows: 30, palette });
        const pieces = [{ key: 'back', name: 'Back', pattern: chart(40) }, { key: 'front', name: 'Front', pattern: chart(42) }];
        // Only the front, not the piece in the editor, has colorways of its own.
        pieces[1].pattern.extensions['quillora.colorways'] = {
          version: 1, activeId: 'sea', colorways: [{ id: 'sea', name: 'Sea', colors: {} }, { id: 'moss', name: 'Moss', colors: { 1: { name: 'Fern', abbrev: 'F', rgb: { r: 40, g: 120, b: 40 } } } }],
        };
        await window.__quilloraCore.documents.createChart({ pattern: pieces[0].pattern, baseName: 'Vest', numbered: false, newPattern: false,
          garment: { id: 'g-print', activePiece: 'back', pieces, extensions: {} } });
      });
      await p.locator('body').focus();
      await p.keyboard.press('Control+p');
      await dialog.waitFor({ timeout: 5000 });
      await p.waitForFunction(() => /^Page 1 of \d+$/.test(document.querySelector('[data-print-position]')?.textContent ?? ''), null, { timeout: 10000 });
      const piece = await pageTotal();
      await tabTo('[data-scope="piece"]');
      await p.keyboard.press('ArrowRight');
      eq(await dialog.getByRole('radio', { name: 'The whole garment' }).getAttribute('aria-checked'), 'true');
      await p.waitForFunction((n) => {
        const m = /^Page 1 of (\d+)$/.exec(document.querySelector('[data-print-position]')?.textContent ?? '');
        return m && Number(m[1]) > n;
      }, piece, { timeout: 20000 });
      eq((await pageTotal()) > piece, true, 'more pages than the piece alone');
      eq(await dialog.locator('[data-print-action="buyerCopies"]').isEnabled(), true, 'copies for buyers of the whole garment');
      // The garment's colorways are offered by name though the back has none; End picks every colorway, which prints the front again.
      const garmentPages = await pageTotal();
      await tabTo('button.ql-print__disclosure');
      if (await p.evaluate(() => document.activeElement?.getAttribute('aria-expanded')) !== 'true') await p.keyboard.press('Enter');
      await tabTo('select[data-option="colorway"]');
      eq(await dialog.getByRole('combobox', { name: 'Colorway' }).count(), 1, 'the colorway picker is named');
      eq(await p.evaluate(() => [...document.activeElement.options].map((o) => o.textContent)), ["Each piece's colorway in use", 'Sea', 'Moss', 'Every colorway']);
      await p.keyboard.press('End');
      await p.waitForFunction((n) => {
        const m = /^Page \d+ of (\d+)$/.exec(document.querySelector('[data-print-position]')?.textContent ?? '');
        return m && Number(m[1]) > n;
      }, garmentPages, { timeout: 20000 });
      await p.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached', timeout: 5000 });
    });
  } finally {
    await p.close();
  }
}
