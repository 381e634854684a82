// A new 20 × 20 cross-stitch chart (the craft that starts in advanced mode, where borders and the library are).
async function openCrossStitchChart(baseName) {
  for (let t = 0; t < 15000 && !window.__quilloraCore; t += 50) await sleep(50);
  const docs = window.__quilloraCore.documents;
  const chart = await window.__quilloraModules.core();
  const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
  const id = await docs.createChart({ pattern: chart.createPattern({ craft: 'crossStitch', cols: 20, rows: 20, palette }), baseName });
  let canvas = null;
  for (let t = 0; t < 10000 && !canvas; t += 100) {
    canvas = document.querySelector('#panel-' + id + ' canvas');
    if (!canvas) await sleep(100);
  }
  assert(canvas, 'no editor canvas in the chart view');
  return { docs, id, canvas };
}
