// Real key presses (sent by the layer script with xdotool once this page
// prints its marks): Ctrl+Shift+N opens the photo screen, the scripted picker
// answers a PNG the layer wrote, the steps are walked by keys, "Make my
// chart" opens the chart and one Ctrl+Z takes the photo back off it; then
// the picker answers a DST design and the screen shows its notice; last, a
// face drawn here is pasted over the design and the shipped detectors find
// its eyes.

/** A drawn head and shoulders: skin with a soft light, hair, eyes with irises and catch-lights, brows, nose and mouth. */
function drawFace(canvas) {
  const W = canvas.width, H = canvas.height, ctx = canvas.getContext('2d');
  const cx = W / 2, cy = H * 0.45, fw = W * 0.3, fh = fw * 1.3;
  const shape = (colour, x, y, rx, ry) => {
    ctx.fillStyle = colour;
    ctx.beginPath();
    ctx.ellipse(x, y, rx, ry, 0, 0, Math.PI * 2);
    ctx.fill();
  };
  ctx.fillStyle = '#9fb4c8';
  ctx.fillRect(0, 0, W, H);
  shape('#3a4a6a', cx, cy + fh * 1.25, fw * 1.3, fh * 0.6);
  ctx.fillStyle = '#c98e6e';
  ctx.fillRect(cx - fw * 0.22, cy + fh * 0.3, fw * 0.44, fh * 0.5);
  shape('#2a1a10', cx, cy - fh * 0.08, fw * 0.58, fh * 0.6);
  const skin = ctx.createRadialGradient(cx - fw * 0.1, cy - fh * 0.1, fw * 0.05, cx, cy, fw * 0.6);
  skin.addColorStop(0, '#f2c6a4');
  skin.addColorStop(1, '#c58a66');
  shape(skin, cx, cy, fw * 0.46, fh * 0.5);
  shape('#2a1a10', cx, cy - fh * 0.42, fw * 0.5, fh * 0.2);
  const ey = cy - fh * 0.08, ex = fw * 0.19, er = fw * 0.09;
  for (const side of [-1, 1]) {
    const x = cx + side * ex;
    ctx.strokeStyle = '#3a2414';
    ctx.lineWidth = fw * 0.035;
    ctx.beginPath();
    ctx.moveTo(x - er * 1.2, ey - er * 1.5);
    ctx.quadraticCurveTo(x, ey - er * 2.1, x + er * 1.2, ey - er * 1.4);
    ctx.stroke();
    shape('#fafafa', x, ey, er * 1.25, er * 0.7);
    shape('#4a3020', x, ey, er * 0.62, er * 0.62);
    shape('#050505', x, ey, er * 0.3, er * 0.3);
    shape('#ffffff', x + er * 0.2, ey - er * 0.2, er * 0.12, er * 0.12);
  }
  ctx.strokeStyle = 'rgba(120, 70, 50, 0.7)';
  ctx.lineWidth = fw * 0.025;
  ctx.beginPath();
  ctx.moveTo(cx, ey + er);
  ctx.lineTo(cx - fw * 0.05, cy + fh * 0.12);
  ctx.lineTo(cx + fw * 0.04, cy + fh * 0.14);
  ctx.stroke();
  shape('#b04a4a', cx, cy + fh * 0.27, fw * 0.15, fw * 0.045);
  // Where the eyes were drawn, as fractions of the picture.
  return [[(cx - ex) / W, ey / H], [(cx + ex) / W, ey / H]];
}

run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const activeTab = () => docs.getSnapshot().tabs.find((t) => t.id === docs.getSnapshot().activeId);
  const step = () => document.querySelector('.ql-photo-steps [aria-current="step"]')?.textContent ?? null;
  const focusName = () => (document.activeElement?.getAttribute('aria-label') || document.activeElement?.textContent || document.activeElement?.tagName || '').trim();
  await test('the interface shows its start page', async () => {
    assert(await waitFor(() => document.querySelector('.ql-shome'), 15000), 'no start page');
  });
  await sleep(500);
  console.log('QUILLORA-E2E-PHOTO-READY');

  await test('Ctrl+Shift+N opens the photo screen with its heading focused', async () => {
    assert(await waitFor(() => document.querySelector('.ql-photo-screen'), 20000), 'no photo screen');
    assert(await waitFor(() => focusName() === 'Make a chart from a photo', 5000), focusName());
  });
  console.log('QUILLORA-E2E-PHOTO-SCREEN');

  await test('Tab reaches "Choose a picture"', async () => {
    assert(await waitFor(() => focusName() === 'Choose a picture', 10000), focusName());
  });
  await sleep(300);
  console.log('QUILLORA-E2E-PHOTO-CHOOSE');

  await test('Enter chooses a picture; it opens on the crop step with a preview', async () => {
    assert(await waitFor(() => document.querySelector('.ql-photo-preview__chart')?.dataset.size, 60000), `no preview: ${document.querySelector('.ql-photo-screen')?.textContent.slice(0, 200)}`);
    eq(step(), '1. Crop');
    eq(focusName(), 'Crop');
  });
  console.log('QUILLORA-E2E-PHOTO-OPENED');

  await test('Tab and Shift+Left shrink the crop; eight Tabs (past rotate, whole picture, shape, outline, add, sharpen and remove objects) and Enter move to the size step', async () => {
    assert(await waitFor(() => step() === '2. Size', 20000), `${step()} ${focusName()}`);
  });
  console.log('QUILLORA-E2E-PHOTO-SIZE');

  await test('five Tabs and Enter reach "Make my chart": the chart replaces the start tab', async () => {
    assert(await waitFor(() => activeTab()?.kind === 'chart', 30000), `${step()} ${focusName()}`);
    const tab = activeTab();
    eq(tab.name, 'Meadow');
    const settings = tab.doc.pattern.extensions['quillora.import.settings'];
    eq(settings?.crop, { x: 0, y: 0, width: 0.98, height: 1 }, 'the crop made by keys');
    eq([settings.cols, settings.rows], [tab.doc.pattern.grid.cols, tab.doc.pattern.grid.rows]);
    eq(tab.doc.canUndo, true);
  });
  // The new chart's canvas takes the focus once the editor is up (it comes with the chart view's chunk).
  await waitFor(() => window.__quilloraCore.registry.get('edit.undo') && document.querySelector('#panel-' + activeTab()?.id + ' canvas'), 20000);
  await sleep(500);
  console.log('QUILLORA-E2E-PHOTO-MADE');

  await test('one Ctrl+Z undoes the photo', async () => {
    const tab = activeTab();
    assert(await waitFor(() => !tab.doc.canUndo, 15000), 'not undone');
    eq(tab.doc.pattern.extensions['quillora.import.settings'], undefined);
  });
  await sleep(500);
  console.log('QUILLORA-E2E-PHOTO-UNDONE');

  await test('Ctrl+Shift+N again, and the picker answers a DST design: its notice shows', async () => {
    assert(await waitFor(() => focusName() === 'Make a chart from a photo', 20000), focusName());
    console.log('QUILLORA-E2E-DST-SCREEN');
    assert(await waitFor(() => focusName() === 'Choose a picture', 10000), focusName());
    await sleep(300);
    console.log('QUILLORA-E2E-DST-CHOOSE');
    assert(await waitFor(() => document.querySelector('.ql-photo-screen h1')?.textContent === 'Make a chart from an embroidery design', 60000), document.querySelector('.ql-photo-screen')?.textContent.slice(0, 200));
    const notice = document.querySelector('.ql-photo-screen [role="note"]')?.textContent ?? '';
    assert(notice.startsWith('This is a close copy, not an exact oneTajima (DST) designs are sewing instructions'), notice);
    assert(notice.includes('(12 stitches, 0.9 × 0.9 mm as sewn)'), notice);
  });

  await test('a drawn face pasted over the design: the shipped detectors find it and mark its eyes', async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 480;
    canvas.height = 360;
    const drawn = drawFace(canvas);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    const file = new File([blob], 'Portrait.png', { type: 'image/png' });
    core.pictures.handlePaste({ defaultPrevented: false, target: document.body, clipboardData: { files: [file] }, preventDefault() {} });
    assert(await waitFor(() => document.querySelector('.ql-photo-screen h1')?.textContent === 'Make a chart from a photo', 30000), 'the picture did not replace the design');
    assert(await waitFor(() => [...document.querySelectorAll('.ql-photo-steps button')].some((b) => b.textContent === '3. Colors'), 30000), 'no steps');
    [...document.querySelectorAll('.ql-photo-steps button')].find((b) => b.textContent === '3. Colors').click();
    const status = () => document.querySelector('.ql-photo-keep__status');
    assert(await waitFor(() => ['found', 'none', 'unavailable'].includes(status()?.dataset.status), 60000), `faces: ${status()?.dataset.status}`);
    eq(status().textContent, 'Keeping details on 1 face.');
    const eyes = status().dataset.eyes.split(' ').map((e) => e.split(',').map(Number)).sort((a, b) => a[0] - b[0]);
    eq(eyes.length, 2, 'two eyes');
    eyes.forEach(([x, y], i) => assert(Math.abs(x - drawn[i][0]) < 0.03 && Math.abs(y - drawn[i][1]) < 0.03, `eye ${i} at ${x},${y}, drawn at ${drawn[i]}`));
  });

  await test('"Make my chart" keeps the face\'s squares as kept details for the chart tools', async () => {
    [...document.querySelectorAll('.ql-photo-screen button')].find((b) => b.textContent === 'Make my chart').click();
    assert(await waitFor(() => activeTab()?.kind === 'chart' && activeTab().name !== 'Meadow', 30000), `no chart: ${activeTab()?.kind} ${activeTab()?.name}`);
    const { pattern } = activeTab().doc;
    const kept = pattern.extensions['quillora.keptDetails'];
    eq([kept?.version, kept?.cols, kept?.rows], [1, pattern.grid.cols, pattern.grid.rows]);
    const d = kept.cells.d;
    let squares = 0;
    for (let i = 0; i < d.length; i += 2) if (d[i] === 1) squares += d[i + 1];
    assert(squares > 0 && squares < pattern.grid.cols * pattern.grid.rows / 2, `${squares} kept squares`);
  });
});
