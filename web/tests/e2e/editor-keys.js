// The editor's keys in the real window: D, E and F switch tools, a drawn
// stroke, then Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y each move the history one
// step, and Ctrl+= zooms in.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const chart = await window.__quilloraModules.core();

  await test('tool keys, undo and redo keys and the zoom key reach the editor', async () => {
    const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
    const id = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 20, rows: 20, palette }), baseName: 'Keys' });
    let canvas = null;
    for (let t = 0; t < 10000 && !canvas; t += 100) {
      canvas = document.querySelector('#panel-' + id + ' canvas');
      if (!canvas) await sleep(100);
    }
    assert(canvas, 'no editor canvas in the chart view');
    await sleep(1000);
    const panel = document.querySelector('#panel-' + id);
    const pressed = () => [...panel.querySelectorAll('[role=toolbar] button[aria-pressed=true]')].map((b) => b.getAttribute('aria-label') || b.textContent);
    const key = async (k, mods = {}) => {
      canvas.focus();
      const code = /^[a-z]$/i.test(k) ? `Key${k.toUpperCase()}` : k === '=' ? 'Equal' : '';
      const init = { key: k, code, bubbles: true, cancelable: true, ctrlKey: !!mods.ctrl, shiftKey: !!mods.shift };
      canvas.dispatchEvent(new KeyboardEvent('keydown', init));
      canvas.dispatchEvent(new KeyboardEvent('keyup', init));
      await sleep(120);
    };
    const position = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc.history.position;

    await key('f');
    eq(pressed(), ['Fill'], 'F picks Fill');
    await key('e');
    eq(pressed(), ['Erase'], 'E picks Erase');
    await key('d');
    eq(pressed(), ['Draw'], 'D picks Draw');

    const r = canvas.getBoundingClientRect();
    const fire = (type, x, y) =>
      canvas.dispatchEvent(new PointerEvent(type, {
        pointerId: 1, pointerType: 'mouse', isPrimary: true, button: 0, buttons: type === 'pointerup' ? 0 : 1,
        clientX: x, clientY: y, bubbles: true, cancelable: true,
      }));
    const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
    for (const dy of [0, 40]) {
      fire('pointerdown', cx, cy + dy);
      for (let i = 1; i <= 5; i++) {
        fire('pointermove', cx + i * 8, cy + dy);
        await sleep(20);
      }
      fire('pointerup', cx + 40, cy + dy);
      await sleep(200);
    }
    eq(position(), 2, 'two strokes, two steps');
    await key('z', { ctrl: true });
    eq(position(), 1, 'Ctrl+Z undoes one step');
    await key('z', { ctrl: true });
    eq(position(), 0, 'Ctrl+Z again');
    await key('Z', { ctrl: true, shift: true });
    eq(position(), 1, 'Ctrl+Shift+Z redoes one step');
    await key('y', { ctrl: true });
    eq(position(), 2, 'Ctrl+Y redoes the next');

    const zoomText = () => panel.querySelector('.ql-zoom__percent').textContent;
    const before = parseFloat(zoomText().replace(/[^\d.]/g, ''));
    await key('=', { ctrl: true });
    await sleep(200);
    const after = parseFloat(zoomText().replace(/[^\d.]/g, ''));
    assert(after > before, `Ctrl+= zooms in: ${before} → ${after}`);
  });
});
