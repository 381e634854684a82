/**
 * The editor's layer operations: each one undoable step with its history
 * label, refusals explained by the controller's toast, and the toasts and
 * announcements that follow a merge, a delete or a move. Tracing photos are
 * checked by their header before they are decoded, then scaled and placed.
 */
import {
  addLayer, addPhotoLayer, cleanLayerName, implicitStack, deleteLayer, duplicateLayer, layerLimit, layerStackOf, lockLayer, mergeAllLayers,
  mergeAllSummary, mergeLayerDown, reorderLayer, renameLayer, selectionFromIndices, setLayersVisible, textLayerCells, textLayerToStitches, updatePhotoLayer,
  type Layer,
} from '../core';
import type { EditorController } from './canvas/controller';
import { checkTracingPicture } from './picture-header';

/** A yes-or-no question: a title, what it is about, and the two answers' labels. */
export interface Question { title: string; detail?: string; yes: string; no: string; danger?: boolean }

/** Asks the user a yes-or-no question; answers true for yes. */
export type Confirm = (question: Question) => Promise<boolean>;

/** The remote configuration's `layers` block, each value clamped to its range. */
export interface LayerSettings {
  maxLayers: number;
  tracingOpacityPercent: number;
  tracingOpacityMinPercent: number;
  tracingOpacityMaxPercent: number;
  tracingPhotoMaxPixels: number;
  fadeOthersPercent: number;
}

const LAYER_SETTING_RANGES: Readonly<Record<keyof LayerSettings, [number, number, number]>> = {
  maxLayers: [50, 2, 500],
  tracingOpacityPercent: [40, 5, 95],
  tracingOpacityMinPercent: [10, 5, 95],
  tracingOpacityMaxPercent: [90, 5, 95],
  tracingPhotoMaxPixels: [2_000_000, 10_000, 40_000_000],
  fadeOthersPercent: [35, 5, 95],
};

export function layerSettings(block: unknown): LayerSettings {
  const src = block && typeof block === 'object' ? (block as Record<string, unknown>) : {};
  const out = {} as LayerSettings;
  for (const [k, [fallback, min, max]] of Object.entries(LAYER_SETTING_RANGES) as [keyof LayerSettings, [number, number, number]][]) {
    const v = Object.prototype.hasOwnProperty.call(src, k) ? src[k] : undefined;
    out[k] = typeof v === 'number' && Number.isFinite(v) ? Math.min(max, Math.max(min, v)) : fallback;
  }
  return out;
}

/** The stack's layers; a chart without a stored stack has its implicit one. */
export const layersOf = (ctl: EditorController): Layer[] => (layerStackOf(ctl.doc.pattern) ?? implicitStack(ctl.doc.pattern)).layers;
const layerOf = (ctl: EditorController, id: string) => layersOf(ctl).find((l) => l.id === id);

/** The active layer: the document's, else the topmost stitch layer, else the topmost. */
export function activeLayer(ctl: EditorController): Layer | null {
  const layers = layersOf(ctl);
  const id = ctl.doc.activeLayerId;
  return layers.find((l) => l.id === id) ?? [...layers].reverse().find((l) => l.kind === 'stitch') ?? layers.at(-1) ?? null;
}

/** "{name} copy", else "{name} copy {n}" with the first free n from 2. */
export function copyName(name: string, taken: readonly string[]): string {
  const used = new Set(taken);
  const base = cleanLayerName(`${name} copy`);
  if (!used.has(base)) return base;
  for (let n = 2; ; n++) if (!used.has(`${base} ${n}`)) return `${base} ${n}`;
}

export function addDrawingLayer(ctl: EditorController): boolean {
  const active = activeLayer(ctl);
  const done = ctl.perform(addLayer(active ? { aboveId: active.id } : {}), ctl.t('layers.history.added'));
  if (done && (ctl.store.get().tool === 'pick' || ctl.store.get().tool === 'select')) ctl.setTool('draw', { keepPanel: true });
  return done;
}

export function duplicate(ctl: EditorController, id: string): boolean {
  const l = layerOf(ctl, id);
  if (!l) return false;
  const name = copyName(l.name, layersOf(ctl).map((x) => x.name));
  return ctl.perform(duplicateLayer(id, { name }), ctl.t('layers.history.duplicated', { name: l.name }));
}

/** Moves a layer to a stack position (0 = bottom); announces its place counted from the top. */
export function moveLayerTo(ctl: EditorController, id: string, position: number): boolean {
  const l = layerOf(ctl, id);
  if (!l) return false;
  const done = ctl.perform(reorderLayer(id, position), ctl.t('layers.history.moved', { name: l.name }));
  if (done) {
    const layers = layersOf(ctl);
    const at = layers.findIndex((x) => x.id === id);
    ctl.announce(ctl.t('layers.moved', { name: l.name, pos: layers.length - at, count: layers.length }));
  }
  return done;
}

export function moveLayer(ctl: EditorController, id: string, step: 1 | -1): boolean {
  const layers = layersOf(ctl);
  const at = layers.findIndex((l) => l.id === id);
  if (at < 0) return false;
  if (step > 0 && at === layers.length - 1) return refuse(ctl, 'top');
  if (step < 0 && at === 0) return refuse(ctl, 'bottom');
  return moveLayerTo(ctl, id, at + step);
}

function refuse(ctl: EditorController, reason: string): false {
  ctl.toast(ctl.t(`layers.why.${reason}`));
  return false;
}

export function renameLayerTo(ctl: EditorController, id: string, name: string): boolean {
  const l = layerOf(ctl, id);
  const next = cleanLayerName(name);
  if (!l || next === '' || next === l.name) return false;
  return ctl.perform(renameLayer(id, next), ctl.t('layers.history.renamed'));
}

export function toggleVisible(ctl: EditorController, id: string): boolean {
  const l = layerOf(ctl, id);
  if (!l) return false;
  const label = ctl.t(l.visible ? 'layers.history.hid' : 'layers.history.showed', { name: l.name });
  return ctl.perform(setLayersVisible({ [id]: !l.visible }), label, { allowWhileTracking: true });
}

export function showOnly(ctl: EditorController, id: string): boolean {
  const l = layerOf(ctl, id);
  if (!l) return false;
  const visible = Object.fromEntries(layersOf(ctl).map((x) => [x.id, x.id === id]));
  return ctl.perform(setLayersVisible(visible), ctl.t('layers.history.showedOnly', { name: l.name }), { allowWhileTracking: true });
}

export function showAll(ctl: EditorController): boolean {
  const visible = Object.fromEntries(layersOf(ctl).map((x) => [x.id, true]));
  return ctl.perform(setLayersVisible(visible), ctl.t('layers.history.showedAll'), { allowWhileTracking: true });
}

export function toggleLocked(ctl: EditorController, id: string): boolean {
  const l = layerOf(ctl, id);
  if (!l) return false;
  return ctl.perform(lockLayer(id, !l.locked), ctl.t(l.locked ? 'layers.history.unlocked' : 'layers.history.locked', { name: l.name }));
}

/** The nearest layer below that is not a tracing photo. */
function targetBelow(ctl: EditorController, id: string): Layer | null {
  const layers = layersOf(ctl);
  for (let i = layers.findIndex((l) => l.id === id) - 1; i >= 0; i--) if (layers[i]!.kind !== 'reference') return layers[i]!;
  return null;
}

export function mergeDown(ctl: EditorController, id: string): boolean {
  const l = layerOf(ctl, id);
  if (!l) return false;
  const below = targetBelow(ctl, id);
  const done = ctl.perform(mergeLayerDown(id), ctl.t('layers.history.mergedDown', { name: l.name }));
  if (done && below) ctl.undoToast(ctl.t(l.kind === 'text' ? 'layers.toast.mergedText' : 'layers.toast.merged', { name: l.name, below: below.name }));
  return done;
}

export function mergeAll(ctl: EditorController): boolean {
  const summary = mergeAllSummary(ctl.doc.pattern);
  const lowest = layersOf(ctl).find((l) => (l.kind === 'stitch' || l.kind === 'text') && l.visible);
  const done = ctl.perform(mergeAllLayers(), ctl.t('layers.history.mergedAll'));
  if (!done || !lowest) return done;
  const kept = [
    ...(summary.hiddenKept > 0 ? [ctl.t('layers.kept.hidden', { count: summary.hiddenKept })] : []),
    ...(summary.photosKept > 0 ? [ctl.t('layers.kept.photo')] : []),
  ];
  const message = ctl.t('layers.toast.mergedAll', { count: summary.merged, name: lowest.name })
    + (kept.length ? ` ${ctl.t('layers.toast.kept', { list: kept.join(', ') })}` : '');
  ctl.toast(message);
  return true;
}

/** Deletes a layer; a text layer asks first (`confirm` answers whether to go on). */
export async function deleteLayerAsked(ctl: EditorController, id: string, confirm: Confirm): Promise<boolean> {
  const l = layerOf(ctl, id);
  if (!l) return false;
  if (l.kind === 'text') {
    const words = typeof l.text.settings.text === 'string' ? l.text.settings.text : '';
    const question = {
      title: ctl.t('layers.deleteText.title'), detail: ctl.t('layers.deleteText.words', { words }),
      yes: ctl.t('layers.deleteYes'), no: ctl.t('layers.deleteNo'), danger: true,
    };
    if (!(await confirm(question))) return false;
  }
  const done = ctl.perform(deleteLayer(id), ctl.t('layers.history.deleted', { name: l.name }));
  if (done) ctl.undoToast(ctl.t('layers.history.deleted', { name: l.name }));
  return done;
}

/** Turns a text layer's words into squares of a stitch layer. */
export function makeIntoStitches(ctl: EditorController, id: string): boolean {
  const l = layerOf(ctl, id);
  if (l?.kind !== 'text') return false;
  return ctl.perform(textLayerToStitches(id), ctl.t('layers.history.madeStitches', { name: l.name }));
}

/** The squares a layer holds: a stitch layer's own, a text layer's words as squares; none for photos and object layers. */
export function layerSquares(ctl: EditorController, l: Layer): ArrayLike<number> | null {
  if (l.kind === 'stitch') return l.cells;
  if (l.kind === 'text') return textLayerCells(l.text, ctl.doc.pattern.grid.cols, ctl.doc.pattern.grid.rows);
  return null;
}

/** Why a layer's contents cannot be selected (a text key), or null when they can. */
export function selectContentsRefusal(l: Layer): string | null {
  return l.kind === 'stitch' || l.kind === 'text' ? null : 'layers.why.photo';
}

/** Makes the layer active and selects its non-empty squares with the select tool, keeping the panel. */
export function selectLayerContents(ctl: EditorController, id: string): boolean {
  const l = layerOf(ctl, id);
  if (!l) return false;
  const refusal = selectContentsRefusal(l);
  if (refusal) {
    ctl.toast(ctl.t(refusal));
    return false;
  }
  const squares = layerSquares(ctl, l)!;
  const picked: number[] = [];
  for (let i = 0; i < squares.length; i++) if (squares[i] !== 0) picked.push(i);
  setActive(ctl, id);
  if (picked.length === 0) {
    ctl.toast(ctl.t('layers.empty'));
    return false;
  }
  ctl.placeFloat();
  ctl.doc.setSelection(selectionFromIndices(picked, ctl.doc.pattern.grid.cols));
  ctl.setTool('select', { keepPanel: true });
  return true;
}

export function setActive(ctl: EditorController, id: string): void {
  if (!layerOf(ctl, id) || ctl.doc.activeLayerId === id) return;
  ctl.placeFloat();
  ctl.doc.setActiveLayer(id);
  ctl.markStatus();
}

export function stepActive(ctl: EditorController, step: 1 | -1): void {
  const layers = layersOf(ctl);
  const active = activeLayer(ctl);
  const at = active ? layers.indexOf(active) : -1;
  const next = layers[Math.max(0, Math.min(layers.length - 1, at + step))];
  if (next) setActive(ctl, next.id);
}

/** Whether the stack can take one more layer. */
export function hasRoom(ctl: EditorController): boolean {
  return layersOf(ctl).length < layerLimit(layerSettings(ctl.props.layers).maxLayers);
}

// ---------------------------------------------------------------------------
// Tracing photos

/** The stored size of a photo: scaled down to at most `maxPixels`, each side rounded and at least 1. */
export function tracingPhotoSize(width: number, height: number, maxPixels: number): { width: number; height: number } {
  const k = Math.min(1, Math.sqrt(maxPixels / (width * height)));
  return { width: Math.max(1, Math.round(width * k)), height: Math.max(1, Math.round(height * k)) };
}

/** The photo's place in squares: as wide as the chart unless that makes it too tall, centred. */
export function tracingPhotoPlacement(picture: { width: number; height: number }, chart: { cols: number; rows: number; cellAspect: number }): { x: number; y: number; w: number; h: number } {
  const a = picture.width / picture.height;
  const c = chart.cellAspect > 0 ? chart.cellAspect : 1;
  let w = chart.cols;
  let h = (chart.cols * c) / a;
  if (h > chart.rows) {
    h = chart.rows;
    w = (chart.rows * a) / c;
  }
  return { x: (chart.cols - w) / 2, y: (chart.rows - h) / 2, w, h };
}

export type PhotoDecoder = (bytes: Uint8Array, type: string, size: { width: number; height: number }) => Promise<string>;

/** The browser's decoder: draws the picture at the stored size and keeps it as a JPEG of quality 0.85. */
export const canvasPhotoDecoder: PhotoDecoder = async (bytes, type, size) => {
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type }));
  try {
    const canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const g = canvas.getContext('2d')!;
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = 'high';
    g.drawImage(bitmap, 0, 0, size.width, size.height);
    return canvas.toDataURL('image/jpeg', 0.85);
  } finally {
    bitmap.close();
  }
};

const PHOTO_TYPES: Readonly<Record<string, string>> = { png: 'image/png', webp: 'image/webp', gif: 'image/gif', bmp: 'image/bmp' };

/** Adds a tracing photo from a file's bytes: checked, scaled, placed, locked and on top. */
export async function addTracingPhoto(ctl: EditorController, file: { name: string; bytes: Uint8Array }, decode: PhotoDecoder = canvasPhotoDecoder): Promise<boolean> {
  if (ctl.blockedEdit()) return false;
  const check = checkTracingPicture(file.bytes);
  if (!check.ok) {
    ctl.toast(ctl.t(check.reason === 'unreadable' ? 'layers.photo.unreadable' : 'layers.photo.tooBig'));
    return false;
  }
  const settings = layerSettings(ctl.props.layers);
  const ext = /\.([a-z0-9]+)$/i.exec(file.name)?.[1]?.toLowerCase() ?? '';
  const size = tracingPhotoSize(check.width, check.height, settings.tracingPhotoMaxPixels);
  let dataUrl: string;
  try {
    dataUrl = await decode(file.bytes, PHOTO_TYPES[ext] ?? 'image/jpeg', size);
  } catch {
    ctl.toast(ctl.t('layers.photo.unreadable'));
    return false;
  }
  const { grid } = ctl.doc.pattern;
  const placement = tracingPhotoPlacement(size, grid);
  const name = cleanLayerName(file.name.replace(/\.[^.]*$/, '')) || ctl.t('layers.photo.defaultName');
  return ctl.perform(
    addPhotoLayer({ image: { dataUrl, width: size.width, height: size.height }, placement, opacity: settings.tracingOpacityPercent / 100 }, { name }),
    ctl.t('layers.history.addedPhoto'),
  );
}

/** See-through steps of 10 points, clamped to the settings' range. */
export function setSeeThrough(ctl: EditorController, id: string, percent: number): boolean {
  const s = layerSettings(ctl.props.layers);
  const p = Math.min(s.tracingOpacityMaxPercent, Math.max(s.tracingOpacityMinPercent, Math.round(percent)));
  return ctl.perform(updatePhotoLayer(id, { opacity: p / 100 }), ctl.t('layers.history.seeThrough'));
}
