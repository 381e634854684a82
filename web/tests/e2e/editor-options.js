// The option panels in the real window: a stroke is selected with the select
// tool, the selection panel lists its colours and starts an outline, and the
// outline panel adds it as one step on a layer of its own.
run(async () => {
  await test('select a drawn stroke, start Outline… from the selection panel, Add outline', async () => {
    for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
    const docs = window.__quilloraCore.documents;
    const core = await window.__quilloraModules.core();
    const palette = [
      { key: 1, name: 'Cream', abbrev: 'A', rgb: { r: 250, g: 245, b: 230 }, symbolId: '', order: 0 },
      { key: 2, name: 'Plum', abbrev: 'B', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 1 },
      { key: 3, name: 'Ink', abbrev: 'C', rgb: { r: 20, g: 20, b: 30 }, symbolId: '', order: 2 },
    ];
    const id = await docs.createChart({ pattern: core.createPattern({ craft: 'graphghan', cols: 20, rows: 20, palette }), baseName: 'Options' });
    const panel = await waitFor(() => document.querySelector('#panel-' + id));
    const canvas = await waitFor(() => panel.querySelector('canvas'));
    assert(canvas, 'no editor canvas');
    await sleep(800);
    const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
    const r = canvas.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    await mouseStroke(canvas, x, y, 3);
    await sleep(300);
    const painted = doc().pattern.cells.filter((v) => v === 2).length;
    assert(painted > 0, 'the stroke painted nothing');

    canvas.focus();
    keydown(canvas, 's', { code: 'KeyS' });
    await sleep(200);
    const fire = (type, px, py) => canvas.dispatchEvent(new PointerEvent(type, {
      pointerId: 2, pointerType: 'mouse', isPrimary: true, button: 0, buttons: type === 'pointerup' ? 0 : 1, clientX: px, clientY: py, bubbles: true, cancelable: true,
    }));
    fire('pointerdown', x - 40, y - 40);
    for (let i = 1; i <= 6; i++) {
      fire('pointermove', x - 40 + i * 18, y - 40 + i * 14);
      await sleep(30);
    }
    fire('pointerup', x + 68, y + 44);
    await sleep(300);
    const selection = await waitFor(() => [...panel.querySelectorAll('section')].find((s) => /^Selection · /.test(s.querySelector('h2')?.textContent ?? '')));
    assert(selection, 'no selection panel');
    const colours = [...selection.querySelectorAll('li')].map((li) => li.textContent);
    // The count is as many squares as the stroke crossed, which depends on the zoom that fits the window.
    assert(colours.includes(`Plum: ${painted} block${painted === 1 ? '' : 's'}`), `colours: ${JSON.stringify(colours)}`);
    [...selection.querySelectorAll('button')].find((b) => b.textContent === 'Outline…').click();

    const outline = await waitFor(() => [...panel.querySelectorAll('section')].find((s) => s.querySelector('h2')?.textContent === 'Outline'));
    assert(outline, 'no outline panel');
    assert(outline.textContent.includes('Around the shape you selected.'), 'the lede names one shape');
    const before = doc().history.position;
    const add = [...outline.querySelectorAll('button')].find((b) => b.textContent === 'Add outline');
    assert(add && !add.disabled, 'Add outline is not enabled');
    add.click();
    await sleep(300);
    eq(doc().history.position, before + 1, 'one step');
    eq(doc().history.entries[before].label, 'Added outline');
    assert(doc().pattern.cells.some((v) => v === 3), 'the outline is drawn in Ink');
  });
});
