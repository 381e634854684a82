// The editor's panels in the real window: a colour deleted from its swatch
// menu comes back with the toast's Undo; a new layer drawn on merges down as
// one step, and merging onto a hidden layer is refused, naming it.
run(async () => {
  await test('swatch menu: Delete color, then the toast’s Undo brings it back', async () => {
    const { docs, id, canvas } = await openNewChart('Colors');
    await sleep(1000);
    const panel = document.querySelector('#panel-' + id);
    const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
    const swatch = () => [...panel.querySelectorAll('.ql-swatch')].find((b) => /^Plum,/.test(b.getAttribute('aria-label')));
    const r = canvas.getBoundingClientRect();
    await mouseStroke(canvas, r.left + r.width / 2, r.top + r.height / 2, 3);
    await sleep(300);
    const box = swatch().getBoundingClientRect();
    swatch().dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 4, clientY: box.top + 4, button: 2 }));
    await sleep(300);
    const entry = [...document.querySelectorAll('[role=menuitem]')].find((m) => m.textContent.trim() === 'Delete color');
    assert(entry, 'no Delete color entry in the swatch menu');
    entry.click();
    await sleep(300);
    eq(swatch(), undefined, 'the swatch is gone');
    const undo = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Undo');
    assert(undo, 'no Undo on the toast');
    undo.click();
    await sleep(300);
    assert(swatch(), 'Undo brings the colour back');
    assert(doc().pattern.cells.some((v) => v === 1), 'and its squares');
  });

  await test('a new layer drawn on merges down as one step; onto a hidden layer it is refused, naming it', async () => {
    const { docs, id, canvas } = await openNewChart('Layers');
    await sleep(1000);
    const panel = document.querySelector('#panel-' + id);
    const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
    const key = async (k, init) => {
      canvas.focus();
      canvas.dispatchEvent(new KeyboardEvent('keydown', { key: k, code: `Key${k.toUpperCase()}`, bubbles: true, cancelable: true, ...init }));
      await sleep(200);
    };
    await key('l', { ctrlKey: true });
    const rows = () => [...panel.querySelectorAll('.ql-layers__list [role=option]')];
    eq(rows().length, 2, 'Ctrl+L adds a layer');
    const r = canvas.getBoundingClientRect();
    await mouseStroke(canvas, r.left + r.width / 2, r.top + r.height / 2, 3);
    await sleep(300);
    const position = doc().history.position;
    // Hide the lower layer: merging down is refused and names it.
    [...panel.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === 'Hide Background').click();
    await sleep(200);
    await key('e', { ctrlKey: true });
    assert(document.body.textContent.includes('Background is hidden. Show it to merge.'), 'the refusal names the layer');
    eq(rows().length, 2, 'nothing merged');
    [...panel.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === 'Show Background').click();
    await sleep(200);
    const before = doc().history.position;
    await key('e', { ctrlKey: true });
    assert(rows().length === 1 || panel.querySelector('.ql-layers--one'), 'merged into one layer');
    eq(doc().history.position, before + 1, 'one step');
    assert(doc().history.position > position, 'history moved');
  });
});
