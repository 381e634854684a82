// A garment file in the real window with real key presses (sent by the layer
// script with xdotool once this page prints its marks): the garment is made
// and written to the charts folder, closed and opened again from disk; Right
// on the piece bar switches the piece, Ctrl+S saves the whole garment, and
// the file opens again on the piece that was in front with every piece whole.
const selectedPiece = () => document.querySelector('.ql-piece-bar [aria-selected="true"]')?.textContent ?? null;
const activeTab = (docs) => {
  const { tabs, activeId } = docs.getSnapshot();
  return tabs.find((t) => t.id === activeId) ?? null;
};

run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const core = await window.__quilloraModules.core();
  const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
  const chart = (cols) => core.createPattern({ craft: 'graphghan', cols, rows: 5, palette });
  const pieces = [
    { key: 'back', name: 'Back', pattern: chart(6) },
    { key: 'front', name: 'Front', pattern: chart(7) },
    { key: 'sleeve', name: 'Sleeve', pattern: chart(8) },
  ];
  const garment = { id: 'g-window', activePiece: 'back', pieces, extensions: { 'quillora.patternMaker': { garmentId: 'hat', size: 'M' } } };
  let path = null;

  await test('a made garment is written to the charts folder as one file', async () => {
    const id = await docs.createChart({ pattern: pieces[0].pattern, baseName: 'Window beanie', numbered: false, newPattern: false, garment });
    assert(id, 'not created');
    assert(await docs.saveChart(id, { force: true }), 'not saved');
    path = docs.getSnapshot().tabs.find((t) => t.id === id).path;
    assert(path && path.endsWith('.quillora'), `saved at ${path}`);
    await docs.closeTab(id);
  });

  await test('the file opens again as one garment tab with its piece bar', async () => {
    const id = await docs.openPath(path);
    assert(id, 'not opened');
    eq(activeTab(docs).garment.pieces.map((p) => p.key), ['back', 'front', 'sleeve']);
    assert(await waitFor(() => selectedPiece() === 'Back', 15000), `selected ${selectedPiece()}`);
    document.querySelector('.ql-piece-bar [aria-selected="true"]').focus();
  });
  await sleep(500);
  console.log('QUILLORA-E2E-GARMENT-READY');

  await test('Right, Right on the piece bar shows the sleeve', async () => {
    assert(await waitFor(() => selectedPiece() === 'Sleeve', 20000), `selected ${selectedPiece()}`);
    eq([activeTab(docs).garment.active, activeTab(docs).doc.pattern.grid.cols], ['sleeve', 8]);
    activeTab(docs).doc.execute(core.setCells([0], 1));
  });
  console.log('QUILLORA-E2E-GARMENT-SAVE');

  await test('Ctrl+S saves the whole garment over its file', async () => {
    assert(await waitFor(() => activeTab(docs)?.unsaved === false, 20000), 'still unsaved');
    eq(activeTab(docs).path, path);
  });

  await test('closed and opened again, the garment shows the sleeve with its change and every piece', async () => {
    await docs.closeTab(activeTab(docs).id);
    const id = await docs.openPath(path);
    const tab = docs.getSnapshot().tabs.find((t) => t.id === id);
    eq(tab.garment.pieces.map((p) => [p.key, p.doc !== null]), [['back', true], ['front', true], ['sleeve', true]]);
    eq([tab.garment.active, tab.doc.pattern.cells[0], tab.readOnly], ['sleeve', 1, null]);
    const bytes = await window.__quilloraCore.services.files.read(path);
    const text = new TextDecoder('latin1').decode(bytes);
    assert(text.includes('pieces/front/pattern.json') && text.includes('pieces/sleeve/pattern.json') && text.includes('garment.json'), 'entries missing on disk');
  });
  console.log('QUILLORA-E2E-GARMENT-DONE');
});
