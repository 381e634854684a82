// The photo screens as a person uses them: Ctrl+Shift+N opens them, the file
// dialog's answer is read, the steps are walked by keys and pointer, and
// "Make my chart" opens a chart whose first edit is one undo step.
import { discPicture, png, pngHeader } from '../e2e/photo-screens/png.mjs';
import { dstSquares } from '../e2e/photo-screens/dst.mjs';

export async function photoScreenTests({ test, eq, seeded }) {
  const settings = ['config:settings.json', JSON.stringify({ appearance: { showSplash: false }, lastCraft: 'tapestry' })];
  // "My yarn" holds four shades of the maker's own.
  const own = (n, name, r, g, b) => ({ id: `own:${n}`, kind: 'own', name, rgb: { r, g, b }, count: 1 });
  const stash = ['config:stash.json', JSON.stringify({ version: 1, entries: [own(1, 'Poppy', 200, 30, 40), own(2, 'Sky', 150, 190, 230), own(3, 'Ink', 20, 20, 30), own(4, 'Cream', 240, 235, 220)] })];
  const p = await seeded([settings, stash]);
  await p.waitForFunction(() => window.__quilloraCore !== undefined);
  const put = (path, bytes) =>
    p.evaluate(([file, data]) => {
      const control = window.__quilloraCore.services.control;
      control.disk.set(file, { bytes: Uint8Array.from(data), mtime: 1 });
      control.dialogAnswers.push(file);
    }, [path, [...bytes]]);
  const focused = () => p.evaluate(() => (document.activeElement?.getAttribute('aria-label') || document.activeElement?.textContent || '').trim());
  const tabTo = async (selector) => {
    for (let i = 0; i < 60; i++) {
      if (await p.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
      await p.keyboard.press('Tab');
    }
    throw new Error(`Tab never reached ${selector}`);
  };
  const choose = async (path, bytes) => {
    await put(path, bytes);
    await tabTo('.ql-photo-choose button');
    await p.keyboard.press('Enter');
  };
  const activeTab = () => p.evaluate(() => {
    const s = window.__quilloraCore.documents.getSnapshot();
    const t = s.tabs.find((x) => x.id === s.activeId);
    return { kind: t.kind, name: t.name };
  });

  try {
    await test('the home cards open the portrait and photo screens; the crumb goes back home', async () => {
      await p.locator('[data-card="portrait"]').click();
      await p.locator('.ql-photo-screen[data-screen="portrait"]').waitFor({ timeout: 5000 });
      eq(await focused(), 'Portrait Studio');
      await p.locator('.ql-start-crumb').click();
      await p.locator('.ql-shome').waitFor({ timeout: 5000 });
      await p.getByRole('button', { name: 'Use photo' }).click();
      await p.locator('.ql-photo-screen[data-screen="photo"]').waitFor({ timeout: 5000 });
      eq(await p.locator('[role="dialog"]').count(), 0, 'no "not yet" dialog');
      await p.locator('.ql-start-crumb').click();
      await p.locator('.ql-shome').waitFor({ timeout: 5000 });
    });

    await test('Ctrl+Shift+N opens the photo screen on its heading', async () => {
      await p.locator('body').focus();
      await p.keyboard.press('Control+Shift+N');
      await p.locator('.ql-photo-screen').waitFor({ timeout: 5000 });
      eq(await focused(), 'Make a chart from a photo');
    });

    await test('refusals show their texts and leave the screen waiting for a picture', async () => {
      const whole = discPicture();
      const cases = [
        ['/pictures/cut.png', whole.subarray(0, 60), "We can't read this picture. Try saving it as a JPG or PNG first."],
        ['/pictures/phone.heic', Buffer.from('\0\0\0\x18ftypheic\0\0\0\0mif1heic'), "We can't read this picture. Try saving it as a JPG or PNG first."],
        ['/pictures/huge.png', pngHeader(100_000_001, 1), 'This picture is too big to use (100 megapixels). Try a copy under 100 megapixels.'],
      ];
      for (const [path, bytes, text] of cases) {
        await choose(path, bytes);
        const alert = p.locator('.ql-photo-screen [role="alert"]');
        await alert.waitFor({ timeout: 5000 });
        await p.waitForFunction((want) => document.querySelector('.ql-photo-screen [role="alert"]')?.textContent === want, text, { timeout: 5000 });
        eq(await activeTab(), { kind: 'start', name: (await activeTab()).name }, path);
      }
    });

    await test('a file over 100 MB is refused before it is read', async () => {
      await p.evaluate(() => {
        const control = window.__quilloraCore.services.control;
        // Only its size is real: reading it would fail differently.
        control.disk.set('/pictures/poster.png', { bytes: { byteLength: 104_857_601 }, mtime: 1 });
        control.dialogAnswers.push('/pictures/poster.png');
      });
      await tabTo('.ql-photo-choose button');
      await p.keyboard.press('Enter');
      await p.waitForFunction(() => document.querySelector('.ql-photo-screen [role="alert"]')?.textContent.startsWith('This picture is too big to use (over 100 MB)'), null, { timeout: 5000 });
    });

    await test('a picture opens; the crop frame moves by keys and by pointer; the size and colour steps answer', async () => {
      // Fake models: the subject model is missing, the face finder answers one face.
      await p.evaluate(() => {
        const { models } = window.__quilloraCore.services.control;
        models.subject = () => { throw new Error('subject-model.onnx is missing'); };
        models.faces = ({ width, height }) => [{ score: 0.9, box: [0.3 * width, 0.2 * height, 0.6 * width, 0.7 * height], keypoints: [[0.4 * width, 0.4 * height], [0.5 * width, 0.4 * height], [0, 0], [0, 0], [0, 0], [0, 0]] }];
      });
      await choose('/pictures/Garden disc.png', discPicture());
      await p.locator('.ql-photo-crop__frame').waitFor({ timeout: 10000 });
      await p.waitForFunction(() => document.querySelector('.ql-photo-preview__chart')?.dataset.size, null, { timeout: 10000 });
      await tabTo('.ql-photo-crop__frame');
      await p.keyboard.press('Shift+ArrowLeft');
      await p.keyboard.press('Shift+ArrowLeft');
      await p.keyboard.press('ArrowRight');
      eq(await p.locator('.ql-photo-crop__frame').getAttribute('data-crop'), '0.0200,0.0000,0.9600,1.0000', 'shrunk then moved');
      const box = await p.locator('.ql-photo-crop__frame').boundingBox();
      await p.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await p.mouse.down();
      await p.mouse.move(box.x + box.width / 2 - 200, box.y + box.height / 2, { steps: 4 });
      await p.mouse.up();
      eq((await p.locator('.ql-photo-crop__frame').getAttribute('data-crop')).startsWith('0.0000,'), true, 'dragged to the left edge');

      await p.getByRole('button', { name: 'Next' }).click();
      eq(await p.locator('.ql-photo-steps [aria-current="step"]').textContent(), '2. Size');
      await p.getByRole('radiogroup', { name: 'Chart size' }).getByRole('radio', { name: 'Custom' }).click();
      await p.getByLabel('Width in blocks').fill('2500');
      await p.getByRole('checkbox', { name: 'Set both width and height' }).check();
      await p.getByLabel('Height in blocks').fill('2500');
      await p.locator('.ql-photo-limit').waitFor({ timeout: 5000 });
      const limit = await p.locator('.ql-photo-limit').textContent();
      eq(limit.startsWith('This size needs 2,500 × 2,500 blocks. Charts go up to 2,000 × 2,000 blocks, so this one is 2,000 × 2,000 blocks, about '), true, limit);
      await p.getByLabel('Width in blocks').fill('40');
      await p.getByLabel('Height in blocks').fill('30');
      eq(await p.locator('.ql-photo-limit').count(), 0, 'the message goes with the cap');

      await p.getByRole('button', { name: 'Next' }).click();
      const slider = p.getByRole('slider', { name: 'Colors' });
      await slider.focus();
      await p.keyboard.press('Home');
      await p.keyboard.press('ArrowRight');
      eq(await slider.inputValue(), '3');
      eq(await p.locator('.ql-photo-keep__status').textContent(), 'Keeping details on 1 face.');
      eq(await p.getByRole('checkbox', { name: 'Keep details' }).isChecked(), true, 'kept details switch on by themselves');
      await p.getByRole('checkbox', { name: 'Remove the background' }).check();
      await p.getByRole('radio', { name: 'Finding the subject' }).waitFor({ state: 'detached', timeout: 10000 });
      await p.getByText("Finding the subject isn't available on this computer, so the background is found by its color.").waitFor({ timeout: 10000 });
      eq(await p.getByRole('slider', { name: 'How similar' }).inputValue(), '10', 'removal by colour with its start tolerance');
      await p.getByRole('checkbox', { name: 'Remove the background' }).uncheck();
      await p.waitForFunction(() => document.querySelector('.ql-photo-preview__chart')?.dataset.size === '40x30', null, { timeout: 10000 });
      await p.waitForFunction(() => Number(document.querySelector('.ql-photo-preview__chart')?.dataset.colors) <= 3, null, { timeout: 10000 });
    });

    await test('"Make my chart" replaces the start tab with the chart; one Ctrl+Z undoes the photo', async () => {
      await p.getByRole('button', { name: 'Make my chart' }).click();
      await p.waitForFunction(() => {
        const s = window.__quilloraCore.documents.getSnapshot();
        return s.tabs.find((x) => x.id === s.activeId)?.kind === 'chart';
      }, null, { timeout: 10000 });
      eq((await activeTab()).name, 'Garden disc');
      const chart = () => p.evaluate(() => {
        const s = window.__quilloraCore.documents.getSnapshot();
        const doc = s.tabs.find((x) => x.id === s.activeId).doc;
        return { craft: doc.pattern.craft, size: `${doc.pattern.grid.cols}x${doc.pattern.grid.rows}`, colors: doc.pattern.palette.length, settings: !!doc.pattern.extensions['quillora.import.settings'], undo: doc.canUndo };
      });
      const made = await chart();
      eq(made, { craft: 'tapestry', size: '40x30', colors: made.colors, settings: true, undo: true });
      // The photo is kept for smart selection's "The photo", sized for this chart.
      eq(await p.evaluate(() => {
        const s = window.__quilloraCore.documents.getSnapshot();
        const r = s.tabs.find((x) => x.id === s.activeId).doc.pattern.extensions['quillora.sourcePhoto'];
        return r ? [r.version, r.cols, r.rows, r.image.dataUrl.startsWith('data:image/jpeg;base64,'), r.image.width <= 2048] : null;
      }), [1, 40, 30, true, true], 'the source photo');
      eq(made.colors <= 3 && made.colors >= 2, true, `${made.colors} colours`);
      eq(await p.locator('.ql-toast').first().textContent().then((x) => x.includes('Your chart is ready.')), true);
      await p.evaluate(() => window.__quilloraCore.overlays.focusChart?.(window.__quilloraCore.documents.getSnapshot().activeId));
      await p.locator('canvas').first().focus().catch(() => {});
      await p.keyboard.press('Control+z');
      await p.waitForFunction(() => {
        const s = window.__quilloraCore.documents.getSnapshot();
        return !s.tabs.find((x) => x.id === s.activeId).doc.canUndo;
      }, null, { timeout: 5000 });
      const undone = await chart();
      eq([undone.settings, undone.undo], [false, false]);
    });

    await test('touch-up paints over the found subject by pointer and keys; a missing outline model keeps the full picture', async () => {
      await p.evaluate(() => {
        const { models } = window.__quilloraCore.services.control;
        delete models.subject;
        models.outline = () => { throw new Error('outline-model.onnx is missing'); };
      });
      await p.locator('body').focus();
      await p.keyboard.press('Control+Shift+N');
      await p.locator('.ql-photo-choose').waitFor({ timeout: 5000 });
      await choose('/pictures/Second disc.png', discPicture());
      await p.locator('.ql-photo-crop__frame').waitFor({ timeout: 10000 });
      await p.getByRole('button', { name: '3. Colors' }).click();

      await p.getByRole('radio', { name: 'A line drawing', exact: true }).click();
      await p.getByText("Line drawing isn't available on this computer, so the chart uses the full picture.").waitFor({ timeout: 10000 });
      eq(await p.getByRole('radio', { name: 'A full picture', exact: true }).getAttribute('aria-checked'), 'true', 'back on the full picture');
      eq(await p.getByRole('slider', { name: 'Colors' }).count(), 1, 'the colour controls are there');

      await p.getByRole('checkbox', { name: 'Remove the background' }).check();
      await p.getByRole('button', { name: 'Touch up', exact: true }).click();
      const paint = p.locator('.ql-photo-paint');
      await paint.waitFor({ timeout: 10000 });
      await p.getByRole('radio', { name: 'Remove', exact: true }).click();
      const before = await paint.getAttribute('data-version');
      const box = await paint.boundingBox();
      await p.mouse.move(box.x + box.width * 0.3, box.y + box.height / 2);
      await p.mouse.down();
      await p.mouse.move(box.x + box.width * 0.7, box.y + box.height / 2, { steps: 5 });
      await p.mouse.up();
      await p.waitForFunction((v) => document.querySelector('.ql-photo-paint')?.dataset.version !== v, before, { timeout: 5000 });
      const undo = p.getByRole('button', { name: 'Undo', exact: true });
      const startOver = p.getByRole('button', { name: 'Start over', exact: true });
      eq([await undo.isEnabled(), await startOver.isEnabled()], [true, true], 'a stroke can be undone or started over');
      await startOver.focus();
      await p.keyboard.press('Enter');
      eq([await undo.isEnabled(), await startOver.isEnabled()], [true, false], 'start over is itself undoable');
      await undo.focus();
      await p.keyboard.press('Enter');
      eq(await startOver.isEnabled(), true, 'undoing start over brings the stroke back');
      await p.getByRole('button', { name: 'Done', exact: true }).click();
      await p.getByRole('button', { name: 'Touch up', exact: true }).waitFor({ timeout: 5000 });
    });

    await test('a second picture joins by keys, stacks at half strength, and goes again', async () => {
      await p.getByRole('button', { name: '1. Crop' }).click();
      const size = () => p.evaluate(() => document.querySelector('.ql-photo-preview__chart')?.dataset.size);
      await p.waitForFunction(() => document.querySelector('.ql-photo-preview__chart')?.dataset.size, null, { timeout: 10000 });
      const alone = await size();
      await put('/pictures/Wide.png', png(120, 40, () => [200, 40, 40, 255]));
      await p.getByRole('button', { name: 'Add a picture' }).focus();
      await p.keyboard.press('Enter');
      await p.getByRole('button', { name: 'Remove Wide' }).waitFor({ timeout: 10000 });
      const arrange = p.getByRole('radiogroup', { name: 'Arrange them' });
      eq(await arrange.getByRole('radio', { name: 'Side by side' }).getAttribute('aria-checked'), 'true', 'joins side by side');
      await p.waitForFunction((was) => document.querySelector('.ql-photo-preview__chart')?.dataset.size !== was, alone, { timeout: 10000 });
      // Each picture's place is dragged, or moved and sized by keys.
      const place = p.getByRole('group', { name: 'Where Wide sits' });
      const placed = async () => (await place.getAttribute('data-place')).split(',').map(Number);
      const start = await placed();
      const at = await place.boundingBox();
      await p.mouse.move(at.x + at.width / 2, at.y + at.height / 2);
      await p.mouse.down();
      await p.mouse.move(at.x + at.width / 2 - at.width / 4, at.y + at.height / 2, { steps: 4 });
      await p.mouse.up();
      const dragged = await placed();
      eq(dragged[0] < start[0] && dragged[2] === start[2], true, `dragged left: ${start} → ${dragged}`);
      await place.focus();
      await p.keyboard.press('ArrowLeft');
      await p.keyboard.press('Shift+ArrowLeft');
      const keyed = await placed();
      eq([Math.round((dragged[0] - keyed[0]) * 100), Math.round((dragged[2] - keyed[2]) * 100)], [2, 2], `moved and narrowed by keys: ${keyed}`);
      await arrange.getByRole('radio', { name: 'On top of each other' }).click();
      eq(await p.getByRole('slider', { name: 'How much Wide shows' }).inputValue(), '50', 'faded to half in a stack');
      await p.getByRole('button', { name: 'Remove Wide' }).click();
      await p.getByRole('radiogroup', { name: 'Arrange them' }).waitFor({ state: 'detached', timeout: 5000 });
      await p.waitForFunction((was) => document.querySelector('.ql-photo-preview__chart')?.dataset.size === was, alone, { timeout: 10000 });
    });

    await test('a drawn outline crops to its box; the keep brush paints and undoes by keys', async () => {
      await p.getByRole('button', { name: 'Draw around what to keep' }).click();
      const canvas = p.getByRole('application', { name: 'Draw around what to keep' });
      const box = await canvas.boundingBox();
      await p.mouse.move(box.x + box.width * 0.2, box.y + box.height * 0.2);
      await p.mouse.down();
      for (const [x, y] of [[0.6, 0.2], [0.2, 0.7]]) await p.mouse.move(box.x + box.width * x, box.y + box.height * y, { steps: 3 });
      await p.mouse.up();
      await p.getByRole('button', { name: 'Clear the outline' }).waitFor({ timeout: 5000 });
      const crop = (await p.locator('.ql-photo-crop__frame').getAttribute('data-crop')).split(',').map(Number);
      eq(crop.map((v) => Math.round(v * 10) / 10), [0.2, 0.2, 0.4, 0.5], 'the crop is the outline\'s box');
      eq(await p.locator('.ql-photo-crop__outline polygon').count(), 1, 'the outline is drawn');

      await p.getByRole('button', { name: '3. Colors' }).click();
      await p.getByRole('button', { name: 'Paint what to keep' }).click();
      const paint = p.getByRole('application', { name: 'Paint what to keep' });
      const at = await paint.boundingBox();
      await p.mouse.move(at.x + at.width * 0.1, at.y + at.height * 0.1);
      await p.mouse.down();
      await p.mouse.move(at.x + at.width * 0.4, at.y + at.height * 0.1, { steps: 3 });
      await p.mouse.up();
      const group = p.getByRole('group', { name: 'Paint what to keep' });
      const undo = group.getByRole('button', { name: 'Undo', exact: true });
      eq(await undo.isEnabled(), true, 'a stroke can be undone');
      await undo.focus();
      await p.keyboard.press('Enter');
      eq([await undo.isEnabled(), await group.getByRole('button', { name: 'Redo', exact: true }).isEnabled()], [false, true]);
      // By keys: the arrows move the brush, Space marks a point, Enter paints the stroke.
      await paint.focus();
      await p.keyboard.press('Shift+ArrowLeft');
      await p.keyboard.press('Space');
      await p.keyboard.press('Shift+ArrowUp');
      await p.keyboard.press('Enter');
      eq(await paint.getAttribute('data-cursor'), '0.40,0.40');
      eq([await undo.isEnabled(), await group.getByRole('button', { name: 'Redo', exact: true }).isEnabled()], [true, false], 'a stroke painted by keys');
      await group.getByRole('button', { name: 'Done', exact: true }).click();
    });

    await test('a chart with a background colour is offered an outline in its toast', async () => {
      // The triangle drawn above leaves squares of its box outside it; a colour fills them.
      await p.getByRole('checkbox', { name: 'Remove the background' }).check();
      await p.getByRole('combobox', { name: 'The background becomes' }).selectOption('cream');
      await p.getByRole('button', { name: 'Make my chart' }).click();
      const action = p.locator('.ql-toast__action', { hasText: 'Add an outline' });
      await action.waitFor({ timeout: 15000 });
      await action.click();
      await p.locator('.ql-outline').waitFor({ timeout: 10000 });
      // Back to a photo screen for the checks that follow.
      await p.locator('body').focus();
      await p.keyboard.press('Escape');
      await p.keyboard.press('Control+Shift+N');
      await p.locator('.ql-photo-choose').waitFor({ timeout: 5000 });
      await choose('/pictures/Third disc.png', discPicture());
      await p.locator('.ql-photo-crop__frame').waitFor({ timeout: 10000 });
    });

    await test('picking by clicks previews under the pointer and takes a box drawn by pointer or by keys', async () => {
      await p.evaluate(() => {
        const { models } = window.__quilloraCore.services.control;
        window.__prompts = [];
        models.selectMask = (picture, prompt) => {
          window.__prompts.push(JSON.parse(JSON.stringify(prompt)));
          const data = new Uint8Array(picture.width * picture.height);
          for (let y = 0; y < picture.height; y++) data.fill(255, y * picture.width, y * picture.width + Math.floor(picture.width / 2));
          return { mask: { width: picture.width, height: picture.height, data }, score: 1 };
        };
      });
      await p.getByRole('button', { name: '3. Colors' }).click();
      await p.getByRole('button', { name: 'Keep only the subject' }).click();
      const canvas = p.getByRole('application', { name: 'Keep only the subject' });
      await canvas.waitFor({ timeout: 10000 });
      const prompts = () => p.evaluate(() => window.__prompts);
      const box = await canvas.boundingBox();
      await p.mouse.move(box.x + box.width * 0.3, box.y + box.height * 0.5, { steps: 2 });
      await p.waitForFunction(() => window.__prompts.length > 0, null, { timeout: 5000 });
      const hover = (await prompts())[0];
      eq([hover.points.length, hover.points[0].keep, hover.rect ?? null], [1, true, null], 'a hover asks for one keep point');
      eq(await p.getByRole('checkbox', { name: 'Remove the background' }).isChecked(), false, 'a preview picks nothing');
      await p.mouse.down();
      await p.mouse.move(box.x + box.width * 0.7, box.y + box.height * 0.8, { steps: 4 });
      await p.mouse.up();
      await p.waitForFunction(() => window.__prompts.some((q) => q.rect), null, { timeout: 5000 });
      const drawn = (await p.locator('.ql-photo-paint__box').getAttribute('data-box')).split(',').map((v) => Math.round(Number(v) * 10) / 10);
      eq(drawn, [0.3, 0.5, 0.4, 0.3], 'the box is drawn where it was dragged');
      await p.getByRole('checkbox', { name: 'Remove the background' }).waitFor({ timeout: 5000 });
      eq(await p.getByRole('checkbox', { name: 'Remove the background' }).isChecked(), true, 'the picked subject removes the background');
      // By keys: B at one corner, the arrows, B at the other.
      await canvas.focus();
      const cursor = (await canvas.getAttribute('data-cursor')).split(',').map(Number);
      await p.keyboard.press('b');
      for (const key of ['ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown']) await p.keyboard.press(key);
      await p.keyboard.press('b');
      await p.waitForFunction(() => window.__prompts.filter((q) => q.rect).length >= 2, null, { timeout: 5000 });
      const keyed = (await p.locator('.ql-photo-paint__box').getAttribute('data-box')).split(',').map(Number);
      eq(keyed.map((v) => Math.round(v * 100) / 100), [cursor[0], cursor[1], 0.04, 0.04], 'a box drawn by keys');
      await p.getByRole('group', { name: 'Keep only the subject' }).getByRole('button', { name: 'Done', exact: true }).click();
    });

    await test('a DST design shows its notice, its colour count and its mark', async () => {
      await put('/pictures/Rose.dst', dstSquares(3));
      await p.getByRole('button', { name: '1. Crop' }).click();
      await p.getByRole('button', { name: 'Add a picture' }).click();
      await p.getByRole('heading', { name: 'Make a chart from an embroidery design' }).waitFor({ timeout: 10000 });
      const notice = p.getByRole('note', { name: 'This is a close copy, not an exact one' });
      eq((await notice.textContent()).includes('Tajima (DST) designs are sewing instructions — a path the needle follows — not squares. We drew your design (12 stitches, 0.9 × 0.9 mm as sewn)'), true, await notice.textContent());
      await p.getByRole('button', { name: '3. Colors' }).click();
      eq(await p.getByRole('slider', { name: 'Colors' }).inputValue(), '3');
      eq(await p.locator('.ql-photo-slider__mark').first().textContent(), 'In the design: 3');
      eq(await p.locator('.ql-photo-embroidery-colors').textContent(),
        "This design is sewn in 3 colors, so the chart starts with the same number. A DST file doesn't store its colors, so these are stand-ins — change them to your own yarn after you make the chart.");
    });

    await test('"My stash" offers only the owned shades and the chart is made of them', async () => {
      const slider = p.getByRole('slider', { name: 'Colors' });
      eq(await slider.getAttribute('max'), '40');
      await p.getByRole('combobox', { name: 'Match to a yarn' }).selectOption({ label: 'My stash' });
      eq(await slider.getAttribute('max'), '4', 'as many colours as owned shades');
      await slider.focus();
      await p.keyboard.press('End');
      eq(await slider.inputValue(), '4');
      await p.getByRole('button', { name: 'Make my chart' }).click();
      await p.waitForFunction(() => {
        const s = window.__quilloraCore.documents.getSnapshot();
        return s.tabs.find((x) => x.id === s.activeId)?.kind === 'chart';
      }, null, { timeout: 15000 });
      const names = await p.evaluate(() => {
        const s = window.__quilloraCore.documents.getSnapshot();
        return s.tabs.find((x) => x.id === s.activeId).doc.pattern.palette.map((e) => e.name);
      });
      eq(names.length > 0 && names.every((n) => ['Poppy', 'Sky', 'Ink', 'Cream'].includes(n)), true, names.join(', '));
    });
  } finally {
    await p.close();
  }
}

