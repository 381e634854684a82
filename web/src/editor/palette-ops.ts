/**
 * The palette operations behind the strip and the colour panel: each one
 * undoable step with its history label, refused while the chart cannot be
 * edited. Deleting and removing a colour take it out of every place a key can
 * live (every stitch layer, under no-stitch marks, fractional and back
 * stitches), so no key is left pointing at nothing.
 */
import {
  addPaletteEntry, backstitchOf, clearObjectLayers, extensionEdit, fractionalOf, layerStackOf, noStitchOf, noStitchReplaceUnder, orderedPalette,
  paletteEntry, recolorLayers, removePaletteEntry, removeUnusedPaletteEntries, reorderPalette, replaceColor, textSettingKeys, updatePaletteEntry, type Pattern, type Rgb,
} from '../core';
import type { EditorController } from './canvas/controller';
import { BACKGROUND_KEY, backgroundKeyOf, hasBackgroundColor, isUpperLayer } from './paint-colors';
import { automaticName, LETTER_CODE, nextLetter, symbolForNewColor } from './palette-naming';

export {
  automaticName, LETTER_CODE, NAMED_COLORS, namedColor, nearestNamedColor, nextLetter, STARTER_COLORS, symbolForNewColor,
} from './palette-naming';

/**
 * Every key the chart refers to: the squares of every layer (hidden ones too,
 * gradient and outline layers among them), the colour an outline layer redraws
 * with, the colours a text layer's settings name, colours kept under no-stitch
 * marks, fractional and back stitches.
 */
export function usedKeys(pattern: Pattern): Set<number> {
  const used = new Set<number>();
  // Whole grids are read into a table of keys seen (one byte per 16-bit key), not square by square into the set.
  const seen = new Uint8Array(0x10000);
  const addGrid = (cells: Uint16Array) => {
    for (let i = 0; i < cells.length; i++) seen[cells[i]!] = 1;
  };
  const addAll = (cells: ArrayLike<number>) => {
    if (cells instanceof Uint16Array) return addGrid(cells);
    for (let i = 0; i < cells.length; i++) if (cells[i]) used.add(cells[i]!);
  };
  const addKey = (v: unknown) => {
    if (typeof v === 'number' && Number.isInteger(v) && v > 0) used.add(v);
  };
  addAll(pattern.cells);
  for (const l of layerStackOf(pattern)?.layers ?? []) {
    if (l.kind === 'stitch') {
      addAll(l.cells);
      if (l.outline) {
        addKey(l.outline.key);
        addKey(l.outline.background);
      }
    } else if (l.kind === 'text') {
      addAll(l.text.render.stamp.cells);
      // Words keep their colours in their settings too (a box, an outline or a shadow not stitched at this size still names one).
      for (const k of textSettingKeys(l.text.settings)) addKey(k);
    }
  }
  const marks = noStitchOf(pattern);
  if (marks) addAll(marks.under);
  for (const [, e] of fractionalOf(pattern).entries()) addAll([...e.quarters, ...e.halves]);
  for (const line of backstitchOf(pattern).lines()) if (line.key) used.add(line.key);
  for (let k = 1; k < seen.length; k++) if (seen[k]) used.add(k);
  return used;
}

/** The key a cleared square takes: the background, unless a layer above the bottom one is active. */
export function clearKeyOf(ctl: EditorController): number {
  const pattern = ctl.doc.pattern;
  return isUpperLayer(pattern, ctl.doc.activeLayerId) ? 0 : backgroundKeyOf(pattern);
}


/**
 * Takes a colour out of the squares of every layer, under marks and out of
 * fractional and back stitches. Words sit above the bottom layer, so their
 * squares empty and the settings naming the colour (box, outline, accent) drop
 * it; the layer recolouring passes text layers by, hence the replacement.
 */
function clearEverywhere(ctl: EditorController, key: number): void {
  const pattern = ctl.doc.pattern;
  const background = backgroundKeyOf(pattern);
  const bottom = key === background ? 0 : background;
  ctl.doc.execute(recolorLayers(key, { bottom, above: 0 }));
  if (layerStackOf(ctl.doc.pattern)?.layers.some((l) => l.kind === 'text')) ctl.doc.execute(replaceColor(key, 0, null));
  ctl.doc.execute(noStitchReplaceUnder(key, 0));
  ctl.doc.execute(clearObjectLayers(key));
}

export const COLORWAYS_KEY = 'quillora.colorways';

/**
 * Colorways keep a colour per palette key; a key leaving the palette leaves
 * every colorway too, or switching colorways later would dress a new colour
 * that happens to get the same key in the old one's name and yarn.
 */
function dropFromColorways(keys: readonly number[]) {
  return extensionEdit('dropColorwayColors', 'Colorways', (pattern) => {
    const record = pattern.extensions[COLORWAYS_KEY];
    if (!record || typeof record !== 'object' || !Array.isArray((record as { colorways?: unknown }).colorways)) return {};
    // A set, not a list: clearing thousands of colours from colorways of thousands would compare every pair.
    const names = new Set(keys.map(String));
    const colorways = ((record as { colorways: unknown[] }).colorways).map((cw) => {
      if (!cw || typeof cw !== 'object') return cw;
      const colors = (cw as { colors?: unknown }).colors;
      if (!colors || typeof colors !== 'object' || !Object.keys(colors).some((k) => names.has(k))) return cw;
      const kept = Object.fromEntries(Object.entries(colors).filter(([k]) => !names.has(k)));
      return { ...cw, colors: kept };
    });
    return { [COLORWAYS_KEY]: { ...(record as object), colorways } };
  });
}

/** Takes entries out of the palette and out of every colorway. */
export function leavePalette(ctl: EditorController, keys: readonly number[], clearCells: boolean): void {
  // Unused colours leave together: one edit, one pass over the chart and one palette change, however many they are.
  if (!clearCells) ctl.doc.execute(removeUnusedPaletteEntries(keys));
  else for (const key of keys) ctl.doc.execute(removePaletteEntry(key, clearCells));
  ctl.doc.execute(dropFromColorways(keys));
}

const backgroundEdit = (key: number) => extensionEdit('setBackground', 'Background', () => ({ [BACKGROUND_KEY]: key }));

/** Whether the chart has fractional or back stitches (a merged colour then stays in the palette). */
export const hasObjectStitches = (pattern: Pattern): boolean => !fractionalOf(pattern).isEmpty() || backstitchOf(pattern).size > 0;

export function addColor(ctl: EditorController, rgb: Rgb, name?: string): number | null {
  const pattern = ctl.doc.pattern;
  const given = name?.trim().slice(0, 60);
  const entryName = given || automaticName(pattern, rgb, (id) => ctl.t(`colorName.${id}`));
  let key: number | null = null;
  const label = ctl.t('palette.history.added', { color: entryName });
  ctl.run(label, 'addColor', () => {
    const current = ctl.store.get().currentKey;
    const before = new Set(ctl.doc.pattern.palette.map((e) => e.key));
    ctl.doc.execute(addPaletteEntry({
      name: entryName, abbrev: nextLetter(pattern), rgb: { r: rgb.r, g: rgb.g, b: rgb.b }, symbolId: symbolForNewColor(pattern, rgb),
      ...(given ? {} : { nameAuto: true }),
    }));
    key = ctl.doc.pattern.palette.find((e) => !before.has(e.key))?.key ?? null;
    if (key === null) return;
    const order = orderedPalette(ctl.doc.pattern).map((e) => e.key).filter((k) => k !== key);
    const at = order.indexOf(current);
    if (at >= 0 && at < order.length - 1) {
      order.splice(at + 1, 0, key);
      ctl.doc.execute(reorderPalette(order));
    }
  });
  if (key !== null) ctl.selectColor(key);
  return key;
}

export function renameColor(ctl: EditorController, key: number, name: string): boolean {
  const entry = paletteEntry(ctl.doc.pattern, key);
  const next = name.trim().slice(0, 60);
  if (!entry || next === '' || next === entry.name) return false;
  return ctl.perform(updatePaletteEntry(key, { name: next, nameAuto: undefined }), ctl.t('palette.history.renamed', { old: entry.name, new: next }));
}

/** A letter code of 1–3 letters or digits; answers the refusal's text key when it is not one. */
export function setLetter(ctl: EditorController, key: number, code: string): string | null {
  const entry = paletteEntry(ctl.doc.pattern, key);
  const next = code.trim();
  if (!LETTER_CODE.test(next)) return 'palette.letter.invalid';
  if (entry && next !== entry.abbrev) ctl.perform(updatePaletteEntry(key, { abbrev: next }), ctl.t('palette.history.changed', { color: entry.name }));
  return null;
}

/** A typed colour: one step. (The picker's drag runs as one transaction, see `ColorDrag`.) */
export function setColorRgb(ctl: EditorController, key: number, rgb: Rgb): boolean {
  const entry = paletteEntry(ctl.doc.pattern, key);
  if (!entry) return false;
  return ctl.perform(updatePaletteEntry(key, { rgb: { ...rgb } }), ctl.t('palette.history.changed', { color: entry.name }));
}

/** The colour picker's live drag: started on press, previewed on move, one step on release. */
export class ColorDrag {
  private open = false;
  constructor(private readonly ctl: EditorController, private readonly key: number) {}
  move(rgb: Rgb): void {
    const { ctl, key } = this;
    const entry = paletteEntry(ctl.doc.pattern, key);
    if (!entry) return;
    if (!this.open) {
      if (ctl.blockedEdit()) return;
      ctl.doc.beginTransaction(ctl.t('palette.history.changed', { color: entry.name }), 'recolor');
      this.open = true;
    }
    ctl.doc.execute(updatePaletteEntry(key, { rgb: { ...rgb } }));
  }
  end(): void {
    if (this.open) this.ctl.doc.commit();
    this.open = false;
  }
  cancel(): void {
    if (this.open) this.ctl.doc.cancel();
    this.open = false;
  }
}

export function setSymbol(ctl: EditorController, key: number, symbolId: string): boolean {
  const entry = paletteEntry(ctl.doc.pattern, key);
  if (!entry || entry.symbolId === symbolId) return false;
  return ctl.perform(updatePaletteEntry(key, { symbolId }), ctl.t('palette.history.symbol', { color: entry.name }));
}

export function replaceWith(ctl: EditorController, key: number, other: number): boolean {
  if (key === other) return false;
  const sel = ctl.doc.selection;
  return ctl.perform(replaceColor(key, other, sel), ctl.t('editor.history.replaced', { old: ctl.colorName(key), new: ctl.colorName(other) }));
}

/**
 * Every square of a colour, on every layer and under marks, takes another.
 * Words keep their colour in their text layers, which the layer recolouring
 * passes by: the colour leaving the palette afterwards would leave them with
 * none, so they take the other colour too.
 */
export function mergeSquares(ctl: EditorController, key: number, other: number): void {
  ctl.doc.execute(recolorLayers(key, { bottom: other, above: other }));
  if (layerStackOf(ctl.doc.pattern)?.layers.some((l) => l.kind === 'text')) ctl.doc.execute(replaceColor(key, other, null));
  ctl.doc.execute(noStitchReplaceUnder(key, other));
}

/** Merges a colour into another; the toast counts the squares that changed. */
export function mergeInto(ctl: EditorController, key: number, other: number): boolean {
  const pattern = ctl.doc.pattern;
  if (key === other || !paletteEntry(pattern, key) || !paletteEntry(pattern, other)) return false;
  const oldName = ctl.colorName(key), newName = ctl.colorName(other);
  const moved = ctl.colorCount(key);
  const label = ctl.t('editor.history.merged', { old: oldName, new: newName });
  const wasBackground = hasBackgroundColor(pattern) && backgroundKeyOf(pattern) === key;
  // The controller mends store keys of a colour that left the palette; these follow the merge instead.
  const was = ctl.store.get();
  const changed = ctl.run(label, 'mergeColor', () => {
    mergeSquares(ctl, key, other);
    if (wasBackground) ctl.doc.execute(backgroundEdit(other));
    if (!hasObjectStitches(ctl.doc.pattern)) leavePalette(ctl, [key], true);
  });
  if (!changed) return false;
  ctl.store.set({
    ...(was.currentKey === key ? { currentKey: other } : {}),
    ...(was.colorOpenKey === key ? { colorOpenKey: other } : {}),
    mergeFor: null,
  });
  ctl.undoToast(moved > 0 ? ctl.t('palette.toast.merged', { old: oldName, new: newName, cells: ctl.cellsText(moved) }) : label);
  return true;
}

export function removeFromChart(ctl: EditorController, key: number): boolean {
  if (!paletteEntry(ctl.doc.pattern, key)) return false;
  return ctl.run(ctl.t('palette.history.removed', { color: ctl.colorName(key) }), 'removeColor', () => clearEverywhere(ctl, key));
}

export function deleteColor(ctl: EditorController, key: number): boolean {
  const pattern = ctl.doc.pattern;
  const entry = paletteEntry(pattern, key);
  if (!entry) return false;
  const count = ctl.colorCount(key);
  const background = backgroundKeyOf(pattern);
  const to = key === background ? 0 : background;
  const changed = ctl.run(ctl.t('palette.history.deleted', { color: entry.name }), 'deleteColor', () => {
    clearEverywhere(ctl, key);
    leavePalette(ctl, [key], true);
  });
  if (changed && count > 0) {
    const becomes = to === 0 ? ctl.t('palette.toast.empty') : ctl.colorName(to);
    ctl.undoToast(ctl.t('palette.toast.deleted', { color: entry.name, cells: ctl.cellsText(count), background: becomes }));
  }
  return changed;
}

export function makeBackground(ctl: EditorController, key: number): boolean {
  const pattern = ctl.doc.pattern;
  if (!hasBackgroundColor(pattern) || !paletteEntry(pattern, key) || backgroundKeyOf(pattern) === key) return false;
  return ctl.perform(backgroundEdit(key), ctl.t('palette.history.background', { color: ctl.colorName(key) }));
}

/** Moves a colour in the display order to a position (clamped). */
export function moveColorTo(ctl: EditorController, key: number, position: number): boolean {
  const order = orderedPalette(ctl.doc.pattern).map((e) => e.key);
  const at = order.indexOf(key);
  if (at < 0) return false;
  const to = Math.max(0, Math.min(order.length - 1, Math.round(position)));
  if (to === at) return false;
  order.splice(at, 1);
  order.splice(to, 0, key);
  return ctl.perform(reorderPalette(order), ctl.t('palette.history.reordered'));
}

export function moveColor(ctl: EditorController, key: number, step: -1 | 1): boolean {
  const at = orderedPalette(ctl.doc.pattern).findIndex((e) => e.key === key);
  return at >= 0 && moveColorTo(ctl, key, at + step);
}

/** Removes every colour nothing refers to, always keeping the background and the clear key. */
export function clearUnused(ctl: EditorController): number {
  const pattern = ctl.doc.pattern;
  const used = usedKeys(pattern);
  const keep = new Set([backgroundKeyOf(pattern), clearKeyOf(ctl)]);
  const unused = pattern.palette.filter((e) => !used.has(e.key) && !keep.has(e.key)).map((e) => e.key);
  if (unused.length === 0) {
    ctl.toast(ctl.t('palette.toast.allUsed'));
    return 0;
  }
  const changed = ctl.run(ctl.t('palette.history.clearedUnused'), 'clearUnused', () => {
    leavePalette(ctl, unused, false);
  });
  if (!changed) return 0;
  ctl.undoToast(ctl.t('palette.toast.clearedUnused', { count: unused.length }));
  return unused.length;
}
