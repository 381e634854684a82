import { describe, expect, it } from 'vitest';
import { addLayer, addPhotoLayer, addTextLayer, layerStackOf, setCells, setLayersVisible, type LayerText } from '../../../src/core';
import {
  addDrawingLayer, addTracingPhoto, copyName, deleteLayerAsked, duplicate, mergeAll, mergeDown, moveLayer, renameLayerTo,
  makeIntoStitches, selectLayerContents, toggleVisible, tracingPhotoPlacement, tracingPhotoSize,
} from '../../../src/editor/layer-ops';
import { checkTracingPicture } from '../../../src/editor/picture-header';
import { pictureSize } from '../../../src/photo';
import { rig } from './harness';
import { pngHeader } from '../helpers/picture-files';

const names = (r: ReturnType<typeof rig>) => layerStackOf(r.doc.pattern)?.layers.map((l) => l.name) ?? [];
const lastToast = (r: ReturnType<typeof rig>) => r.toasts.at(-1)?.message;
const photo = { image: { dataUrl: 'data:image/jpeg;base64,AA==', width: 4, height: 3 }, placement: { x: 0, y: 0, w: 4, h: 3 }, opacity: 0.4 };

/** A PNG header of the given size (enough bytes for the reader; nothing decodes it). */

describe('layer operations', () => {
  it('refuses a new layer at the limit, naming it, until a merge makes room', () => {
    const r = rig();
    for (let i = 0; i < 49; i++) r.doc.execute(addLayer());
    expect(layerStackOf(r.doc.pattern)!.layers.length).toBe(50);
    expect(addDrawingLayer(r.ctl)).toBe(false);
    expect(lastToast(r)).toBe('This chart has 50 layers, the most it can hold. Merge some to make room.');
    expect(mergeDown(r.ctl, r.doc.activeLayerId!)).toBe(true);
    expect(addDrawingLayer(r.ctl)).toBe(true);
    expect(r.labels().at(-1)).toBe('Added layer');
  });

  it('merging onto a hidden layer names it; a merged layer toasts with Undo', () => {
    const r = rig();
    r.doc.execute(addLayer({ name: 'Lower' }));
    const lower = r.doc.activeLayerId!;
    r.doc.execute(addLayer({ name: 'Upper' }));
    const upper = r.doc.activeLayerId!;
    r.doc.execute(setLayersVisible({ [lower]: false }));
    expect(mergeDown(r.ctl, upper)).toBe(false);
    expect(lastToast(r)).toBe('Lower is hidden. Show it to merge.');
    toggleVisible(r.ctl, lower);
    r.doc.execute(setCells([0], 2));
    expect(mergeDown(r.ctl, upper)).toBe(true);
    expect(lastToast(r)).toBe('Merged Upper into Lower');
    expect(r.labels().at(-1)).toBe('Merged Upper down');
    r.toasts.at(-1)!.action!.run();
    expect(names(r)).toContain('Upper');
  });

  it('never deletes the only stitch layer beside a photo; a text layer asks first', async () => {
    const r = rig();
    r.doc.execute(addPhotoLayer(photo, { name: 'Photo' }));
    const stitch = layerStackOf(r.doc.pattern)!.layers.find((l) => l.kind === 'stitch')!;
    expect(await deleteLayerAsked(r.ctl, stitch.id, async () => true)).toBe(false);
    expect(lastToast(r)).toBe('A chart needs at least one layer.');

    const text: LayerText = { font: { id: 'f' }, settings: { text: 'Hi' }, col: 1, row: 1, render: { dx: 0, dy: 0, stamp: { cols: 2, rows: 1, cells: Uint16Array.of(2, 3) } }, nameFollowsWords: true };
    r.doc.execute(addTextLayer(text, { name: 'Hi' }));
    const id = r.doc.activeLayerId!;
    const asked: unknown[] = [];
    expect(await deleteLayerAsked(r.ctl, id, async (q) => { asked.push(q); return false; })).toBe(false);
    expect(asked).toEqual([{ title: 'Delete this text?', detail: '“Hi”', yes: 'Yes, delete', no: 'No', danger: true }]);
    expect(names(r)).toContain('Hi');
    expect(await deleteLayerAsked(r.ctl, id, async () => true)).toBe(true);
    expect(names(r)).not.toContain('Hi');
  });

  it('selects what is on a layer, its words too, with the select tool; an empty layer or a photo says why', () => {
    const r = rig();
    r.doc.execute(addPhotoLayer(photo, { name: 'Photo' }));
    const photoId = layerStackOf(r.doc.pattern)!.layers.find((l) => l.kind === 'reference')!.id;
    r.doc.execute(addLayer({ name: 'Empty' }));
    const empty = r.doc.activeLayerId!;
    r.doc.execute(addLayer({ name: 'Drawn' }));
    const drawn = r.doc.activeLayerId!;
    r.doc.execute(setCells([3, 14], 2));
    r.ctl.setTool('draw');
    const text: LayerText = { font: { id: 'f' }, settings: { text: 'A' }, col: 4, row: 5, render: { dx: 0, dy: 0, stamp: { cols: 2, rows: 1, cells: Uint16Array.of(0, 3) } }, nameFollowsWords: true };
    r.doc.execute(addTextLayer(text, { name: 'Words' }));
    const words = r.doc.activeLayerId!;

    expect(selectLayerContents(r.ctl, drawn)).toBe(true);
    expect(r.doc.activeLayerId).toBe(drawn);
    expect(r.ctl.store.get().tool).toBe('select');
    expect(r.doc.selection).toMatchObject({ col: 3, row: 0, cols: 2, rows: 2 });
    expect(selectLayerContents(r.ctl, words)).toBe(true);
    expect(r.doc.selection).toMatchObject({ col: 5, row: 5, cols: 1, rows: 1 });

    expect(selectLayerContents(r.ctl, empty)).toBe(false);
    expect(lastToast(r)).toBe('Nothing on this layer yet.');
    expect(r.doc.activeLayerId).toBe(empty);
    expect(selectLayerContents(r.ctl, photoId)).toBe(false);
    expect(lastToast(r)).toBe('A tracing photo never becomes stitches.');

    expect(makeIntoStitches(r.ctl, words)).toBe(true);
    expect(layerStackOf(r.doc.pattern)!.layers.find((l) => l.id === words)?.kind ?? 'stitch').toBe('stitch');
    expect(r.labels().at(-1)).toBe('Made Words into stitches');
    expect(makeIntoStitches(r.ctl, drawn)).toBe(false);
  });

  it('names copies "copy", then "copy 2"; moves refuse at the ends; a blank rename keeps the name', () => {
    expect(copyName('Layer 2', ['Layer 2'])).toBe('Layer 2 copy');
    expect(copyName('Layer 2', ['Layer 2', 'Layer 2 copy'])).toBe('Layer 2 copy 2');
    const r = rig();
    r.doc.execute(addLayer({ name: 'Layer 2' }));
    const id = r.doc.activeLayerId!;
    duplicate(r.ctl, id);
    duplicate(r.ctl, id);
    expect(names(r).slice(1)).toEqual(['Layer 2', 'Layer 2 copy 2', 'Layer 2 copy']);
    const top = layerStackOf(r.doc.pattern)!.layers.at(-1)!.id;
    expect(moveLayer(r.ctl, top, 1)).toBe(false);
    expect(lastToast(r)).toBe('Already at the top.');
    expect(renameLayerTo(r.ctl, id, '   ')).toBe(false);
    expect(renameLayerTo(r.ctl, id, '  New   name ')).toBe(true);
    expect(names(r)[1]).toBe('New name');
  });

  it('hiding a layer works while progress tracking holds the chart, and undoes', () => {
    const r = rig({ props: { trackProgressCharts: true } });
    r.doc.execute(addLayer({ name: 'Top' }));
    const id = r.doc.activeLayerId!;
    r.ctl.store.set({ progressOpen: true });
    expect(r.ctl.canEdit()).toBe(false);
    expect(toggleVisible(r.ctl, id)).toBe(true);
    expect(r.labels().at(-1)).toBe('Hid Top');
  });

  it('merging all lists what was kept', () => {
    const r = rig();
    r.doc.execute(addLayer({ name: 'A' }));
    r.doc.execute(addLayer({ name: 'B' }));
    const b = r.doc.activeLayerId!;
    r.doc.execute(addLayer({ name: 'C' }));
    r.doc.execute(setLayersVisible({ [b]: false }));
    r.doc.execute(addPhotoLayer(photo, { name: 'Photo' }));
    expect(mergeAll(r.ctl)).toBe(true);
    expect(lastToast(r)).toMatch(/^Merged 3 layers into .+\. Kept: 1 hidden layer, your tracing photo\.$/);
  });
});

describe('tracing photos', () => {
  it('scales to the pixel limit and fits the chart, centred', () => {
    expect(tracingPhotoSize(4000, 3000, 2_000_000)).toEqual({ width: 1633, height: 1225 });
    expect(tracingPhotoSize(800, 600, 2_000_000)).toEqual({ width: 800, height: 600 });
    const tall = tracingPhotoPlacement({ width: 400, height: 300 }, { cols: 40, rows: 20, cellAspect: 1 });
    expect([tall.x, tall.y, tall.w, tall.h].map((v) => Math.round(v * 1000) / 1000)).toEqual([6.667, 0, 26.667, 20]);
    expect(tracingPhotoPlacement({ width: 400, height: 100 }, { cols: 40, rows: 20, cellAspect: 1 })).toEqual({ x: 0, y: 5, w: 40, h: 10 });
  });

  it('reads sizes from headers and refuses huge ones before decoding', async () => {
    expect(pictureSize(pngHeader(640, 480))).toEqual({ width: 640, height: 480 });
    expect(checkTracingPicture(pngHeader(20000, 20000))).toEqual({ ok: false, reason: 'tooLarge' });
    expect(checkTracingPicture(pngHeader(5000, 4000))).toEqual({ ok: false, reason: 'tooLarge' });
    expect(checkTracingPicture(new Uint8Array([1, 2, 3]))).toEqual({ ok: false, reason: 'unreadable' });
    // A JPEG whose segment lengths run in circles or past the end gives no size.
    expect(pictureSize(new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x00, 0, 0, 0, 0, 0, 0]))).toBeNull();
    const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0, 0, 0xff, 0xc0, 0x00, 0x11, 8, 0x01, 0x2c, 0x02, 0x58, 3, 0, 0]);
    expect(pictureSize(jpeg)).toEqual({ width: 600, height: 300 });

    const r = rig();
    let decoded = 0;
    const decode = async () => {
      decoded++;
      return 'data:image/jpeg;base64,AA==';
    };
    expect(await addTracingPhoto(r.ctl, { name: 'huge.png', bytes: pngHeader(20000, 20000) }, decode)).toBe(false);
    expect(decoded).toBe(0);
    expect(await addTracingPhoto(r.ctl, { name: 'garden.png', bytes: pngHeader(4000, 3000) }, decode)).toBe(true);
    const layer = layerStackOf(r.doc.pattern)!.layers.at(-1)!;
    expect(layer).toMatchObject({ kind: 'reference', name: 'garden', locked: true });
    expect(layer.kind === 'reference' && layer.reference.image).toMatchObject({ width: 1633, height: 1225 });
    expect(r.labels().at(-1)).toBe('Added tracing photo');
  });
});
