/**
 * Words placed as text layers: the font reference by source, the settings
 * copied from the text spec, the anchor and the render; "Added text" above
 * the active layer or "Changed text" on the layer being changed, with a
 * user-made stitch font carried into the chart in the same step. Changing
 * placed words brings the layer back as a draft; removing asks first.
 */
import { addTextLayer, carryFont, carryFontFile, compoundEdit, deleteLayer, layerStackOf, relabelEdit, updateTextLayer, type Edit, type FontFileToCarry, type LayerText, type Pattern } from '../core';
import {
  angleOfTurn, clampTextSpec, cutWords, DEFAULT_TEXT_SPEC, MAX_WORDS_UNITS, sizeFromScale, snapToStitchHeight, stitchFonts, textFontRef,
  textSpecOfLayer, turnFromAngle, type StampResult, type TextSpec,
} from '../lettering';
import { cancelDraft, currentDraft, draftIsEmpty, setTurnPivot, showDraft, stitchFontById, startDraft } from './drafts';
import { letteringOf } from './lettering-of';
import type { ToolHost } from './tools/tool-host';

export interface TextFontReference { source: 'quillora' | 'yours' | 'system' | 'google' | 'file'; id: string; family: string }

/** How a placed text names its font, by where the font comes from. */
export function fontReferenceFor(host: ToolHost, fontId: string): TextFontReference {
  const builtIn = stitchFonts.byId(fontId);
  if (builtIn) return { source: 'quillora', id: fontId, family: builtIn.name };
  const stitch = stitchFontById(host, fontId);
  if (stitch) return { source: 'yours', id: fontId, family: stitch.name || stitch.id };
  if (fontId.startsWith('system:')) return { source: 'system', id: fontId, family: fontId.slice('system:'.length) };
  if (fontId.startsWith('google:')) return { source: 'google', id: fontId, family: fontId.slice('google:'.length) };
  return { source: 'file', id: fontId, family: host.t('text.fontFile') };
}

type FontFileCarrier = (id: string) => FontFileToCarry | null;
const CARRIER_KEY = 'text.fontFileCarrier';

/** Where placing finds the bytes of a user font file the chart may carry (the text tool's fonts set this). */
export function setFontFileCarrier(host: ToolHost, carrier: FontFileCarrier): void {
  host.toolMemory.set(CARRIER_KEY, carrier);
}
const fontFileCarrier = (host: ToolHost): FontFileCarrier => (host.toolMemory.get(CARRIER_KEY) as FontFileCarrier | undefined) ?? (() => null);

/** The text spec of the UI store over the defaults. */
export function textSpecOf(host: ToolHost): TextSpec {
  const raw = host.store.get().textSpec as Partial<TextSpec>;
  return { ...DEFAULT_TEXT_SPEC, alphabetId: stitchFonts.defaultId, ...raw, kind: 'text' };
}

/** The settings a text layer keeps: optional fields only when they say something. */
export function layerSettingsOf(spec: TextSpec): Record<string, unknown> {
  return {
    text: spec.text, sizeRows: spec.sizeRows, bold: spec.bold, ...(spec.italic ? { italic: true } : {}),
    letterSpacing: spec.letterSpacing, lineSpacing: spec.lineSpacing, align: spec.align, edges: spec.edges, quarterTurns: spec.quarterTurns,
    ...(spec.angle ? { angle: spec.angle } : {}),
    key: spec.key, accentKey: spec.accentKey, outlineKey: spec.outlineKey, boxKey: spec.boxKey, boxPadding: spec.boxPadding,
    ...(spec.effects ? { effects: structuredClone(spec.effects) } : {}),
  };
}

function textLayerExists(host: ToolHost, id: string | null): id is string {
  if (!id) return false;
  return !!layerStackOf(host.doc.pattern)?.layers.some((l) => l.id === id && l.kind === 'text');
}

/** Places the open text draft; answers whether the chart changed. */
export function commitTextDraft(host: ToolHost): boolean {
  const draft = currentDraft(host);
  if (!draft || draft.spec.kind !== 'text' || host.blockedEdit()) return false;
  const spec = draft.spec;
  if (spec.text.trim() === '' || draftIsEmpty(draft)) {
    cancelDraft(host);
    return false;
  }
  const anchor = draft.anchor ?? { col: draft.col, row: draft.row };
  const ref = fontReferenceFor(host, spec.alphabetId);
  const record: LayerText = {
    font: ref, settings: layerSettingsOf(spec), col: anchor.col, row: anchor.row, nameFollowsWords: true,
    render: { dx: draft.col - anchor.col, dy: draft.row - anchor.row, stamp: { cols: draft.stamp.cols, rows: draft.stamp.rows, cells: Uint16Array.from(draft.stamp.cells) } },
  };
  const changing = textLayerExists(host, spec.layerId);
  const label = host.t(changing ? 'text.history.changed' : 'text.history.added');
  const aboveId = host.doc.activeLayerId;
  const edits: Edit[] = [changing ? updateTextLayer(spec.layerId!, record) : addTextLayer(record, aboveId ? { aboveId } : {})];
  const carried = ref.source === 'yours' ? stitchFontById(host, ref.id) : null;
  if (carried) edits.push(carryFont(structuredClone(carried) as unknown as { id: string } & Record<string, unknown>));
  // A user font file travels with the chart when its licence lets it and it is small enough; else only its stitches do.
  const file = ref.source === 'file' ? fontFileCarrier(host)(ref.id) : null;
  if (file) edits.push(carryFontFile(file));
  let done = false;
  try {
    done = host.perform(edits.length === 1 ? relabelEdit(edits[0]!, label) : compoundEdit('text.place', label, edits), label);
  } catch (error) {
    if (!host.explainRefusal(error)) throw error;
    return false;
  }
  if (!done) return false;
  letteringOf(host)?.prefs.used(spec.alphabetId);
  host.toolMemory.delete(STEPS_KEY);
  cancelDraft(host);
  host.store.set({ textSpec: { ...textSpecOf(host), layerId: null, text: '', effects: undefined } as unknown as Record<string, unknown> });
  return true;
}

/** "Change" on placed words: the layer's font and settings become the text spec, and its rendering the draft. */
export function editTextLayer(host: ToolHost, layerId: string): boolean {
  const layer = layerStackOf(host.doc.pattern)?.layers.find((l) => l.id === layerId);
  if (!layer || layer.kind !== 'text' || !host.canEdit()) return false;
  const text = layer.text;
  const ref = textFontRef(text.font);
  const spec: TextSpec = { ...textSpecOfLayer(text, ref?.id ?? stitchFonts.defaultId), layerId };
  const turn = turnFromAngle(angleOfTurn(spec));
  spec.quarterTurns = turn.quarterTurns;
  spec.angle = turn.angle;
  if (currentDraft(host)) cancelDraft(host);
  host.toolMemory.delete(STEPS_KEY);
  host.store.set({ textSpec: spec as unknown as Record<string, unknown> });
  host.setTool('text');
  const result: StampResult = {
    spec, col: text.col + text.render.dx, row: text.row + text.render.dy, anchor: { col: text.col, row: text.row },
    stamp: { cols: text.render.stamp.cols, rows: text.render.stamp.rows, cells: Uint16Array.from(text.render.stamp.cells) }, missing: [],
  };
  showDraft(host, result);
  return true;
}

/** Removes placed words as "Removed text"; answers whether the chart changed. */
export function removeTextLayer(host: ToolHost, layerId: string): boolean {
  if (host.blockedEdit()) return false;
  const label = host.t('text.history.removed');
  try {
    return host.perform(relabelEdit(deleteLayer(layerId), label), label);
  } catch (error) {
    if (!host.explainRefusal(error)) throw error;
    return false;
  }
}

/**
 * "Delete" on words being changed: asks "Delete this text?" with the words
 * (through the host's question), then removes the layer as "Removed text"
 * and closes the draft.
 */
export async function deleteChangingText(host: ToolHost): Promise<boolean> {
  const spec = textSpecOf(host);
  const layer = spec.layerId ? layerStackOf(host.doc.pattern)?.layers.find((l) => l.id === spec.layerId) : undefined;
  if (!layer || layer.kind !== 'text') return false;
  const words = typeof layer.text.settings.text === 'string' ? layer.text.settings.text : '';
  const ask = host.props.ask;
  const question = {
    title: host.t('layers.deleteText.title'), detail: host.t('layers.deleteText.words', { words }), yes: host.t('layers.deleteYes'), no: host.t('layers.deleteNo'), danger: true,
  };
  if (!ask || !(await ask(question))) return false;
  if (!removeTextLayer(host, layer.id)) return false;
  host.toolMemory.delete(STEPS_KEY);
  cancelDraft(host);
  host.store.set({ textSpec: { ...textSpecOf(host), layerId: null, text: '' } as unknown as Record<string, unknown> });
  return true;
}

/** Starts a text draft of the current spec at a square; the steps of an earlier draft are let go. */
export function startTextDraft(host: ToolHost, at: { col: number; row: number }): void {
  host.toolMemory.delete(STEPS_KEY);
  startDraft(host, textSpecOf(host), at);
}

// ---------------------------------------------------------------------------
// Text steps: while a text draft is open, each change of its settings is a
// step of its own that undo and redo go through before the chart's history.

const STEPS_KEY = 'text.steps';
export const MAX_TEXT_STEPS = 500;

interface TextStep { spec: TextSpec; at: { col: number; row: number } }
interface TextSteps { past: TextStep[]; future: TextStep[] }

function stepsOf(host: ToolHost): TextSteps {
  let steps = host.toolMemory.get(STEPS_KEY) as TextSteps | undefined;
  if (!steps) host.toolMemory.set(STEPS_KEY, (steps = { past: [], future: [] }));
  return steps;
}

/** Whether a patch changes a setting (the words and the layer being changed are not settings). */
function settingsChange(before: TextSpec, patch: Partial<TextSpec>): boolean {
  return Object.entries(patch).some(([k, v]) => k !== 'text' && k !== 'layerId' && JSON.stringify((before as unknown as Record<string, unknown>)[k]) !== JSON.stringify(v));
}

function draftAt(host: ToolHost): { col: number; row: number } | null {
  const draft = currentDraft(host);
  return draft?.spec.kind === 'text' ? { ...(draft.anchor ?? { col: draft.col, row: draft.row }) } : null;
}

function recordTextStep(host: ToolHost, before: TextSpec): void {
  const at = draftAt(host);
  if (!at) return;
  const steps = stepsOf(host);
  steps.past = [...steps.past, { spec: before, at }].slice(-MAX_TEXT_STEPS);
  steps.future = [];
}

/** The number of text steps undo and redo can go through. */
export function textStepCounts(host: ToolHost): { undo: number; redo: number } {
  const steps = host.toolMemory.get(STEPS_KEY) as TextSteps | undefined;
  return { undo: steps?.past.length ?? 0, redo: steps?.future.length ?? 0 };
}

/** Undo (or redo) one text step: the settings and the position come back, the words and the layer stay. */
export function stepText(host: ToolHost, direction: 'undo' | 'redo'): boolean {
  const at = draftAt(host);
  const steps = host.toolMemory.get(STEPS_KEY) as TextSteps | undefined;
  const from = direction === 'undo' ? steps?.past : steps?.future;
  if (!at || !steps || !from || from.length === 0) return false;
  const step = from.pop()!;
  const current = textSpecOf(host);
  (direction === 'undo' ? steps.future : steps.past).push({ spec: current, at });
  const spec: TextSpec = { ...step.spec, text: current.text, layerId: current.layerId };
  host.store.set({ textSpec: spec as unknown as Record<string, unknown> });
  startDraft(host, spec, step.at);
  return true;
}

/**
 * Changes the text spec by the sizing rules (a scale becomes whole multiples
 * of a stitch font's height; a new stitch font snaps the size) and letters
 * the open text draft again where it stands. Words over the limit are cut,
 * never inside a surrogate pair, and the user is told.
 */
export function updateTextSpec(host: ToolHost, patch: Partial<TextSpec>, options: { step?: boolean } = {}): TextSpec {
  const before = textSpecOf(host);
  // Only turning keeps the words' middle in place; any other change lets the pivot go.
  if (patch.quarterTurns === undefined && patch.angle === undefined) setTurnPivot(host, null);
  if (options.step !== false && settingsChange(before, patch)) recordTextStep(host, before);
  const next: TextSpec = { ...before, ...patch, kind: 'text' };
  if (patch.text !== undefined) {
    next.text = cutWords(patch.text);
    if (next.text !== patch.text) host.toast(host.t('text.words.limit', { max: MAX_WORDS_UNITS }));
  }
  const stitch = stitchFontById(host, next.alphabetId);
  const fontChanged = next.alphabetId !== before.alphabetId;
  if (stitch && patch.scale !== undefined && patch.sizeRows === undefined) next.sizeRows = sizeFromScale(patch.scale, stitch.height);
  else if (stitch && fontChanged) next.sizeRows = snapToStitchHeight(next.sizeRows, stitch.height);
  const clamped = clampTextSpec(next);
  host.store.set({ textSpec: clamped as unknown as Record<string, unknown>, ...(fontChanged ? { fontLoading: null } : {}) });
  const draft = currentDraft(host);
  if (draft?.spec.kind === 'text') startDraft(host, clamped, draft.anchor ?? { col: draft.col, row: draft.row });
  else if (!draft && host.store.get().tool === 'text' && clamped.text !== '') startDraft(host, clamped);
  return clamped;
}

/** The text layer whose words show on a square (the topmost layer with a stitch there), if it is one. */
export function textLayerIdAt(pattern: Pattern, col: number, row: number): string | null {
  const stack = layerStackOf(pattern);
  if (!stack || col < 0 || row < 0 || col >= stack.cols) return null;
  const at = stack.sourceIndexAt(row * stack.cols + col);
  const layer = at >= 0 ? stack.layers[at] : undefined;
  return layer?.kind === 'text' ? layer.id : null;
}
