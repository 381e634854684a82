#!/usr/bin/env node
// A pasted piece in headless Chromium, used as a person would: its bar's
// buttons, its turn handle dragged (with and without Shift), tapped and turned
// by keys, its squares off the chart, and a picture dropped on the editor.
import { withPage } from '../render/harness.mjs';
import { checks } from '../checks.mjs';
import { editorPointer } from './pointer.mjs';

const { test, eq, fail, finish } = checks();
function ok(value, what) {
  if (!value) throw new Error(what);
}

try {
  await withPage('tests/browser/editor/editor-page.html', async (page, errors) => {
    const ed = (fn, arg) => page.evaluate(fn, arg);
    const { centre, drag } = editorPointer(page);
    const canvas = page.getByRole('application', { name: /chart, 40 by 30 blocks$/ });
    /** Draws a 3 × 1 strip, copies it and pastes it as a piece over a square. */
    const pasteStrip = async (over) => {
      await canvas.focus();
      await page.keyboard.press('d');
      await drag([3, 26], [5, 26]);
      await page.keyboard.press('s');
      await drag([3, 26], [5, 26]);
      await page.keyboard.press('Control+c');
      const p = await centre(...over);
      await page.mouse.move(p.x, p.y);
      await page.keyboard.press('Control+v');
      eq(await ed(() => window.__editor.floating()), 'paste', 'a piece floats');
      // The overlay side panel opens with a piece; closed, it leaves the bar in the open.
      const close = page.getByRole('button', { name: 'Close panel' });
      if (await close.count()) await close.click();
    };
    const knob = () => page.getByRole('button', { name: /^Turn Pasted \d+$/ });
    const knobCentre = async () => {
      const b = await knob().boundingBox();
      return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
    };
    /** Drags the knob round the piece's centre through some degrees, clockwise for positive, in 10° steps. */
    const turnBy = async (degrees, { shift = false, release = true } = {}) => {
      const c = await ed(() => window.__editor.turnCentre());
      const k = await knobCentre();
      const radius = Math.hypot(k.x - c.x, k.y - c.y);
      const start = Math.atan2(k.x - c.x, c.y - k.y);
      await page.mouse.move(k.x, k.y);
      await page.mouse.down();
      if (shift) await page.keyboard.down('Shift');
      const steps = Math.max(1, Math.ceil(Math.abs(degrees) / 10));
      for (let i = 1; i <= steps; i++) {
        const a = start + ((degrees * i) / steps) * (Math.PI / 180);
        await page.mouse.move(c.x + radius * Math.sin(a), c.y - radius * Math.cos(a));
      }
      await page.waitForTimeout(40);
      const tag = await page.locator('.ql-turn__tag').innerText().catch(() => null);
      if (release) await page.mouse.up();
      if (shift) await page.keyboard.up('Shift');
      await page.waitForTimeout(40);
      return tag;
    };

    await test('the piece bar names the piece, sits below it, and its buttons turn, flip and cancel it', async () => {
      await pasteStrip([10, 5]);
      const bar = page.getByRole('toolbar', { name: 'Pasted 1: move, turn or flip' });
      eq(await bar.count(), 1, 'the bar is shown');
      ok((await bar.innerText()).includes('3 × 1'), 'size 3 × 1');
      const piece = await centre(10, 5);
      ok((await bar.boundingBox()).y > piece.y, 'below the piece');
      ok(/^Rotate right \(.+\)$/.test(await bar.getByRole('button', { name: 'Rotate right' }).getAttribute('title')), 'tool tip names the shortcut');
      await bar.getByRole('button', { name: 'Rotate right' }).click();
      eq(await ed(() => window.__editor.piece()), { name: 'Pasted 1', angle: 0, turns: 1, flip: false, cols: 1, rows: 3 }, 'turned a quarter');
      ok((await bar.innerText()).includes('1 × 3'), 'size follows');
      await bar.getByRole('button', { name: 'Flip left–right' }).click();
      eq((await ed(() => window.__editor.piece())).flip, true, 'flipped');
      await bar.getByRole('button', { name: 'Cancel' }).click();
      eq(await ed(() => window.__editor.floating()), null, 'cancelled');
      eq(await bar.count(), 0, 'the bar goes with it');
    });

    await test('a piece pushed off the chart says how much is off and draws those squares', async () => {
      await pasteStrip([1, 5]);
      await canvas.focus();
      for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowLeft');
      const bar = page.getByRole('toolbar', { name: /^Pasted \d+: move, turn or flip$/ });
      // The moves land a frame later: wait for the bar to follow them before reading it.
      await bar.filter({ hasText: /off the chart/ }).waitFor({ timeout: 5000 }).catch(() => {});
      ok(/3 × 1 · 2 off the chart/.test(await bar.innerText()), `warning: ${await bar.innerText()}`);
      await page.locator('.ql-offchart').first().waitFor({ timeout: 5000 }).catch(() => {});
      eq(await page.locator('.ql-offchart').count(), 1, 'the off-chart squares are drawn');
      const drawn = await page.locator('.ql-offchart').evaluate((c) => {
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n++;
        return n;
      });
      ok(drawn > 0, 'coloured pixels on the overlay');
      await bar.getByRole('button', { name: 'Cancel' }).click();
    });

    await test('dragging the turn handle one and a half turns ends at 180°, then 10° more gives −170°; a tap turns a quarter', async () => {
      await pasteStrip([20, 14]);
      const tag = await turnBy(540);
      eq(tag, '180°', 'the tag shows the angle while turning');
      const piece = await ed(() => window.__editor.piece());
      eq(piece.angle, 180, 'one and a half turns');
      eq(await ed(() => window.__editor.announced()), `${piece.name} turned to 180°`, 'announced');
      eq(await page.locator('.ql-turn__tag').count(), 0, 'the tag goes on release');
      eq(await turnBy(10), '−170°', 'true minus sign');
      eq((await ed(() => window.__editor.piece())).angle, 190, 'kept as 190');
      const before = await ed(() => window.__editor.piece());
      const k = await knobCentre();
      await page.mouse.click(k.x, k.y);
      eq((await ed(() => window.__editor.piece())).turns, (before.turns + 1) % 4, 'a tap turns a quarter right');
      await page.keyboard.press('Escape');
    });

    await test('Shift snaps the drag to 15°: 37° shows 30°, 38° shows 45°', async () => {
      await pasteStrip([20, 14]);
      eq(await turnBy(37, { shift: true, release: false }), '30°', '37 → 30');
      await page.mouse.up();
      await page.keyboard.up('Shift');
      await page.keyboard.press('Escape');
      await pasteStrip([20, 14]);
      eq(await turnBy(38, { shift: true }), '45°', '38 → 45');
      eq((await ed(() => window.__editor.piece())).angle, 45, 'applied 45');
    });

    await test('the handle by keyboard: arrows turn 1°, Shift+arrow 15°, Enter a quarter; the piece stays put', async () => {
      await knob().focus();
      const before = await ed(() => window.__editor.piece());
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowUp');
      eq((await ed(() => window.__editor.piece())).angle, 47, 'two degrees clockwise');
      await page.keyboard.press('Shift+ArrowLeft');
      eq((await ed(() => window.__editor.piece())).angle, 32, 'fifteen back');
      await page.keyboard.press('Enter');
      const after = await ed(() => window.__editor.piece());
      eq(after.turns, (before.turns + 1) % 4, 'Enter turns a quarter right');
      eq(await ed(() => window.__editor.floating()), 'paste', 'Enter on the handle does not place the piece');
      await page.getByRole('toolbar', { name: /move, turn or flip$/ }).getByRole('button', { name: 'Place it' }).click();
      eq(await ed(() => window.__editor.floating()), null, 'placed');
    });

    await test('a dropped text file and photo offer the photo; the tracing-photo entry adds it', async () => {
      const drop = await centre(8, 8);
      const before = await ed(() => window.__editor.layerNames());
      const toasts = (await ed(() => window.__editor.toasts)).length;
      await page.evaluate(async ({ x, y }) => {
        // A 2 × 2 PNG.
        const b64 = 'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==';
        const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
        const dt = new DataTransfer();
        dt.items.add(new File(['words'], 'notes.txt', { type: 'text/plain' }));
        dt.items.add(new File([bytes], 'photo.png', { type: 'image/png' }));
        const target = document.querySelector('.ql-editor__canvas');
        target.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: dt, clientX: x, clientY: y }));
        target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt, clientX: x, clientY: y }));
      }, drop);
      const menu = page.getByRole('menu', { name: 'Paste a picture' });
      await menu.waitFor();
      eq(await menu.getByRole('menuitem').allInnerTexts(), ['Paste into this chart', 'Add it here as a tracing photo'], 'the entries');
      await menu.getByRole('menuitem', { name: 'Add it here as a tracing photo' }).click();
      await page.waitForFunction(([n, k]) => window.__editor.layerNames().length > n || window.__editor.toasts.length > k, [before.length, toasts]);
      eq((await ed(() => window.__editor.toasts)).slice(toasts), [], 'no toast');
      eq((await ed(() => window.__editor.layerNames())).at(-1), 'reference:photo', 'a tracing photo named after the file');
    });

    await test('the page logged no errors', async () => {
      eq(errors, [], 'page errors');
    });
  }, { viewport: { width: 1000, height: 700 }, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
} catch (e) {
  fail('the piece page', e);
}
finish();
