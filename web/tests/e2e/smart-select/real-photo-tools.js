// The skein and swatch photo tools in the real window: each opened by its
// command, given a photo made here (as the file chooser would hand it over),
// driven with real keys, and its edit taken back with a real Ctrl+Z.
run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const docs = core.documents;
  const chart = await window.__quilloraModules.core();
  const moss = { r: 90, g: 120, b: 60 };
  const palette = [{ key: 1, name: 'Moss', abbrev: 'A', rgb: moss, symbolId: '', order: 0 }];
  const id = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 20, rows: 20, palette, units: 'metric' }), baseName: 'Photo tools' });
  const canvas = await waitFor(() => document.querySelector('#panel-' + id + ' canvas'), 10000);
  const ctl = await waitFor(() => window.__quilloraEditors?.[id], 15000);
  assert(canvas && ctl, 'no editor for the chart');
  const doc = () => docs.getSnapshot().tabs.find((x) => x.id === id).doc;
  await waitFor(() => {
    const splash = document.querySelector('.ql-splash');
    return !splash || getComputedStyle(splash).visibility === 'hidden';
  }, 20000);

  const dialog = (kind) => document.querySelector(`.ql-sizedialog[data-kind="${kind}"]`);
  const button = (root, text) => [...root.querySelectorAll('button')].find((b) => b.textContent === text);
  const pngOf = async (width, height, paint) => {
    const c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    paint(c.getContext('2d'));
    return new File([await new Promise((r) => c.toBlob(r, 'image/png'))], 'photo.png', { type: 'image/png' });
  };
  const hand = (root, file) => {
    const input = root.querySelector('input[type="file"]');
    const data = new DataTransfer();
    data.items.add(file);
    input.files = data.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  };

  await test('Match to my skein: a berry skein on paper, Enter sets Moss to it, Ctrl+Z takes it back', async () => {
    await core.registry.execute('color.matchSkein', { key: 1 });
    const d = await waitFor(() => dialog('skein'), 10000);
    assert(d, 'no skein dialog');
    hand(d, await pngOf(300, 300, (g) => {
      g.fillStyle = 'rgb(236, 233, 229)';
      g.fillRect(0, 0, 300, 300);
      g.fillStyle = 'rgb(150, 40, 90)';
      g.fillRect(100, 100, 100, 100);
    }));
    assert(await waitFor(() => button(d, 'Set this color') && !button(d, 'Set this color').disabled, 30000), `no colour read: ${d.innerText.slice(0, 300)}`);
    d.focus();
    ask('key', 'Return');
    assert(await waitFor(() => !dialog('skein'), 10000), 'Enter left the dialog open');
    const rgb = chart.paletteEntry(doc().pattern, 1).rgb;
    assert(rgb.r > rgb.g + 40 && rgb.b > rgb.g, `Moss is ${JSON.stringify(rgb)}`);
    canvas.focus();
    ask('key', 'ctrl+z');
    assert(await waitFor(() => JSON.stringify(chart.paletteEntry(doc().pattern, 1).rgb) === JSON.stringify(moss), 10000), 'Ctrl+Z left the colour');
  });

  await test('Measure my swatch: counts typed with real keys set the gauge, Ctrl+Z takes it back', async () => {
    const before = JSON.stringify(doc().pattern.gauge ?? null);
    await core.registry.execute('chart.measureGauge');
    const d = await waitFor(() => dialog('gauge'), 10000);
    assert(d, 'no swatch dialog');
    hand(d, await pngOf(400, 300, (g) => {
      g.fillStyle = 'rgb(200, 200, 200)';
      g.fillRect(0, 0, 400, 300);
    }));
    assert(await waitFor(() => d.querySelector('[aria-label="Ruler mark 1"]'), 30000), `no marks: ${d.innerText.slice(0, 300)}`);
    const field = (label) => [...d.querySelectorAll('label')].find((l) => l.textContent.startsWith(label)).querySelector('input');
    field('Stitches').focus();
    ask('key', '2', '0', 'Tab', '2', '5');
    assert(await waitFor(() => /stitches and .* rows in 10 cm/.test(d.innerText), 10000), `no gauge shown: ${d.innerText.slice(0, 400)}`);
    d.focus();
    ask('key', 'Return');
    assert(await waitFor(() => !dialog('gauge'), 10000), 'Enter left the dialog open');
    assert(doc().pattern.gauge && doc().pattern.gauge.stitchesPer4in > 0, 'no gauge set');
    canvas.focus();
    ask('key', 'ctrl+z');
    assert(await waitFor(() => JSON.stringify(doc().pattern.gauge ?? null) === before, 10000), 'Ctrl+Z left the gauge');
  });
});
