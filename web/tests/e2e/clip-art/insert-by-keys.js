// Clip art in the real window with real key presses (xdotool): Return on the
// rail's "Clip art…" button opens the dialog with the search field focused;
// "heart" typed there finds drawings; Right and Return open the second card;
// Return on Insert floats the stamp on a new layer; Return on the canvas
// places it and Ctrl+Z takes it out again. Then an SVG with an outside fill
// dropped on the dialog is cleaned, converted in the worker and inserted.
// The layer script presses the keys when this page prints its marks.
run(async () => {
  // Room for the largest stamp: a stamp placed partly off the chart comes back afloat on the first Ctrl+Z.
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const chart = await window.__quilloraModules.core();
  const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
  const id = await docs.createChart({ pattern: chart.createPattern({ craft: 'crossStitch', cols: 60, rows: 60, palette }), baseName: 'Clip art' });
  const canvas = await waitFor(() => document.querySelector('#panel-' + id + ' canvas'), 10000);
  assert(canvas, 'no editor canvas in the chart view');
  await sleep(800);
  const panel = document.querySelector('#panel-' + id);
  const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
  const layerNames = () => (chart.layerStackOf(doc().pattern)?.layers ?? []).map((l) => l.name);
  const stitched = () => [...doc().pattern.cells].filter((v) => v !== 0).length;
  const dialog = () => [...document.querySelectorAll('[role=dialog]')].find((d) => document.getElementById(d.getAttribute('aria-labelledby'))?.textContent === 'Clip art');
  const inDialog = (name) => [...(dialog()?.querySelectorAll('button') ?? [])].find((b) => b.textContent.trim() === name);
  const active = () => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.tagName;

  const rail = await waitFor(() => [...panel.querySelectorAll('[role=toolbar] button')].find((b) => b.dataset.command === 'edit.clipArt'), 15000);
  assert(rail, 'no Clip art button on the rail');
  // The opening animation takes the first key to skip itself: wait until it has gone.
  assert(await waitFor(() => !document.querySelector('.ql-splash'), 30000), 'the opening animation never ended');
  const layersBefore = layerNames();
  const stepsBefore = doc().history.position;
  const steps = () => doc().history.entries.slice(0, doc().history.position).map((e) => e.label).join(', ');
  rail.focus();
  console.log('QUILLORA-E2E-CLIPART-RAIL');

  let chosen = null;
  await test('Return on the rail button opens "Clip art" with the search focused; "heart" typed there finds drawings', async () => {
    assert(await waitFor(() => dialog(), 20000), `no dialog; focus ${active()}`);
    assert(await waitFor(() => document.activeElement?.getAttribute('aria-label') === 'Search clip art', 5000), `focus ${active()}`);
    console.log('QUILLORA-E2E-CLIPART-SEARCH');
    assert(await waitFor(() => document.activeElement?.value === 'heart', 20000), `typed: ${document.activeElement?.value}`);
    const cards = () => [...dialog().querySelectorAll('[role=listbox] [role=option]')];
    assert(await waitFor(() => cards().length > 1, 10000), 'no hearts');
    chosen = cards()[1].getAttribute('aria-label');
    cards()[0].focus();
  });

  console.log('QUILLORA-E2E-CLIPART-CARDS');
  await test('Right and Return open the second drawing; Return on Insert floats it on a new layer named after it', async () => {
    const insert = await waitFor(() => inDialog('Insert'), 20000);
    assert(insert, `no detail; focus ${active()}`);
    assert(dialog().querySelector('h3')?.textContent === chosen, `detail of ${chosen}`);
    insert.focus();
    console.log('QUILLORA-E2E-CLIPART-INSERT');
    assert(await waitFor(() => !dialog() && layerNames().at(-1) === chosen, 30000), `layers ${layerNames().join(', ')}; dialog ${!!dialog()}`);
    eq(layerNames().includes(chosen), !layersBefore.includes(chosen), 'a new layer');
  });

  canvas.focus();
  console.log('QUILLORA-E2E-CLIPART-PLACE');
  await test('Return on the canvas places the stamp; Ctrl+Z takes the stamp and its layer out', async () => {
    assert(await waitFor(() => stitched() > 0 && doc().history.position > stepsBefore, 20000), `stitches ${stitched()}`);
    const floatBar = () => (panel.querySelector('.ql-piecebar') ? 'floating' : 'placed');
    const placed = `${steps()} | ${layerNames().join(', ')} | ${stitched()} | ${floatBar()} | focus ${active()}`;
    console.log('QUILLORA-E2E-CLIPART-UNDO');
    assert(await waitFor(() => doc().history.position < stepsBefore + 1 || stitched() === 0, 20000), `steps ${steps()}`);
    await sleep(500);
    eq(`${steps()} | ${layerNames().join(', ')} | ${stitched()}`, ` | ${layersBefore.join(', ')} | 0`, `placed: ${placed}; after Ctrl+Z (${floatBar()}, focus ${active()})`);
  });

  await test('an SVG with an outside fill dropped on the dialog imports and inserts, with no script run', async () => {
    window.__quilloraCore.registry.execute('edit.clipArt');
    assert(await waitFor(() => dialog(), 10000), 'no dialog');
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">'
      + '<path d="M10 18L2 9a5 5 0 0 1 8-6 5 5 0 0 1 8 6z" fill="url(https://example.com/x#a)"/>'
      + '<rect x="4" y="4" width="12" height="10" fill="#c0203a"/><script>window.__clipArtScriptRan = true</script></svg>';
    const data = new DataTransfer();
    data.items.add(new File([svg], 'outside.svg', { type: 'image/svg+xml' }));
    dialog().dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    const insert = await waitFor(() => inDialog('Insert') && !inDialog('Insert').disabled && inDialog('Insert'), 30000);
    assert(insert, `no import preview: ${dialog()?.innerText.slice(0, 300)}`);
    insert.click();
    assert(await waitFor(() => layerNames().at(-1) === 'outside.svg', 30000), `layers ${layerNames().join(', ')}`);
    eq(window.__clipArtScriptRan ?? false, false, 'no script ran');
  });
  await sleep(500);
});
