// Real key presses (sent by the layer script with xdotool once this page
// prints its marks): Ctrl+P opens Print / Export over a chart, Enter on
// "Save as PDF…" saves twice where the scripted picker answers, with the
// saving clock pinned, and Ctrl+P in the dialog prints through the system
// print, which a test build sends to a file; then File ▸ Save as picture by
// keys, Print / Export's picture action as a JPEG, and its time-lapse video.
// The layer script checks the files.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  assert(await waitFor(() => !document.querySelector('.ql-splash'), 30000), 'the opening animation never ended');
  const chart = await window.__quilloraModules.core();
  const palette = [
    { key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 },
    { key: 2, name: 'Sand', abbrev: 'B', rgb: { r: 220, g: 200, b: 160 }, symbolId: '', order: 1 },
  ];
  const pattern = chart.createPattern({ craft: 'graphghan', cols: 90, rows: 110, palette });
  for (let i = 0; i < pattern.cells.length; i++) pattern.cells[i] = 1 + ((i % 90) >> 3) % 2;
  pattern.meta.title = 'Harbour Lights';
  const id = await core.documents.createChart({ pattern, baseName: 'Harbour Lights' });
  // The chart view takes the focus when it is ready; keys go out only after that.
  assert(await waitFor(() => document.querySelector('#panel-' + id + ' canvas'), 60000), 'no chart view');
  // A saved PDF carries the time of saving; pinned here so two saves can be compared.
  window.__QL_PRINT_CLOCK__ = Date.UTC(2026, 11, 17, 10, 30, 0);
  await sleep(800);
  console.log('QUILLORA-E2E-PRINT-READY');

  const dialog = () => document.querySelector('[role="dialog"][data-kind="print"]');
  const position = () => dialog()?.querySelector('[data-print-position]')?.textContent ?? '';
  let pages = 0;
  await test('Ctrl+P opens Print / Export with the chart’s pages', async () => {
    assert(await waitFor(() => /^Page 1 of \d+$/.test(position()), 30000), `no pages: "${position()}"`);
    pages = Number(position().replace(/^Page 1 of /, ''));
    assert(pages > 2, `${pages} pages`);
  });
  // Enter goes to Save as PDF: focused here, and checked to keep the focus for a moment.
  const save = document.querySelector('[data-print-action="pdf"]');
  for (let tries = 0; tries < 50; tries++) {
    save?.focus();
    await sleep(200);
    if (document.activeElement === save) break;
  }
  console.log(`QUILLORA-E2E-PRINT-DIALOG ${pages}`);

  // Toasts show one at a time; the overlays' queue holds every one asked for.
  const toasted = (text) => core.overlays.get().toasts.some((toast) => toast.message.includes(text));
  // A busy machine can take a while to write the pages in this web view.
  const saved = async (name) => (await waitFor(() => toasted(`Saved ${name}`), 120000))
    || (console.log(`toasts: ${JSON.stringify(core.overlays.get().toasts.map((toast) => toast.message))}`), false);
  await test('Enter on Save as PDF saves where the picker answers', async () => {
    const started = performance.now();
    assert(await saved('first.pdf'), 'no saved toast for first.pdf');
    console.log(`QUILLORA-E2E-PRINT-SAVE-MS ${Math.round(performance.now() - started)}`);
  });
  console.log('QUILLORA-E2E-PRINT-SAVED-1');
  await test('a second save at the same pinned time writes a file too', async () => {
    assert(await saved('second.pdf'), 'no saved toast for second.pdf');
  });
  console.log('QUILLORA-E2E-PRINT-SAVED-2');
  await test('Ctrl+P in the dialog prints every page and leaves nothing in the page', async () => {
    assert(await waitFor(() => toasted(`Sent ${pages} pages`), 60000), 'no sent toast');
    assert(await waitFor(() => !document.getElementById('ql-print-root'), 60000), 'the print root stayed');
    eq(document.documentElement.classList.contains('ql-printing'), false);
  });
  console.log('QUILLORA-E2E-PRINT-SENT');
  // Give the print operation time to finish writing before the dialog closes.
  await sleep(4000);

  // File ▸ Save as picture by keys, once Escape has closed the dialog: the layer script has
  // ImageMagick read the PNG and compares its size with the one planned here.
  assert(await waitFor(() => !dialog(), 30000), 'the print dialog stayed open');
  const render = await window.__quilloraModules.render();
  const planned = render.renderChartImage(render.renderSourceOf(pattern), { cellPx: Math.min(24, 4096 / 110), mode: 'blocks', showGrid: true });
  console.log(`QUILLORA-E2E-PICTURE-PLANNED ${planned.width}x${planned.height}`);
  await sleep(800);
  console.log('QUILLORA-E2E-PICTURE-READY');
  await test('File ▸ Save as picture saves the PNG where the picker answers', async () => {
    assert(await saved('picture.png'), 'no saved toast for picture.png');
  });

  // Print / Export again: the picture action as a JPEG, chosen here, sent by the Enter key.
  await sleep(800);
  console.log('QUILLORA-E2E-JPEG-READY');
  await test('Print / Export saves the chart as a JPEG where the picker answers', async () => {
    assert(await waitFor(() => /^Page 1 of \d+$/.test(position()), 30000), `no pages: "${position()}"`);
    const format = dialog().querySelector('select[aria-label="Picture format"]');
    assert(format, 'no picture format');
    // React reads the value through the element's own setter.
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(format, 'jpeg');
    format.dispatchEvent(new Event('change', { bubbles: true }));
    const action = dialog().querySelector('[data-print-action="picture"]');
    for (let tries = 0; tries < 50; tries++) {
      action?.focus();
      await sleep(200);
      if (document.activeElement === action) break;
    }
    console.log('QUILLORA-E2E-JPEG-DIALOG');
    assert(await saved('picture.jpg'), 'no saved toast for picture.jpg');
  });

  // A few strokes for the time-lapse, then Enter on the print dialog's "Time-lapse video…".
  const doc = core.documents.getSnapshot().tabs.find((t) => t.id === id).doc;
  doc.execute(chart.setCells([0, 1, 2, 91, 92], 2));
  const focusOn = async (element) => {
    for (let tries = 0; tries < 50 && element; tries++) {
      element.focus();
      await sleep(200);
      if (document.activeElement === element) return;
    }
  };
  await focusOn(document.querySelector('[data-print-action="timelapse"]'));
  console.log('QUILLORA-E2E-PRINT-VIDEO');
  const video = () => document.querySelector('[role="dialog"][data-kind="timelapse"]');
  const saveButton = () => [...(video()?.querySelectorAll('button') ?? [])].find((b) => b.textContent === 'Save video…');
  let frames = 0;
  await test('Enter on "Time-lapse video…" opens the video dialog, whose encoder works', async () => {
    assert(await waitFor(() => video(), 30000), 'no video dialog');
    // A short square video: the shape and the shortest length.
    video().querySelector('input[name="ql-timelapse-shape"]:not(:checked)').click();
    video().querySelector('input[name="ql-timelapse-length"]').click();
    assert(await waitFor(() => video().textContent.includes('MP4 · 1080 × 1080 · 10 s'), 10000), video().textContent);
    assert(await waitFor(() => saveButton() && !saveButton().disabled, 60000), `no encoder: ${video().textContent}`);
    frames = 1 + Number(video().querySelector('input[type="range"]').max);
  });
  await focusOn(saveButton());
  console.log(`QUILLORA-E2E-VIDEO-FRAMES ${frames}`);
  console.log('QUILLORA-E2E-VIDEO-DIALOG');
  await test('Enter on "Save video…" writes the video where the picker answers', async () => {
    assert(await waitFor(() => toasted('Video saved ('), 240000), `no saved toast: ${JSON.stringify(core.overlays.get().toasts.map((t) => t.message))}`);
  });
  // Give the print operation time to finish writing before the run ends.
  await sleep(4000);
});
