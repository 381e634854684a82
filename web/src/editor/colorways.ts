/**
 * Colorways: named sets of palette colours kept in the chart, among which the
 * user switches. The record is read defensively (a chart is outside input);
 * each operation is one undoable step or a refusal with its message key.
 */
import { orderedPalette, updatePaletteEntry, extensionEdit, type PaletteEntry, type Pattern, type Rgb } from '../core';
import type { EditorController } from './canvas/controller';
import { COLORWAYS_KEY } from './palette-ops';

export const MAX_COLORWAYS = 60;
export const MAX_COLORWAY_NAME = 60;
export const ORIGINAL_COLORWAY_ID = 'original';

/** The colour fields a colorway holds for a palette key. */
export const COLORWAY_FIELDS = ['name', 'abbrev', 'rgb', 'nameAuto', 'variegated', 'thread', 'yarn', 'printSymbolColor'] as const;
export type ColorwayColor = Pick<PaletteEntry, 'name' | 'abbrev' | 'rgb' | 'nameAuto' | 'variegated' | 'thread' | 'yarn' | 'printSymbolColor'>;
export interface Colorway { id: string; name: string; colors: Record<string, ColorwayColor> }
export interface ColorwayState { activeId: string; colorways: Colorway[]; implicit: boolean }

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const isChannel = (v: unknown) => typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 255;
const isRgb = (v: unknown): v is Rgb => isObj(v) && isChannel(v.r) && isChannel(v.g) && isChannel(v.b);
const KEY_TEXT = /^[1-9]\d{0,4}$/;

function readColor(v: unknown): ColorwayColor | null {
  if (!isObj(v) || typeof v.name !== 'string' || typeof v.abbrev !== 'string' || !isRgb(v.rgb)) return null;
  const out: ColorwayColor = { name: v.name, abbrev: v.abbrev, rgb: { r: v.rgb.r, g: v.rgb.g, b: v.rgb.b } };
  if (typeof v.nameAuto === 'boolean') out.nameAuto = v.nameAuto;
  if (Array.isArray(v.variegated) && v.variegated.every(isRgb)) out.variegated = structuredClone(v.variegated);
  if (isObj(v.thread)) out.thread = structuredClone(v.thread) as unknown as ColorwayColor['thread'];
  if (isObj(v.yarn)) out.yarn = structuredClone(v.yarn) as unknown as ColorwayColor['yarn'];
  if (isRgb(v.printSymbolColor)) out.printSymbolColor = { ...v.printSymbolColor };
  return out;
}

function readColors(v: unknown): Record<string, ColorwayColor> | null {
  if (!isObj(v)) return null;
  const out: Record<string, ColorwayColor> = {};
  for (const [key, value] of Object.entries(v)) {
    if (!KEY_TEXT.test(key) || Number(key) > 65535) return null;
    const color = readColor(value);
    if (!color) return null;
    out[key] = color;
  }
  return out;
}

/** The palette's colours as a colorway holds them. */
export function paletteColors(pattern: Pick<Pattern, 'palette'>): Record<string, ColorwayColor> {
  const out: Record<string, ColorwayColor> = {};
  for (const e of pattern.palette) {
    const c: Record<string, unknown> = {};
    for (const field of COLORWAY_FIELDS) if (e[field] !== undefined) c[field] = structuredClone(e[field]);
    out[String(e.key)] = c as unknown as ColorwayColor;
  }
  return out;
}

/** The chart's colorways; a missing or broken record is one implicit "Original" holding the current palette. */
export function readColorways(pattern: Pick<Pattern, 'palette' | 'extensions'>, originalName = 'Original'): ColorwayState {
  const raw = Object.hasOwn(pattern.extensions, COLORWAYS_KEY) ? pattern.extensions[COLORWAYS_KEY] : undefined;
  const colorways: Colorway[] = [];
  if (isObj(raw) && raw.version === 1 && typeof raw.activeId === 'string' && Array.isArray(raw.colorways)) {
    const seen = new Set<string>();
    for (const entry of raw.colorways) {
      if (colorways.length >= MAX_COLORWAYS) break;
      if (!isObj(entry) || typeof entry.id !== 'string' || typeof entry.name !== 'string' || seen.has(entry.id)) continue;
      const colors = readColors(entry.colors);
      if (!colors) continue;
      seen.add(entry.id);
      colorways.push({ id: entry.id, name: entry.name, colors });
    }
    if (colorways.length > 0) {
      const activeId = colorways.some((c) => c.id === raw.activeId) ? (raw.activeId as string) : colorways[0]!.id;
      return { activeId, colorways, implicit: false };
    }
  }
  return { activeId: ORIGINAL_COLORWAY_ID, colorways: [{ id: ORIGINAL_COLORWAY_ID, name: originalName, colors: paletteColors(pattern) }], implicit: true };
}

const recordOf = (state: ColorwayState) => ({ version: 1, activeId: state.activeId, colorways: state.colorways });

/** The state with the current palette stored into the active colorway. */
function withPaletteStored(state: ColorwayState, pattern: Pick<Pattern, 'palette'>): ColorwayState {
  return { ...state, colorways: state.colorways.map((c) => (c.id === state.activeId ? { ...c, colors: paletteColors(pattern) } : c)) };
}

export function newColorwayId(state: ColorwayState): string {
  const taken = new Set(state.colorways.map((c) => c.id));
  for (let n = state.colorways.length + 1; ; n++) if (!taken.has(`colorway-${n}`)) return `colorway-${n}`;
}

export function freeColorwayName(state: ColorwayState, base: string): string {
  const taken = new Set(state.colorways.map((c) => c.name));
  if (!taken.has(base)) return base;
  for (let n = 2; ; n++) if (!taken.has(`${base} ${n}`)) return `${base} ${n}`;
}

/** The colour with its hue turned (HSL). */
export function turnHue(rgb: Rgb, degrees: number): Rgb {
  const r = rgb.r / 255, g = rgb.g / 255, b = rgb.b / 255;
  const max = Math.max(r, g, b), min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  if (d === 0) return { ...rgb };
  const s = d / (1 - Math.abs(2 * l - 1));
  let h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  h = (((h * 60 + degrees) % 360) + 360) % 360;
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = l - c / 2;
  const [r1, g1, b1] = h < 60 ? [c, x, 0] : h < 120 ? [x, c, 0] : h < 180 ? [0, c, x] : h < 240 ? [0, x, c] : h < 300 ? [x, 0, c] : [c, 0, x];
  const ch = (v: number) => Math.min(255, Math.max(0, Math.round((v + m) * 255)));
  return { r: ch(r1), g: ch(g1), b: ch(b1) };
}

export type ColorwayOp =
  | { kind: 'add' }
  | { kind: 'suggest' }
  | { kind: 'rename'; id: string; name: string }
  | { kind: 'delete'; id: string }
  | { kind: 'reorder'; ids: readonly string[] }
  | { kind: 'switch'; id: string };

/** What an operation does: the new state and, when the palette takes a colorway's colours, those colours. */
export type ColorwayPlan =
  | { ok: true; state: ColorwayState; apply: Record<string, ColorwayColor> | null }
  | { ok: false; error: string; vars?: Record<string, string> }
  | { ok: 'unchanged' };

export interface ColorwayNames { original: string; colorway: string; suggested: string }

export function planColorwayOp(pattern: Pick<Pattern, 'palette' | 'extensions'>, op: ColorwayOp, names: ColorwayNames): ColorwayPlan {
  const state = readColorways(pattern, names.original);
  const known = (id: string) => state.colorways.some((c) => c.id === id);
  const unknown = (id: string): ColorwayPlan => ({ ok: false, error: 'colorways.error.unknown', vars: { id } });
  switch (op.kind) {
    case 'add':
    case 'suggest': {
      if (state.colorways.length >= MAX_COLORWAYS) return { ok: false, error: 'colorways.error.full' };
      const stored = op.kind === 'add' ? withPaletteStored(state, pattern) : state;
      const colors = paletteColors(pattern);
      if (op.kind === 'suggest') for (const c of Object.values(colors)) c.rgb = turnHue(c.rgb, 40);
      const id = newColorwayId(state);
      const name = freeColorwayName(state, op.kind === 'add' ? names.colorway : names.suggested);
      return {
        ok: true,
        state: { ...stored, implicit: false, colorways: [...stored.colorways, { id, name, colors }], activeId: op.kind === 'add' ? id : state.activeId },
        apply: null,
      };
    }
    case 'rename': {
      const name = op.name.trim().slice(0, MAX_COLORWAY_NAME);
      if (!name) return { ok: false, error: 'colorways.error.noName' };
      if (!known(op.id)) return unknown(op.id);
      if (state.colorways.find((c) => c.id === op.id)!.name === name) return { ok: 'unchanged' };
      return { ok: true, state: { ...state, implicit: false, colorways: state.colorways.map((c) => (c.id === op.id ? { ...c, name } : c)) }, apply: null };
    }
    case 'delete': {
      if (!known(op.id)) return unknown(op.id);
      if (state.colorways.length <= 1) return { ok: false, error: 'colorways.error.last' };
      const at = state.colorways.findIndex((c) => c.id === op.id);
      const colorways = state.colorways.filter((c) => c.id !== op.id);
      if (state.activeId !== op.id) return { ok: true, state: { ...state, colorways }, apply: null };
      const next = colorways[Math.min(at, colorways.length - 1)]!;
      return { ok: true, state: { ...state, colorways, activeId: next.id }, apply: next.colors };
    }
    case 'reorder': {
      const ids = op.ids;
      if (new Set(ids).size !== ids.length || !ids.every(known)) return { ok: false, error: 'colorways.error.generic' };
      const listed = ids.map((id) => state.colorways.find((c) => c.id === id)!);
      const rest = state.colorways.filter((c) => !ids.includes(c.id));
      const colorways = [...listed, ...rest];
      if (colorways.every((c, i) => c === state.colorways[i])) return { ok: 'unchanged' };
      return { ok: true, state: { ...state, implicit: false, colorways }, apply: null };
    }
    case 'switch': {
      if (!known(op.id)) return unknown(op.id);
      if (op.id === state.activeId) return { ok: 'unchanged' };
      const stored = withPaletteStored(state, pattern);
      const chosen = stored.colorways.find((c) => c.id === op.id)!;
      return { ok: true, state: { ...stored, implicit: false, activeId: op.id }, apply: chosen.colors };
    }
  }
}

/** The palette edits that give each entry of the same key the colorway's fields (a missing field is removed). */
export function colorwayPaletteEdits(pattern: Pick<Pattern, 'palette'>, colors: Record<string, ColorwayColor>) {
  const edits = [];
  for (const e of pattern.palette) {
    if (!Object.hasOwn(colors, String(e.key))) continue;
    const c = colors[String(e.key)] as unknown as Record<string, unknown>;
    const patch: Record<string, unknown> = {};
    for (const field of COLORWAY_FIELDS) patch[field] = c[field] === undefined ? undefined : structuredClone(c[field]);
    edits.push(updatePaletteEntry(e.key, patch as Partial<PaletteEntry>));
  }
  return edits;
}

const LABELS: Record<ColorwayOp['kind'], string> = {
  add: 'colorways.history.add', suggest: 'colorways.history.suggest', rename: 'colorways.history.rename', delete: 'colorways.history.delete',
  reorder: 'colorways.history.reorder', switch: 'colorways.history.switch',
};

/** Runs an operation as one step; answers null when done (or nothing to do), else the refusal's text. */
export function runColorwayOp(ctl: EditorController, op: ColorwayOp): string | null {
  if (!ctl.canEdit()) return ctl.t(ctl.editBlockedReasonKey());
  const names = { original: ctl.t('colorways.original'), colorway: ctl.t('colorways.newName'), suggested: ctl.t('colorways.suggestedName') };
  let plan: ColorwayPlan;
  try {
    plan = planColorwayOp(ctl.doc.pattern, op, names);
  } catch {
    return ctl.t('colorways.error.generic');
  }
  if (plan.ok === 'unchanged') return null;
  if (!plan.ok) return ctl.t(plan.error, plan.vars);
  const { state, apply } = plan;
  const done = ctl.run(ctl.t(LABELS[op.kind]), 'colorways', () => {
    if (apply) for (const edit of colorwayPaletteEdits(ctl.doc.pattern, apply)) ctl.doc.execute(edit);
    ctl.doc.execute(extensionEdit('setColorways', 'Colorways', () => ({ [COLORWAYS_KEY]: recordOf(state) })));
  });
  return done || op.kind === 'switch' ? null : ctl.t('colorways.error.generic');
}

/** The dots a colorway's row shows: its colours of the first four palette entries in display order. */
export function colorwayDots(pattern: Pattern, colorway: Colorway): Rgb[] {
  return orderedPalette(pattern).slice(0, 4).map((e) => colorway.colors[String(e.key)]?.rgb ?? e.rgb);
}
