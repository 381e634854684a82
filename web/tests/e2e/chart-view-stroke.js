// The window shows a new chart in its own view with the editor, and a mouse
// stroke over the canvas paints squares of the chart.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const chart = await window.__quilloraModules.core();

  await test('a new chart opens in a view with the editor, and a mouse stroke paints it', async () => {
    const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
    const id = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 20, rows: 20, palette }), baseName: 'Stroke' });
    let canvas = null;
    for (let t = 0; t < 10000 && !canvas; t += 100) {
      canvas = document.querySelector('#panel-' + id + ' canvas');
      if (!canvas) await sleep(100);
    }
    assert(canvas, 'no editor canvas in the chart view');
    assert(document.querySelector('[role=tab][aria-selected=true]'), 'no selected tab in the tab bar');
    await sleep(1000);
    const r = canvas.getBoundingClientRect();
    const fire = (type, x, y) =>
      canvas.dispatchEvent(new PointerEvent(type, {
        pointerId: 1, pointerType: 'mouse', isPrimary: true, button: 0, buttons: type === 'pointerup' ? 0 : 1,
        clientX: x, clientY: y, bubbles: true, cancelable: true,
      }));
    const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
    fire('pointerdown', cx, cy);
    for (let i = 1; i <= 10; i++) {
      fire('pointermove', cx + i * 8, cy);
      await sleep(20);
    }
    fire('pointerup', cx + 80, cy);
    let painted = 0;
    for (let t = 0; t < 3000 && !painted; t += 100) {
      painted = docs.getSnapshot().tabs.find((x) => x.id === id).doc.pattern.cells.filter((v) => v).length;
      if (!painted) await sleep(100);
    }
    assert(painted > 0, 'the stroke painted nothing');
    eq(docs.getSnapshot().tabs.find((x) => x.id === id).unsaved, true, 'the painted chart has unsaved work');
  });
});
