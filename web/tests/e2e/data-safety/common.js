// Shared by the data-safety scripts: the 1000 × 1000 chart (or a garment of
// three 400 × 400 pieces), its checks with the program's own reader, and the
// churn of saves and recovery copies that the runner interrupts with SIGKILL.
const SAFETY = window.__safety || { path: null, saved: 0 };
const GARMENT = SAFETY.garment === true;
const SIDE = GARMENT ? 400 : 1000;
// Each garment piece carries one mark of its own; the churn paints the back from its first square on.
const PIECE_MARKS = [['back', 0], ['front', 5], ['sleeve', 7]];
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

/** A garment file or copy holds all three pieces whole, each other piece only its own mark; answers the back. */
function wholeGarment(read, what) {
  assert(read.garment, what + ' is not a garment');
  const pieces = read.garment.pieces;
  eq(pieces.map((p) => [p.key, p.status]), PIECE_MARKS.map(([key]) => [key, 'ok']), what + ' pieces');
  for (const [key, mark] of PIECE_MARKS.slice(1)) {
    const cells = pieces.find((p) => p.key === key).pattern.cells;
    eq([onesIn(cells), cells[mark]], [1, 1], what + ' piece ' + key);
  }
  return pieces[0].pattern;
}

/** After a kill: the file holds at least every save that answered success, and every copy is whole. */
async function checkAfterKill(core) {
  const docs = core.documents;
  await test('the ' + (GARMENT ? 'garment' : 'chart') + ' file is whole and holds every save that answered success (' + SAFETY.saved + ')', async () => {
    const read = await readWhole(docs, await core.services.files.read(SAFETY.path), 'the file');
    const pattern = GARMENT ? wholeGarment(read, 'the file') : read.pattern;
    eq([pattern.grid.cols, pattern.grid.rows], [SIDE, SIDE], 'grid');
    const ones = onesIn(pattern.cells);
    assert(ones >= SAFETY.saved, 'the file holds ' + ones + ' painted squares, a save of ' + SAFETY.saved + ' answered success');
  });
  await test('every recovery copy is whole', async () => {
    const copies = (await core.services.storage.list('local', 'recovery')).filter((n) => n.endsWith('.quillora'));
    for (const name of copies) {
      const read = await readWhole(docs, await core.services.storage.readBytes('local', 'recovery/' + name), name);
      if (read.garment) wholeGarment(read, name);
    }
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
  if (GARMENT) {
    const pieces = PIECE_MARKS.map(([key, mark]) => {
      const pattern = chart.createPattern({ craft: 'graphghan', cols: SIDE, rows: SIDE, palette });
      pattern.cells[mark] = 1;
      return { key, name: key, pattern };
    });
    const garment = { id: 'g-safety', activePiece: 'back', pieces, extensions: {} };
    const id = await docs.createChart({ pattern: pieces[0].pattern, baseName: 'Big garment', numbered: false, newPattern: false, garment });
    assert(id && (await docs.saveChart(id, { force: true })), 'the first save failed');
    return id;
  }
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
