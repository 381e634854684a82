// Close lines in the real window with real key presses (sent by the layer
// script with xdotool once this page prints its marks): Alt+T opens the
// Tools menu, L picks "Close lines…", Enter applies the previewed repair of
// a broken outline, and Ctrl+Z puts the break back. The colour lens from the
// command palette and back. Then Tidy on a chart big enough for the worker.
const focusedName = () => {
  const el = document.activeElement;
  return el ? (el.id || el.getAttribute('aria-label') || el.textContent || el.tagName).trim() : null;
};

run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const chart = await window.__quilloraModules.core();
  const palette = [
    { key: 1, name: 'Black', abbrev: 'A', rgb: { r: 20, g: 20, b: 20 }, symbolId: '', order: 0 },
    { key: 2, name: 'Cream', abbrev: 'B', rgb: { r: 245, g: 240, b: 225 }, symbolId: '', order: 1 },
  ];
  const pattern = chart.createPattern({ craft: 'graphghan', cols: 20, rows: 20, palette });
  pattern.cells.fill(2);
  // A square outline with a one-square break in its top side.
  for (let c = 3; c <= 16; c++) {
    if (c !== 9) pattern.cells[3 * 20 + c] = 1;
    pattern.cells[16 * 20 + c] = 1;
  }
  for (let r = 3; r <= 16; r++) {
    pattern.cells[r * 20 + 3] = 1;
    pattern.cells[r * 20 + 16] = 1;
  }
  const broken = Array.from(pattern.cells);
  const id = await docs.createChart({ pattern, baseName: 'Broken outline' });
  const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
  await test('the chart opens in an editor', async () => {
    assert(await waitFor(() => document.querySelector('#panel-' + id + ' canvas'), 15000), 'no canvas');
  });
  await sleep(1000);
  keydown(document.body, 'Shift');
  await waitFor(() => !document.querySelector('.ql-splash'), 5000);
  document.querySelector('#panel-' + id + ' canvas').focus();
  await sleep(500);
  console.log('QUILLORA-E2E-CLOSE-READY');

  const panel = () => document.querySelector('#panel-' + id + ' .ql-close-lines');
  await test('Alt+T and L open "Close lines…" from the Tools menu, with the fix previewed and Apply focused', async () => {
    assert(await waitFor(() => panel(), 20000), `no close-lines panel; focus on ${focusedName()}`);
    assert(await waitFor(() => /Changes 1 block\b/.test(panel().textContent), 5000), `status: ${panel().textContent}`);
    assert(await waitFor(() => document.activeElement?.textContent === 'Apply', 5000), `focus on ${focusedName()}`);
  });
  console.log('QUILLORA-E2E-CLOSE-PANEL');

  await test('Enter applies it as one "Close lines" step', async () => {
    assert(await waitFor(() => doc().pattern.cells[3 * 20 + 9] === 1, 15000), 'the break is still there');
    eq(doc().history.entries.slice(0, doc().history.position).map((e) => e.label), ['Close lines']);
    assert(!panel(), 'the panel closed');
  });
  console.log('QUILLORA-E2E-CLOSE-APPLIED');

  await test('Ctrl+Z puts the break back', async () => {
    assert(await waitFor(() => doc().pattern.cells[3 * 20 + 9] === 2, 15000), `not undone; focus on ${focusedName()}`);
    eq(Array.from(doc().pattern.cells), broken);
  });

  // The colour lens by keys: Ctrl+K, "Green-weak", Enter; then "Back to normal" with Enter.
  const canvasEl = () => document.querySelector('#panel-' + id + ' canvas');
  // A point of the canvas painted Cream (inside the outline), read from the canvas itself.
  const creamAt = (() => {
    const c = canvasEl();
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let y = Math.floor(c.height / 3); y < c.height; y += 7) {
      for (let x = Math.floor(c.width / 3); x < c.width; x += 7) {
        const i = (y * c.width + x) * 4;
        if (data[i] === 245 && data[i + 1] === 240 && data[i + 2] === 225) return { x, y };
      }
    }
    return { x: Math.floor(c.width / 2), y: Math.floor(c.height / 2) };
  })();
  const middle = () => Array.from(canvasEl().getContext('2d').getImageData(creamAt.x, creamAt.y, 1, 1).data.slice(0, 3)).join(',');
  const banner = () => document.querySelector('#panel-' + id + ' .ql-lens');
  const real = middle();
  canvasEl().focus();
  console.log('QUILLORA-E2E-LENS-READY');
  await test('"Green-weak" from the command palette shows the chart as green-weak eyes may see it', async () => {
    eq(real, '245,240,225', 'a Cream square found on the canvas');
    assert(await waitFor(() => banner() && /green-weak eyes may see it/.test(banner().textContent), 20000), `no lens banner; focus on ${focusedName()}`);
    assert(await waitFor(() => middle() !== real, 5000), `the chart still shows ${real}`);
  });
  banner()?.querySelector('button')?.focus();
  console.log('QUILLORA-E2E-LENS-SHOWN');
  await test('Enter on "Back to normal" brings the real colours back', async () => {
    assert(await waitFor(() => !banner(), 15000), `banner still there; focus on ${focusedName()}`);
    assert(await waitFor(() => middle() === real, 5000), `the chart shows ${middle()}, not ${real}`);
  });

  await test('on a chart of 22,500 squares Tidy plans in the worker and applies as one step', async () => {
    const big = chart.createPattern({ craft: 'graphghan', cols: 150, rows: 150, palette });
    big.cells.fill(2);
    for (let i = 75; i < big.cells.length; i += 151) big.cells[i] = 1;
    const bigId = await docs.createChart({ pattern: big, baseName: 'Specks' });
    const bigDoc = () => docs.getSnapshot().tabs.find((x) => x.id === bigId).doc;
    assert(await waitFor(() => document.querySelector('#panel-' + bigId + ' canvas'), 15000), 'no canvas');
    await sleep(500);
    await window.__quilloraCore.registry.execute('chart.enhance');
    const review = () => document.querySelector('#panel-' + bigId + ' .ql-tidy');
    assert(await waitFor(() => review() && /would change/.test(review().textContent), 20000), `review: ${review()?.textContent}`);
    await window.__quilloraCore.registry.execute('chart.enhance.apply');
    assert(await waitFor(() => bigDoc().history.position === 1, 10000), 'not applied');
    eq(bigDoc().history.entries[0].label, 'Tidied rows and colors');
    eq(Array.from(bigDoc().pattern.cells).filter((k) => k === 1).length, 0, 'every speck tidied');
  });
});
