// Borders and motifs in the real window with real key presses (xdotool): the
// Border button on the tool rail chosen by Return, the draft placed by
// Return on "Place it"; then a motif saved from the library panel by typing
// its name and Return, and stamped by Return on its card and on "Place it";
// then a font made by keys in the font maker, saved, shared as a file and
// opened back; then words placed with the text tool and taken back.
// The layer script presses the keys when this page prints its marks.
run(async () => {
  const { docs, id } = await openNewChart('Lettering', 'crossStitch');
  await sleep(800);
  const core = window.__quilloraCore;
  const panel = document.querySelector('#panel-' + id);
  const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
  const labels = () => doc().history.entries.slice(0, doc().history.position).map((e) => e.label);
  const button = (name) => [...panel.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') || b.textContent.trim()) === name);

  const border = await waitFor(() => [...panel.querySelectorAll('[role=toolbar] button')].find((b) => b.getAttribute('aria-label') === 'Border'), 15000);
  assert(border, 'no Border button on the rail');
  // The opening animation takes the first key to skip itself: wait until it has gone.
  assert(await waitFor(() => !document.querySelector('.ql-splash'), 30000), 'the opening animation never ended');
  border.focus();
  console.log('QUILLORA-E2E-LETTERING-BORDER');
  await test('Return on the Border button opens a border draft with "Place it"', async () => {
    assert(await waitFor(() => button('Place it') && !button('Place it').disabled, 20000),
      `no draft bar; Border pressed ${border.getAttribute('aria-pressed')}; focus ${document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.tagName}`);
  });
  button('Place it').focus();
  console.log('QUILLORA-E2E-LETTERING-PLACE');
  await test('Return on "Place it" adds the border in one step', async () => {
    assert(await waitFor(() => labels().at(-1) === 'Added a border', 20000), `steps: ${labels().join(', ')}`);
    const cells = [...doc().pattern.cells];
    eq(cells.filter((v) => v !== 0).length > 0, true, 'stitches on the chart');
  });

  const chart = await window.__quilloraModules.core();
  doc().setSelection(chart.selectRect(4, 1, 6, 2, 20, 20));
  core.registry.execute('objects.library');
  const nameField = await waitFor(() => [...panel.querySelectorAll('label')].find((l) => l.textContent === 'Name'), 15000);
  assert(nameField, 'no library panel');
  document.getElementById(nameField.htmlFor).focus();
  console.log('QUILLORA-E2E-LETTERING-NAME');
  await test('a name typed and Return save the selection as a motif', async () => {
    assert(await waitFor(() => button('Use Checks'), 20000), 'no card for the motif');
  });
  doc().setSelection(null);
  button('Use Checks').focus();
  console.log('QUILLORA-E2E-LETTERING-USE');
  await test('Return on its card starts a motif draft, and Return on "Place it" stamps it', async () => {
    assert(await waitFor(() => button('Place it') && !button('Place it').disabled, 20000), 'no motif draft');
    button('Place it').focus();
    console.log('QUILLORA-E2E-LETTERING-STAMP');
    assert(await waitFor(() => labels().at(-1) === 'Added a motif', 20000), `steps: ${labels().join(', ')}`);
  });

  // The font maker: started by Return on "Start from nothing", drawn with
  // Space and the arrows, named by typing, saved by Return on "Save font".
  const said = (text) => document.body.textContent.includes(text);
  const lab = () => panel.querySelector('[aria-label="Make a font"]');
  core.registry.execute('objects.newFont');
  await test('"Make a font" opens the start panel with "Start from nothing" focused', async () => {
    assert(await waitFor(() => document.activeElement?.textContent === 'Start from nothing', 20000), 'no start panel');
  });
  console.log('QUILLORA-E2E-LETTERING-FONT-START');
  const grid = await waitFor(() => lab()?.querySelector('[role=grid]'), 20000);
  await test('Return on it opens the drawing grid for A', async () => {
    assert(grid, 'no drawing grid');
    eq(grid.getAttribute('aria-label'), 'Drawing grid for A');
  });
  grid.focus();
  console.log('QUILLORA-E2E-LETTERING-FONT-DRAW');
  const filled = () => [...lab().querySelectorAll('[role=gridcell]')].filter((c) => c.getAttribute('aria-label').endsWith('main color'));
  await test('Space, Right, Space fill two squares of the letter', async () => {
    assert(await waitFor(() => filled().length === 2, 20000), `filled: ${filled().map((c) => c.getAttribute('aria-label')).join('; ')}`);
  });
  const nameLabel = [...lab().querySelectorAll('label')].find((l) => l.textContent === 'Font name');
  document.getElementById(nameLabel.htmlFor).select();
  document.getElementById(nameLabel.htmlFor).focus();
  console.log('QUILLORA-E2E-LETTERING-FONT-NAME');
  await waitFor(() => document.getElementById(nameLabel.htmlFor).value === 'Blocky', 20000);
  button('Save font').focus();
  console.log('QUILLORA-E2E-LETTERING-FONT-SAVE');
  await test('the font typed as "Blocky" is saved to the library by Return on "Save font"', async () => {
    assert(await waitFor(() => said('Saved “Blocky” to your library.'), 20000), 'no saved toast');
  });

  // Sharing through the native dialogs (answered by the layer's answers file).
  await test('"Save a font to share" writes the file with the extension added', async () => {
    core.registry.execute('objects.exportFont');
    assert(await waitFor(() => said('Saved “Blocky”. Send that file to anyone with Quillora.'), 20000), 'no shared toast');
  });
  core.registry.execute('objects.closeFont');
  await test('"Open a font someone shared" adds it beside the first under a new name', async () => {
    assert(await waitFor(() => !lab(), 10000), 'the font maker stayed open');
    core.registry.execute('objects.importFont');
    assert(await waitFor(() => said('Added “Blocky 2” to your fonts.'), 20000), 'no added toast');
  });

  // Words on the chart: the Text button on the rail chosen by Return, a real
  // click on the chart, the words typed and placed by Ctrl+Enter, and Ctrl+Z.
  const textButton = [...panel.querySelectorAll('[role=toolbar] button')].find((b) => b.getAttribute('aria-label') === 'Text');
  assert(textButton, 'no Text button on the rail');
  textButton.focus();
  console.log('QUILLORA-E2E-LETTERING-TEXT');
  await test('Return on the Text button chooses the text tool', async () => {
    assert(await waitFor(() => textButton.getAttribute('aria-pressed') === 'true', 20000), 'the Text button is not pressed');
  });
  const canvas = [...panel.querySelectorAll('canvas')].sort((a, b) => b.clientWidth * b.clientHeight - a.clientWidth * a.clientHeight)[0];
  const box = canvas.getBoundingClientRect();
  const cellsBefore = [...doc().pattern.cells];
  const wordsField = () => panel.querySelector('section[data-tool="text"] textarea');
  console.log(`QUILLORA-E2E-LETTERING-TEXT-CLICK ${Math.round(box.left + box.width / 2)} ${Math.round(box.top + box.height / 2)}`);
  await test('a click on the chart starts the words there and gives them the typing', async () => {
    assert(await waitFor(() => wordsField() && document.activeElement === wordsField(), 20000), `focus ${document.activeElement?.tagName}`);
  });
  console.log('QUILLORA-E2E-LETTERING-TEXT-TYPE');
  await test('the words typed and Ctrl+Enter place them as one step', async () => {
    assert(await waitFor(() => labels().at(-1) === 'Added text', 20000), `steps: ${labels().join(', ')}; words ${wordsField()?.value}`);
    const layer = chart.layerStackOf(doc().pattern)?.layers.find((l) => l.kind === 'text');
    eq(layer && chart.wordsOf(layer.text), 'AA', 'the words on a text layer');
  });
  canvas.focus();
  console.log('QUILLORA-E2E-LETTERING-TEXT-UNDO');
  await test('Ctrl+Z takes the words back', async () => {
    assert(await waitFor(() => labels().at(-1) !== 'Added text', 20000), `steps: ${labels().join(', ')}`);
    eq([...doc().pattern.cells], cellsBefore, 'the chart as before');
    eq(chart.layerStackOf(doc().pattern)?.layers.some((l) => l.kind === 'text') ?? false, false, 'no text layer');
  });

  // Words in a shipped outline font: the font list by keys, its face loaded from the program's own files.
  const fontField = () => panel.querySelector('section[data-tool="text"] button[aria-haspopup="dialog"]');
  fontField().focus();
  console.log('QUILLORA-E2E-LETTERING-OUTLINE-LIST');
  await test('Return on the font field opens the font list; the typed name, Return and Escape choose Jersey 10', async () => {
    assert(await waitFor(() => fontField()?.getAttribute('aria-label') === 'Font: Jersey 10' && !panel.querySelector('.ql-font-list'), 20000),
      `font field ${fontField()?.getAttribute('aria-label')}; list open ${!!panel.querySelector('.ql-font-list')}`);
  });
  console.log(`QUILLORA-E2E-LETTERING-OUTLINE-CLICK ${Math.round(box.left + box.width / 3)} ${Math.round(box.top + box.height / 3)}`);
  await test('a click on the chart starts words in that font once its face is loaded', async () => {
    assert(await waitFor(() => wordsField() && document.activeElement === wordsField(), 30000), `focus ${document.activeElement?.tagName}`);
  });
  console.log('QUILLORA-E2E-LETTERING-OUTLINE-TYPE');
  await test('the words typed and Ctrl+Enter place them in Jersey 10, lettered square by square', async () => {
    assert(await waitFor(() => labels().at(-1) === 'Added text', 30000), `steps: ${labels().join(', ')}; words ${wordsField()?.value}`);
    const layer = chart.layerStackOf(doc().pattern)?.layers.find((l) => l.kind === 'text');
    eq([chart.wordsOf(layer.text), layer.text.font.id], ['HI', 'google:jersey10'], 'the words and their font');
    assert(layer.text.render.stamp.cells.some((v) => v > 0), 'the words have stitches');
  });

  // Words in a stitch font beside them; the chart saved, closed, opened again and the words changed.
  fontField().focus();
  console.log('QUILLORA-E2E-LETTERING-STITCH-LIST');
  await test('the font list by keys chooses the stitch font Sampler Block', async () => {
    assert(await waitFor(() => fontField()?.getAttribute('aria-label') === 'Font: Sampler Block' && !panel.querySelector('.ql-font-list'), 20000),
      `font field ${fontField()?.getAttribute('aria-label')}`);
  });
  console.log(`QUILLORA-E2E-LETTERING-STITCH-CLICK ${Math.round(box.left + box.width / 3)} ${Math.round(box.top + (box.height * 2) / 3)}`);
  await test('a click starts the second words', async () => {
    assert(await waitFor(() => wordsField() && document.activeElement === wordsField(), 20000), `focus ${document.activeElement?.tagName}`);
  });
  console.log('QUILLORA-E2E-LETTERING-STITCH-TYPE');
  const textLayers = (d) => (chart.layerStackOf(d.pattern)?.layers ?? []).filter((l) => l.kind === 'text');
  await test('the second words are placed in the stitch font', async () => {
    assert(await waitFor(() => textLayers(doc()).length === 2, 20000), `steps: ${labels().join(', ')}`);
  });
  canvas.focus();
  const tabOf = (tabId) => docs.getSnapshot().tabs.find((x) => x.id === tabId);
  console.log('QUILLORA-E2E-LETTERING-SAVE');
  await test('Ctrl+S saves the chart where the save dialog answers', async () => {
    assert(await waitFor(() => tabOf(id)?.path?.endsWith('/Words.quillora') && !tabOf(id).unsaved, 20000), `path ${tabOf(id)?.path}; unsaved ${tabOf(id)?.unsaved}`);
  });
  const path = tabOf(id).path;
  console.log('QUILLORA-E2E-LETTERING-CLOSE');
  await test('Ctrl+W closes it', async () => {
    assert(await waitFor(() => !tabOf(id), 20000), 'the tab is still open');
  });
  console.log('QUILLORA-E2E-LETTERING-REOPEN');
  let again = null;
  await test('Ctrl+O opens it again with both text layers, their words and fonts', async () => {
    again = await waitFor(() => docs.getSnapshot().tabs.find((t) => t.kind === 'chart' && t.doc && t.path === path), 20000);
    assert(again, 'the chart did not open again');
    const layers = textLayers(again.doc);
    eq(layers.map((l) => [chart.wordsOf(l.text), l.text.font.id]), [['HI', 'google:jersey10'], ['OK', 'ql.sampler-block']], 'the words and their fonts');
    assert(layers.every((l) => l.text.render.stamp.cells.some((v) => v > 0)), 'the stitches came back');
  });
  const ctl = await waitFor(() => again && window.__quilloraEditors?.[again.id], 15000);
  const ok = textLayers(again.doc)[1].text;
  const at = ok.render.stamp.cells.findIndex((v) => v > 0);
  const cell = { col: ok.col + ok.render.dx + (at % ok.render.stamp.cols), row: ok.row + ok.render.dy + Math.floor(at / ok.render.stamp.cols) };
  await sleep(800);
  const rect = ctl.renderer.clientRectForCell(cell.col, cell.row);
  console.log(`QUILLORA-E2E-LETTERING-DOUBLE ${Math.round(rect.left + rect.width / 2)} ${Math.round(rect.top + rect.height / 2)}`);
  await test('a double click on the words opens them for change', async () => {
    assert(await waitFor(() => ctl.store.get().textSpec.layerId === textLayers(again.doc)[1].id && document.activeElement?.tagName === 'TEXTAREA', 20000),
      `tool ${ctl.store.get().tool}; layer ${ctl.store.get().textSpec.layerId}`);
  });
  console.log('QUILLORA-E2E-LETTERING-CHANGE');
  await test('End, a letter and Ctrl+Enter change them in one step', async () => {
    const steps = () => again.doc.history.entries.slice(0, again.doc.history.position).map((e) => e.label);
    assert(await waitFor(() => steps().at(-1) === 'Changed text', 20000), `steps: ${steps().join(', ')}`);
    eq(chart.wordsOf(textLayers(again.doc)[1].text), 'OKS', 'the changed words');
  });
  await sleep(1000);
});
