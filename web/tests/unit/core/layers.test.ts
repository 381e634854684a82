import { describe, expect, it } from 'vitest';
import {
  addGradientLayer,
  addLayer,
  addPhotoLayer,
  addTextLayer,
  ChartDocument,
  compositeHash,
  deleteLayer,
  duplicateLayer,
  encodeRle,
  fillInLayers,
  fillPlaceholders,
  layerStackOf,
  layerSummaries,
  lockLayer,
  mergeAllLayers,
  mergeLayerDown,
  moveLayer,
  renameLayer,
  setCellRuns,
  setCells,
  setFractional,
  setLayersVisible,
  updatePhotoLayer,
  type LayerText,
  type ReferenceImage,
} from '../../../src/core';
import { coreErrorOf, smallChart, snapshot } from './helpers';

const photo = (dataUrl: string): ReferenceImage => ({
  image: { dataUrl, width: 10, height: 10 },
  placement: { x: 0, y: 0, w: 4, h: 3 },
  opacity: 0.5,
});

const text = (words: string, key = 3): LayerText => ({
  font: { id: 'f' },
  settings: { text: words, sizeRows: 900, key },
  col: 1,
  row: 1,
  render: { dx: 0, dy: 0, stamp: { cols: 2, rows: 1, cells: Uint16Array.of(key, key) } },
  nameFollowsWords: true,
});

function layered(): ChartDocument {
  const doc = new ChartDocument(smallChart());
  doc.execute(setCells([0, 1, 2], 3));
  doc.execute(addLayer());
  return doc;
}

describe('layer stack', () => {
  it('a chart without layers lists the background; adding a layer creates L1 and L2 "Layer 2"', () => {
    const doc = new ChartDocument(smallChart());
    expect(layerSummaries(doc.pattern).map((l) => [l.id, l.name])).toEqual([['L1', 'Background']]);
    doc.execute(addLayer());
    expect(layerSummaries(doc.pattern).map((l) => [l.id, l.name])).toEqual([['L1', 'Background'], ['L2', 'Layer 2']]);
    expect(doc.activeLayerId).toBe('L2');
  });

  it('paints on the active layer, flattens into the cells and stores a matching composite hash', () => {
    const doc = layered();
    doc.execute(setCells([1, 5], 4));
    const stack = layerStackOf(doc.pattern)!;
    expect(Array.from(stack.get('L1')!.kind === 'stitch' ? (stack.get('L1') as { cells: Uint16Array }).cells.slice(0, 6) : [])).toEqual([3, 3, 3, 0, 0, 0]);
    expect(Array.from(doc.pattern.cells.slice(0, 6))).toEqual([3, 4, 3, 0, 0, 4]);
    const stored = JSON.parse(JSON.stringify(doc.pattern.extensions['quillora.layers']));
    expect(stored.composite).toBe(compositeHash(doc.pattern.cells));
    doc.execute(setLayersVisible({ L2: false }));
    expect(Array.from(doc.pattern.cells.slice(0, 6))).toEqual([3, 3, 3, 0, 0, 0]);
  });

  it('an empty layer added to layers leaves the squares untouched and unannounced; undo and redo around paint on it stay exact', () => {
    const doc = layered();
    doc.execute(setCells([1, 5, 7], 4));
    doc.execute(setLayersVisible({ L1: false }));
    doc.execute(setLayersVisible({ L1: true }));
    const squares = doc.pattern.cells;
    const before = squares.slice();
    const notices: string[] = [];
    doc.subscribe((n) => notices.push(...n.map((x) => x.kind)));
    doc.execute(addLayer({ name: 'Pasted', pasted: true }));
    expect([doc.pattern.cells === squares, Array.from(doc.pattern.cells), notices.includes('cells'), notices.includes('layers')]).toEqual([true, Array.from(before), false, true]);
    doc.execute(setCells([0, 5, 9], 3));
    const painted = doc.pattern.cells.slice();
    expect(Array.from(painted.slice(0, 10))).toEqual([3, 4, 3, 0, 0, 3, 0, 4, 0, 3]);
    doc.undo();
    doc.undo();
    expect(Array.from(doc.pattern.cells)).toEqual(Array.from(before));
    doc.redo();
    doc.redo();
    expect(Array.from(doc.pattern.cells)).toEqual(Array.from(painted));
    // A layer added to a chart without layers still flattens as before.
    const flat = new ChartDocument(smallChart());
    flat.execute(setCells([2], 3));
    flat.execute(addLayer());
    flat.execute(setCells([3], 4));
    flat.undo();
    flat.undo();
    expect([layerStackOf(flat.pattern), Array.from(flat.pattern.cells.slice(0, 4))]).toEqual([null, [0, 0, 3, 0]]);
  });

  it('deleting back to a plain background removes the record and keeps the squares', () => {
    const doc = layered();
    const flat = doc.pattern.cells.slice();
    doc.execute(deleteLayer('L2'));
    expect(doc.pattern.extensions['quillora.layers']).toBeUndefined();
    expect(doc.pattern.cells).toEqual(flat);
    expect(coreErrorOf(() => doc.execute(deleteLayer('L1'))).details).toMatchObject({ reason: 'lastLayer' });
  });

  it('refuses operations with their reasons', () => {
    const doc = layered();
    doc.execute(setFractional(0, 'half', 0, 3));
    doc.execute(addLayer());
    const reasons = (edit: Parameters<ChartDocument['execute']>[0]) => coreErrorOf(() => doc.execute(edit)).details?.reason;
    expect(reasons(deleteLayer('nope'))).toBe('unknownLayer');
    doc.execute(setLayersVisible({ L2: false }));
    expect(reasons(mergeLayerDown('L3'))).toBe('hidden');
    doc.execute(setLayersVisible({ L2: true }));
    doc.execute(lockLayer('L2', true));
    expect(reasons(mergeLayerDown('L3'))).toBe('belowLocked');
    expect(reasons(mergeLayerDown('L1'))).toBe('noBelow');
    doc.execute(addTextLayer(text('Hi')));
    doc.execute(addLayer());
    expect(reasons(mergeLayerDown(doc.activeLayerId!))).toBe('belowIsText');
    doc.execute(addPhotoLayer(photo('data:image/png;base64,AAAA')));
    expect(reasons(mergeLayerDown(layerSummaries(doc.pattern).at(-1)!.id))).toBe('photo');
  });

  it('the fractional layer cannot be duplicated', () => {
    const doc = new ChartDocument(smallChart({ craft: 'crossStitch' }));
    doc.execute(setFractional(0, 'half', 0, 3));
    doc.execute(addLayer());
    expect(layerSummaries(doc.pattern).map((l) => l.id)).toEqual(['L1', 'Lfractional', 'L2']);
    expect(coreErrorOf(() => doc.execute(duplicateLayer('Lfractional'))).details).toMatchObject({ reason: 'ownLayer' });
  });

  it('holds at most 50 layers by default, or the limit the document is given', () => {
    const doc = new ChartDocument(smallChart());
    for (let i = 1; i < 50; i++) doc.execute(addLayer());
    expect(layerSummaries(doc.pattern)).toHaveLength(50);
    const error = coreErrorOf(() => doc.execute(addLayer()));
    expect([error.code, error.message, error.details]).toEqual(['LAYER_OPERATION', 'Layer operation refused: limit', { reason: 'limit', max: 50 }]);
    expect(coreErrorOf(() => doc.execute(duplicateLayer('L2'))).details?.reason).toBe('limit');

    const small = new ChartDocument(smallChart(), { maxLayers: 3 });
    small.execute(addLayer());
    small.execute(addLayer());
    expect(coreErrorOf(() => small.execute(addLayer())).details).toMatchObject({ max: 3 });
    const wide = new ChartDocument(smallChart(), { maxLayers: 60 });
    for (let i = 1; i < 60; i++) wide.execute(addLayer());
    expect(layerSummaries(wide.pattern)).toHaveLength(60);
    // Out of the tuning bounds: the built-in limit holds.
    const outOfBounds = new ChartDocument(smallChart(), { maxLayers: 501 });
    for (let i = 1; i < 50; i++) outOfBounds.execute(addLayer());
    expect(coreErrorOf(() => outOfBounds.execute(addLayer())).details).toMatchObject({ max: 50 });
  });

  it('names: cleaned, gradient numbers continue, renaming a text layer stops it following its words', () => {
    const doc = layered();
    doc.execute(renameLayer('L2', '  Gradient   7 '));
    doc.execute(addGradientLayer(new Uint16Array(12), { type: 'linear' }));
    expect(layerSummaries(doc.pattern).at(-1)!.name).toBe('Gradient 8');
    doc.execute(addTextLayer(text('Hello\nthere')));
    const id = doc.activeLayerId!;
    expect(layerSummaries(doc.pattern).at(-1)).toMatchObject({ name: 'Hello', text: { sizeRows: 400 } });
    doc.execute(renameLayer(id, 'Mine'));
    expect(JSON.parse(JSON.stringify(doc.pattern.extensions['quillora.layers'])).layers.at(-1).text.nameFollowsWords).toBe(false);
  });

  it('moving a stitch layer loses what leaves the grid; moving back does not bring it back, undo does', () => {
    const doc = layered();
    doc.execute(setCells([3, 7, 11], 5));
    const before = snapshot(doc.pattern);
    doc.execute(moveLayer('L2', 1, 0));
    doc.execute(moveLayer('L2', -1, 0));
    expect(Array.from(layerStackOf(doc.pattern)!.composite()).filter((v) => v === 5)).toHaveLength(0);
    doc.undo();
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
  });

  it('merges down and merges all into the lowest visible layer', () => {
    const doc = layered();
    doc.execute(setCells([5], 4));
    const flat = doc.pattern.cells.slice();
    doc.execute(mergeLayerDown('L2'));
    expect(doc.pattern.extensions['quillora.layers']).toBeUndefined();
    expect(doc.pattern.cells).toEqual(flat);
    doc.undo();
    doc.execute(addLayer());
    doc.execute(setCells([6], 5));
    doc.execute(mergeAllLayers());
    expect(doc.pattern.extensions['quillora.layers']).toBeUndefined();
    expect(doc.pattern.cells[6]).toBe(5);
  });
});

describe('fill-ins', () => {
  it('fill words into fill-in layers; a layer that is not one refuses and the earlier steps are undone', () => {
    const doc = layered();
    doc.execute(addTextLayer({ ...text('Name'), placeholder: { label: 'Name', kind: 'words', sample: 'Name', overflow: 'shrink' } }));
    const fill = doc.activeLayerId!;
    expect(fillInLayers(doc.pattern).map((l) => l.id)).toEqual([fill]);
    const before = snapshot(doc.pattern);
    const error = coreErrorOf(() => doc.execute(fillPlaceholders([{ id: fill, text: text('Ann') }, { id: 'L2', text: text('x') }])));
    expect([error.code, error.message]).toEqual(['INVALID_ARGUMENT', 'Layer "L2" is not a fill-in.']);
    expect(snapshot(doc.pattern)).toBe(before);
    doc.execute(fillPlaceholders([{ id: fill, text: text('Ann') }]));
    expect(fillInLayers(doc.pattern)[0]).toMatchObject({ name: 'Ann', text: { placeholder: { label: 'Name' } } });
  });
});

describe('reading stored layers', () => {
  const stored = (extra: Record<string, unknown> = {}) => ({
    version: 1,
    cols: 4,
    rows: 3,
    lastNumber: 2,
    composite: '00000000',
    layers: [
      { id: 'L1', kind: 'stitch', name: 'Background', visible: true, locked: false, cells: encodeRle([3, 3, 3, ...Array(9).fill(0)]) },
      { id: 'L2', kind: 'stitch', name: 'Layer 2', visible: true, locked: false, cells: encodeRle([0, 4, ...Array(10).fill(0)]) },
    ],
    ...extra,
  });

  it.each([
    ['not a record', 'x', 'droppedUnreadable'],
    ['a newer version', stored({ version: 2 }), 'droppedNewer'],
    ['another grid size', stored({ cols: 5 }), 'droppedResized'],
    ['no list of layers', stored({ layers: {} }), 'droppedUnreadable'],
    ['no stitch layer', stored({ layers: [{ id: 'L9', kind: 'fractional', name: 'F' }] }), 'droppedUnreadable'],
  ])('%s is dropped', (_name, record, outcome) => {
    const pattern = smallChart();
    pattern.extensions['quillora.layers'] = record;
    const doc = new ChartDocument(pattern);
    expect(doc.layersOutcome).toEqual({ kind: outcome });
    expect(doc.pattern.extensions['quillora.layers']).toBeUndefined();
  });

  it('a matching record is used as it stands; flat edits of an older version are folded in', () => {
    const pattern = smallChart();
    pattern.cells.set([3, 4, 3]);
    pattern.extensions['quillora.layers'] = stored();
    expect(new ChartDocument(pattern).layersOutcome).toBeNull();

    const older = smallChart();
    older.cells.set([3, 0, 3, 0, 5, 0, 0, 0, 0, 0, 0, 7]);
    older.extensions['quillora.layers'] = stored();
    const doc = new ChartDocument(older);
    expect(doc.layersOutcome).toEqual({ kind: 'olderVersionEdits', count: 3 });
    const top = layerSummaries(doc.pattern).at(-1)!;
    expect(top).toMatchObject({ id: 'L3', name: 'Changes from an older version', visible: true, locked: false });
    expect(layerStackOf(doc.pattern)!.composite()).toEqual(doc.pattern.cells);
  });

  it('skips unreadable layers, repeated ids and tracing photos that are not inline pictures', () => {
    const pattern = smallChart();
    pattern.cells.set([3, 4, 3]);
    const base = stored().layers;
    const ref = (dataUrl: string, id: string) => ({ id, kind: 'reference', name: 'P', visible: true, locked: true, reference: photo(dataUrl) });
    pattern.extensions['quillora.layers'] = stored({
      layers: [...base, { ...base[1], name: 'again' }, { id: 'L5', kind: 'odd' }, ref('https://example.com/x.png', 'L6'), ref('data:image/png;base64,AAAA', 'L7')],
    });
    const doc = new ChartDocument(pattern);
    expect(layerSummaries(doc.pattern).map((l) => l.id)).toEqual(['L1', 'L2', 'L7']);
  });
});

describe('tracing photos', () => {
  it('accept only data:image/ pictures', () => {
    const doc = layered();
    for (const url of ['https://example.com/p.png', 'file:///etc/passwd', 'data:text/html,<b>x</b>', 'javascript:alert(1)']) {
      expect(coreErrorOf(() => doc.execute(addPhotoLayer(photo(url)))).code).toBe('INVALID_ARGUMENT');
    }
    doc.execute(addPhotoLayer(photo('data:image/png;base64,AAAA')));
    const id = layerSummaries(doc.pattern).at(-1)!.id;
    expect(coreErrorOf(() => doc.execute(updatePhotoLayer(id, { image: { dataUrl: 'http://x/y.png', width: 1, height: 1 } }))).code).toBe('INVALID_ARGUMENT');
    doc.execute(updatePhotoLayer(id, { opacity: 3 }));
    expect(layerSummaries(doc.pattern).at(-1)).toMatchObject({ kind: 'reference', locked: true, opacity: 1 });
  });
});

// Runs that reach over the end of a row into the next ones (a fill's region,
// a whole layer erased) on a layer under words: the flattened chart shows the
// words' squares on every row the runs cross, after the edit and its undo.
describe('runs over several rows under a text layer', () => {
  it.each([
    { name: 'a fill over rows 1 to 4', runs: [15, 41], key: 5 },
    { name: 'a fill of the whole chart', runs: [0, 45], key: 5 },
    { name: 'the whole layer erased', runs: [0, 45], key: 0 },
  ])('$name', ({ runs, key }) => {
    const doc = new ChartDocument(smallChart({ cols: 9, rows: 5 }));
    doc.execute(setCells([0, 20], 3));
    doc.execute(addLayer());
    const id = doc.activeLayerId!;
    doc.execute(setCells(Array.from({ length: 45 }, (_, i) => i), 4));
    doc.execute(addTextLayer({ ...text('Hi'), col: 4, row: 2, render: { dx: 0, dy: 0, stamp: { cols: 2, rows: 2, cells: Uint16Array.of(3, 0, 7, 5) } } }));
    doc.setActiveLayer(id);
    const shown = () => Array.from(layerStackOf(doc.pattern)!.composite());
    expect(doc.execute(setCellRuns(Uint32Array.from(runs), key))).toBe(true);
    expect(Array.from(doc.pattern.cells)).toEqual(shown());
    expect([doc.pattern.cells[22], doc.pattern.cells[31], doc.pattern.cells[32]]).toEqual([3, 7, 5]);
    doc.undo();
    expect(Array.from(doc.pattern.cells)).toEqual(shown());
    doc.redo();
    expect(Array.from(doc.pattern.cells)).toEqual(shown());
  });
});
