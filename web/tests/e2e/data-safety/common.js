// Shared by the data-safety scripts: the 1000 × 1000 chart, its checks with
// the program's own reader, and the churn of saves and recovery copies that
// the runner interrupts with SIGKILL.
const SAFETY = window.__safety || { path: null, saved: 0 };
const waitCore = async () => {
  for (let t = 0; t < 30000 && !window.__quilloraCore; t += 50) await sleep(50);
  return window.__quilloraCore;
};
const onesIn = (cells) => {
  let n = 0;
  for (let i = 0; i < cells.length; i++) if (cells[i] === 1) n++;
  return n;
};
const errorText = (e) => String((e && (e.code || e.kind || e.message)) || e);

/** A chart file or recovery copy is whole when the reader takes all of it. */
async function readWhole(docs, bytes, what) {
  assert(bytes && bytes.byteLength > 0, what + ' is missing or empty');
  let read;
  try {
    read = await docs.serializer.deserialize(bytes);
  } catch (e) {
    throw new Error(what + ' cannot be read: ' + errorText(e));
  }
  assert(!read.hasDroppedEntries && !read.readOnly, what + ' is incomplete');
  return read;
}

/** After a kill: the chart file holds at least every save that answered success, and every copy is whole. */
async function checkAfterKill(core) {
  const docs = core.documents;
  await test('the chart file is whole and holds every save that answered success (' + SAFETY.saved + ')', async () => {
    const read = await readWhole(docs, await core.services.files.read(SAFETY.path), 'the chart file');
    eq([read.pattern.grid.cols, read.pattern.grid.rows], [1000, 1000], 'grid');
    const ones = onesIn(read.pattern.cells);
    assert(ones >= SAFETY.saved, 'the file holds ' + ones + ' painted squares, a save of ' + SAFETY.saved + ' answered success');
  });
  await test('every recovery copy is whole', async () => {
    const copies = (await core.services.storage.list('local', 'recovery')).filter((n) => n.endsWith('.quillora'));
    for (const name of copies) await readWhole(docs, await core.services.storage.readBytes('local', 'recovery/' + name), name);
  });
}

/** The big chart: made and saved on the first run, opened from its file after. Answers its tab id. */
async function bigChart(core) {
  const docs = core.documents;
  if (SAFETY.path) {
    const id = await docs.openPath(SAFETY.path);
    assert(id, 'the chart did not open');
    return id;
  }
  const chart = await window.__quilloraModules.core();
  const palette = [{ key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 }];
  const id = await docs.createChart({ pattern: chart.createPattern({ craft: 'graphghan', cols: 1000, rows: 1000, palette }), baseName: 'Big' });
  assert(id && (await docs.saveChart(id, { force: true })), 'the first save failed');
  return id;
}

const tabOf = (core, id) => core.documents.getSnapshot().tabs.find((t) => t.id === id);

/** Paints one more square: the painted count is the chart's revision. */
async function paintNext(core, id) {
  const chart = await window.__quilloraModules.core();
  const doc = tabOf(core, id).doc;
  const next = onesIn(doc.pattern.cells);
  doc.execute(chart.setCells([next], 1));
  return next + 1;
}
