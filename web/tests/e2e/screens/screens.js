// The screenshot checks' page side: brings up each screen in a light and a
// dark theme, steadies it (fonts loaded, no caret, no motion), and prints
// "QUILLORA-E2E-SHOT <name>"; the layer script then takes the picture of the
// real window and presses F7 to say it has.
const THEMES = [['light', 'linen'], ['dark', 'charcoal']];
let taken = null;
window.addEventListener('keydown', (e) => {
  if (e.key === 'F7' && taken) {
    const done = taken;
    taken = null;
    done();
  }
}, true);

async function shot(name) {
  await document.fonts.ready;
  // Two frames and a moment: the X server's picture lags the page.
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await sleep(700);
  const done = new Promise((resolve) => { taken = resolve; });
  console.log('QUILLORA-E2E-SHOT ' + name);
  const ok = await Promise.race([done.then(() => true), sleep(20000).then(() => false)]);
  assert(ok, 'the picture of ' + name + ' was never taken');
}

const escape = () => keydown(document.activeElement || document.body, 'Escape');

run(async () => {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const core = window.__quilloraCore;
  const style = document.createElement('style');
  style.textContent = '*, *::before, *::after { caret-color: transparent !important; animation: none !important; transition: none !important; }';
  document.head.appendChild(style);
  await waitFor(() => !document.querySelector('.ql-splash') && document.querySelector('.ql-startscreen'), 15000);
  let chart = null;

  for (const [mode, theme] of THEMES) {
    core.settings.update((s) => ({ ...s, appearance: { ...s.appearance, follow: mode, lightTheme: 'linen', darkTheme: 'charcoal', highContrast: false } }));
    await test(`${mode}: the start screen`, async () => {
      core.documents.openStartTab();
      assert(await waitFor(() => document.documentElement.dataset.theme === theme && document.querySelector('.ql-shome')), 'no start screen');
      // The side entries are all there before the picture (the store's comes with the start screen's later renders).
      assert(await waitFor(() => document.querySelector('.ql-shome__nav [data-nav="store"]')), 'no Store entry');
      await shot(`start-${mode}`);
    });
    await test(`${mode}: the new-chart form`, async () => {
      core.overlays.setStartIntent('crochet');
      assert(await waitFor(() => document.querySelector('.ql-newchart')), 'no new-chart form');
      await shot(`new-chart-${mode}`);
      escape();
      assert(await waitFor(() => document.querySelector('.ql-shome')), 'Escape does not go back home');
    });
    await test(`${mode}: the editor with a chart`, async () => {
      if (!chart) {
        // A chart with a drawing made up front: the same squares every run, whatever the timing of the window.
        const model = await window.__quilloraModules.core();
        const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
        const pattern = model.createPattern({ craft: 'graphghan', cols: 20, rows: 20, palette });
        for (let row = 6; row < 12; row++) for (let col = 4 + (row % 2); col < 11; col += 1) pattern.cells[row * 20 + col] = 1;
        const id = await core.documents.createChart({ pattern, baseName: 'Screens' });
        chart = { docs: core.documents, id };
        assert(await waitFor(() => document.querySelector('#panel-' + id + ' canvas')), 'no editor canvas');
      } else chart.docs.activate(chart.id);
      assert(await waitFor(() => !document.querySelector(`#panel-${chart.id}`).hidden), 'the chart is not shown');
      (document.activeElement || document.body).blur?.();
      await shot(`editor-${mode}`);
    });
    await test(`${mode}: Settings over the chart`, async () => {
      await core.registry.execute('app.settings');
      assert(await waitFor(() => document.querySelector('[role="dialog"][data-kind="settings"]')), 'no Settings');
      // Switched there and back inside the dialog: the chart behind is painted again each time.
      const choose = (label) =>
        [...document.querySelectorAll('[data-kind="settings"] .ql-segmented__option')].find((o) => o.textContent.trim() === label).querySelector('input').click();
      choose(mode === 'light' ? 'Dark' : 'Light');
      await sleep(300);
      choose(mode === 'light' ? 'Light' : 'Dark');
      assert(await waitFor(() => document.documentElement.dataset.theme === theme), 'the theme did not come back');
      await shot(`settings-${mode}`);
      escape();
      assert(await waitFor(() => !document.querySelector('[role="dialog"]')), 'Settings stays open');
    });
    await test(`${mode}: the command palette`, async () => {
      await core.registry.execute('app.commandPalette');
      assert(await waitFor(() => document.querySelector('.ql-palette input')), 'no palette');
      await shot(`palette-${mode}`);
      escape();
      assert(await waitFor(() => !document.querySelector('.ql-palette')), 'the palette stays open');
    });
  }
});
