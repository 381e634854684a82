// The chart renderer inside the real web view: a small chart drawn as a
// picture and on a live canvas shows each square in its colour.
run(async () => {
  const render = await window.__quilloraModules.render();
  const core = await window.__quilloraModules.core();
  const palette = [
    { key: 1, name: 'Red', abbrev: 'A', rgb: { r: 204, g: 51, b: 51 }, symbolId: 'circle-filled', order: 0 },
    { key: 2, name: 'Blue', abbrev: 'B', rgb: { r: 40, g: 70, b: 160 }, symbolId: 'x-bold', order: 1 },
  ];
  const pattern = core.createPattern({ craft: 'graphghan', cols: 4, rows: 3, palette });
  pattern.cells.set([1, 2, 1, 2, 2, 1, 2, 1, 1, 1, 2, 2]);
  const source = render.renderSourceOf(pattern);
  const pixel = (canvas, x, y) => Array.from(canvas.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3));
  const rgbOf = (key) => { const c = palette[key - 1].rgb; return [c.r, c.g, c.b]; };

  await test('a picture export paints every square in its colour', () => {
    const img = render.renderChartImage(source, { cellPx: 16, mode: 'blocks', showGrid: false, border: false });
    eq([img.width, img.height], [Math.round(4 * img.cellWidthPx), 48]);
    for (let r = 0; r < 3; r++)
      for (let c = 0; c < 4; c++)
        eq(pixel(img.canvas, Math.floor((c + 0.5) * img.cellWidthPx), r * 16 + 8), rgbOf(pattern.cells[r * 4 + c]), `square ${c},${r}`);
  });

  await test('the live renderer draws the chart on a canvas in the page', () => {
    const canvas = document.createElement('canvas');
    document.body.appendChild(canvas);
    const live = new render.ChartRenderer({ canvas, source, symbols: render.chartSymbolProvider, display: { reducedMotion: true } });
    live.resize(200, 150, 1);
    for (let i = 0; i < 20 && live.render().tilesPending > 0; i++);
    const drawn = new Set();
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < data.length; i += 4) drawn.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
    assert(drawn.has(rgbOf(1).join(',')) && drawn.has(rgbOf(2).join(',')), 'both colours on screen');
    live.destroy();
    canvas.remove();
  });
});
