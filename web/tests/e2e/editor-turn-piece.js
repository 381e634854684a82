// In the real window: a copied area pasted as a piece shows its bar and turn
// handle; dragging the handle a quarter turn round the piece turns it, the
// turn is announced, and Enter places it.
run(async () => {
  await test('a pasted piece turned by dragging its handle, then placed', async () => {
    const { docs, id, canvas } = await openNewChart('Turn');
    const chart = await window.__quilloraModules.core();
    const panel = document.querySelector('#panel-' + id);
    const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
    const key = (k, mods = {}) => {
      canvas.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...mods }));
      canvas.dispatchEvent(new KeyboardEvent('keyup', { key: k, bubbles: true, cancelable: true, ...mods }));
    };
    const fire = (target, type, x, y, buttons) =>
      target.dispatchEvent(new PointerEvent(type, {
        pointerId: 1, pointerType: 'mouse', isPrimary: true, button: type === 'pointermove' ? -1 : 0, buttons,
        clientX: x, clientY: y, bubbles: true, cancelable: true,
      }));
    // The opening splash takes keys for itself while it shows: a key skips it.
    key('Shift');
    key('x');
    await waitFor(() => !document.querySelector('.ql-splash'));
    await sleep(500);
    canvas.focus();
    const r = canvas.getBoundingClientRect();
    const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
    await mouseStroke(canvas, cx - 40, cy, 6);
    await sleep(200);
    key('s');
    fire(canvas, 'pointerdown', cx - 40, cy, 1);
    for (let i = 1; i <= 6; i++) {
      fire(canvas, 'pointermove', cx - 40 + i * 8, cy, 1);
      await sleep(30);
    }
    fire(canvas, 'pointerup', cx + 8, cy, 0);
    await sleep(100);
    assert(doc().selection, 'the drag selected nothing');
    key('c', { ctrlKey: true });
    key('v', { ctrlKey: true });
    const bar = await waitFor(() => panel.querySelector('[role=toolbar][aria-label="Pasted 1: move, turn or flip"]'));
    assert(bar, 'no piece bar');
    const knob = await waitFor(() => panel.querySelector('button[aria-label="Turn Pasted 1"]'));
    assert(knob, 'no turn handle');
    await sleep(200);

    // The handle stands at the middle of the piece's top edge; the piece is a strip one square high.
    const spot = panel.querySelector('.ql-turn').getBoundingClientRect();
    const k = knob.getBoundingClientRect();
    const kx = k.left + k.width / 2, ky = k.top + k.height / 2;
    // Roughly: the fitted chart's 20 rows fill the canvas less its 48 px padding; the check below allows for the guess.
    const squarePx = Math.max(4, (r.height - 96) / 20);
    const centre = { x: spot.left, y: spot.top + squarePx / 2 };
    const radius = Math.hypot(kx - centre.x, ky - centre.y);
    const start = Math.atan2(kx - centre.x, centre.y - ky);
    fire(knob, 'pointerdown', kx, ky, 1);
    for (let i = 1; i <= 9; i++) {
      const a = start + (i * 10 * Math.PI) / 180;
      fire(knob, 'pointermove', centre.x + radius * Math.sin(a), centre.y - radius * Math.cos(a), 1);
      await sleep(40);
    }
    fire(knob, 'pointerup', centre.x + radius * Math.sin(start + Math.PI / 2), centre.y - radius * Math.cos(start + Math.PI / 2), 0);
    await sleep(200);
    const said = [...panel.querySelectorAll('[aria-live]')].map((n) => n.textContent).find((s) => /turned to/.test(s)) || '';
    const m = /^Pasted 1 turned to (-?\d+)°$/.exec(said);
    assert(m, `no turn announced: "${said}"`);
    const deg = Number(m[1]);
    assert(deg >= 75 && deg <= 105, `turned ${deg}°, not about a quarter`);

    const before = doc().history.position;
    canvas.focus();
    key('Enter');
    await sleep(200);
    eq(doc().history.position, before + 1, 'placing made one step');
    assert(!panel.querySelector('.ql-piecebar'), 'the bar goes once placed');
    const layer = chart.layerStackOf(doc().pattern).layers.find((l) => l.name === 'Pasted 1');
    assert(layer && layer.cells.some((v) => v !== 0), 'the turned piece landed');
  });
});
