// The editor's keys in the real window: D, E and F switch tools, a drawn
// stroke, then Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y each move the history one
// step, and Ctrl+= zooms in.
run(async () => {
  await test('tool keys, undo and redo keys and the zoom key reach the editor', async () => {
    const { docs, id, canvas } = await openNewChart('Keys');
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
    for (const dy of [0, 40]) {
      await mouseStroke(canvas, r.left + r.width / 2, r.top + r.height / 2 + dy, 5);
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
