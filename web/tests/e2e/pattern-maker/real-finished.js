// The finished garment in the real window, by the real pointer (xdotool, sent
// by the layer script when this page prints a mark with a point): a men's
// cardigan is made into one garment tab, "See finished garment" is clicked,
// then a sleeve in the picture; the sleeve becomes the tab's active piece.
// Then "Watch it come together" and "Save video…" by keys (Return, sent by the
// layer script): a short square garment video is written where the scripted
// picker answers, and the layer script reads it with ffprobe.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const garmentTab = () => docs.getSnapshot().tabs.find((t) => t.kind === 'chart' && t.garment);
  const centre = (el) => {
    const r = el.getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  };
  await waitFor(() => !document.querySelector('.ql-splash'), 20000);

  await test('a men\'s cardigan opens as one garment tab', async () => {
    const g = await window.__quilloraModules.garment();
    const input = { size: 'M' };
    const made = g.draftGarmentAsWorn(g.garmentTemplate('cardigan-mens'), input);
    const pieces = made.patterns.pieces.map(({ piece, pattern }) => ({ key: piece.id, name: piece.id, pattern }));
    const back = pieces.find((p) => p.key === 'back');
    const garment = { id: 'g-real', activePiece: 'back', pieces, extensions: { 'quillora.patternMaker': { garmentId: 'cardigan-mens', size: 'M' } } };
    await docs.createChart({ pattern: back.pattern, baseName: 'Cardigan · M', numbered: false, newPattern: false, garment });
    assert(await waitFor(garmentTab, 20000), 'no garment tab');
    eq(garmentTab().garment.active, 'back');
  });

  await test('the real pointer opens the finished garment', async () => {
    const button = await waitFor(() => [...document.querySelectorAll('button')].find((b) => b.textContent.includes('See finished garment')), 20000);
    assert(button, 'no "See finished garment" button');
    await sleep(500);
    console.log(`QUILLORA-E2E-FG-OPEN ${centre(button).join(' ')}`);
    assert(await waitFor(() => document.querySelector('[data-finished-garment] canvas'), 20000), 'the dock shows no picture');
  });

  await test('a click on a sleeve makes the sleeve the active piece', async () => {
    const scenes = await window.__quilloraModules.garmentScene();
    const canvas = document.querySelector('[data-finished-garment] canvas');
    await sleep(500);
    const tab = garmentTab();
    const charts = Object.fromEntries(tab.garment.pieces.map((p) => [p.key, p.doc.pattern]));
    const answer = scenes.buildGarmentScene({ garmentId: 'cardigan-mens', size: 'M', input: { size: 'M', chartOrientation: 'asWorn' } }, charts);
    const checked = document.querySelector('.ql-finished__views input:checked')?.parentElement?.textContent;
    const view = checked === 'Back' ? 'back' : checked === 'Both' ? 'both' : 'front';
    const layout = scenes.layoutViews(answer.scene, { view, width: canvas.width, height: canvas.height });
    // A point of the picture where the sleeve is the top-most piece.
    const hits = [];
    for (let y = 0; y < canvas.height; y += 3) {
      for (let x = 0; x < canvas.width / 2; x += 3) {
        if (scenes.pieceAt(answer.scene, layout, x, y)?.pieceId === 'sleeve') hits.push([x, y]);
      }
    }
    const at = hits[Math.floor(hits.length / 2)];
    assert(at, 'no sleeve in the picture');
    const r = canvas.getBoundingClientRect();
    const point = [Math.round(r.left + (at[0] * r.width) / canvas.width), Math.round(r.top + (at[1] * r.height) / canvas.height)];
    console.log(`QUILLORA-E2E-FG-SLEEVE ${point.join(' ')}`);
    assert(await waitFor(() => garmentTab()?.garment.active === 'sleeve', 20000), `active piece ${garmentTab()?.garment.active}`);
    assert(await waitFor(() => document.querySelector('.ql-piece-bar [aria-selected="true"]')?.textContent === 'sleeve', 5000), 'the piece bar did not follow');
  });

  const focusOn = async (element) => {
    for (let tries = 0; tries < 50 && element; tries++) {
      element.focus();
      await sleep(200);
      if (document.activeElement === element) return;
    }
  };
  const toasted = (text) => core.overlays.get().toasts.some((toast) => toast.message.includes(text));
  const watch = await waitFor(() => [...document.querySelectorAll('[data-finished-garment] button')].find((b) => b.textContent.includes('Watch it come together') && !b.disabled), 20000);
  await focusOn(watch);
  console.log('QUILLORA-E2E-FG-WATCH');
  const video = () => document.querySelector('[role="dialog"][data-kind="timelapse"]');
  const saveButton = () => [...(video()?.querySelectorAll('button') ?? [])].find((b) => b.textContent === 'Save video…');
  let frames = 0;
  await test('Return on "Watch it come together" opens the garment video dialog, whose encoder works', async () => {
    assert(watch, 'no "Watch it come together" button');
    assert(await waitFor(() => video()?.textContent.includes('Watch it come together'), 30000), 'no garment video dialog');
    assert(video().textContent.includes('Rows fill in crochet order'), video().textContent);
    // A short square video: the shape and the shortest length.
    video().querySelector('input[name="ql-timelapse-shape"]:not(:checked)').click();
    video().querySelector('input[name="ql-timelapse-length"]').click();
    assert(await waitFor(() => video().textContent.includes('MP4 · 1080 × 1080 · 10 s'), 10000), video().textContent);
    assert(await waitFor(() => saveButton() && !saveButton().disabled, 60000), `no encoder: ${video().textContent}`);
    frames = 1 + Number(video().querySelector('input[type="range"]').max);
  });
  await focusOn(saveButton());
  console.log(`QUILLORA-E2E-FG-VIDEO-FRAMES ${frames}`);
  console.log('QUILLORA-E2E-FG-VIDEO-DIALOG');
  await test('Return on "Save video…" writes the garment video where the picker answers', async () => {
    assert(await waitFor(() => toasted('Video saved ('), 240000), `no saved toast: ${JSON.stringify(core.overlays.get().toasts.map((t) => t.message))}`);
  });
});
