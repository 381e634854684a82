// The wizard's state and the changes the steps make to it. Every change
// answers a new state; the wizard keeps one while the app runs.
import type { ColourChoice, GarmentTemplate } from '../garment';
import { availableTemplate, cardDef, defaultEngine, engineFor, CARDS } from './cards';
import { wizardEntry, type Audience, type CardId, type WizardEntry } from './entries';
import { convertedText, roundTo, typedInches, type LengthUnit } from './parse';

export type StepId = 'garment' | 'measure' | 'colors' | 'review';
export const STEPS: readonly StepId[] = ['garment', 'measure', 'colors', 'review'];

export interface ExactValue {
  unit: LengthUnit;
  text: string;
  inches: number;
}

export interface PatternMakerState {
  step: StepId;
  cardId: CardId | null;
  engineId: string;
  size: string;
  unit: LengthUnit;
  typed: Record<string, string>;
  exact: Record<string, ExactValue>;
  fit: string;
  stitch: string;
  gaugeMode: 'house' | 'swatch';
  swatch: { stitches: string; rows: string };
  swatchEdited: boolean;
  lengthAdjust: number;
  sleeveAdjust: number;
  options: Record<string, unknown>;
  separateRightSleeve: boolean;
  colors: Record<string, ColourChoice>;
  view: 'front' | 'back';
  part: string;
  stripe: number;
  kept: string[];
  selected: number | null;
  flagged: string[];
  cup?: string;
}

/** An own-keys table: typed field names never reach the prototype. */
export const ownTable = <T>(): Record<string, T> => Object.create(null) as Record<string, T>;
const copyTable = <T>(t: Readonly<Record<string, T>>): Record<string, T> => Object.assign(ownTable<T>(), t);

function defaultFit(template: GarmentTemplate, _size: string): string {
  return template.fits.find((f) => f.id === 'classic' && f.available)?.id ?? template.fits.find((f) => f.available)?.id ?? 'classic';
}

export function createState(
  engineId: string,
  options: { metric?: boolean; colors?: Record<string, ColourChoice> } = {},
): PatternMakerState {
  const template = availableTemplate(engineId);
  const entry = wizardEntry(engineId);
  if (!template || !entry) throw new Error(`No wizard entry for ${engineId}`);
  const size = template.sizes.includes('M') ? 'M' : template.sizes[0]!;
  return {
    step: 'garment',
    cardId: entry.cardId,
    engineId,
    size,
    unit: options.metric ? 'cm' : 'in',
    typed: ownTable(),
    exact: ownTable(),
    fit: defaultFit(template, size),
    stitch: template.stitches.find((s) => s.available)?.id ?? 'sc',
    gaugeMode: 'house',
    swatch: { stitches: '', rows: '' },
    swatchEdited: false,
    lengthAdjust: 0,
    sleeveAdjust: 0,
    options: ownTable(),
    separateRightSleeve: false,
    colors: copyTable(options.colors ?? {}),
    view: 'front',
    part: 'body',
    stripe: 0,
    kept: [],
    selected: null,
    flagged: [],
    ...(entry.cups ? { cup: 'B' } : {}),
  };
}

export function stateEntry(state: PatternMakerState): WizardEntry {
  return wizardEntry(state.engineId)!;
}

export function stateTemplate(state: PatternMakerState): GarmentTemplate {
  return availableTemplate(state.engineId)!;
}

/** The state the wizard opens with: the kept one back at the garment step, else a fresh one for the first card. */
export function reopenState(kept: PatternMakerState | null, fresh: () => PatternMakerState): PatternMakerState {
  if (kept && availableTemplate(kept.engineId) && wizardEntry(kept.engineId)) return { ...kept, step: 'garment', flagged: [] };
  return fresh();
}

/** The first card's default engine. */
export function firstEngine(): string | null {
  for (const card of CARDS) {
    const e = defaultEngine(card.id);
    if (e) return e.engineId;
  }
  return null;
}

const hasTyping = (s: PatternMakerState) => Object.keys(s.typed).length > 0 || s.lengthAdjust !== 0 || s.sleeveAdjust !== 0;

/** What a change leaves: the new state, and the previous one when Undo should be offered. */
export interface Change {
  state: PatternMakerState;
  undo: PatternMakerState | null;
}

function resetTyped(s: PatternMakerState): PatternMakerState {
  return { ...s, typed: ownTable(), exact: ownTable(), kept: [], selected: null, flagged: [], lengthAdjust: 0, sleeveAdjust: 0 };
}

export function setSize(state: PatternMakerState, size: string): Change {
  const template = stateTemplate(state);
  if (size === state.size || !template.sizes.includes(size)) return { state, undo: null };
  const keepFit = template.fits.some((f) => f.id === state.fit && f.available);
  const next = { ...resetTyped(state), size, fit: keepFit ? state.fit : defaultFit(template, size) };
  return { state: next, undo: hasTyping(state) ? state : null };
}

/** Switches engine (a card, audience or style change); colours survive. */
function switchEngine(state: PatternMakerState, entry: WizardEntry, keepTyped: boolean): Change {
  const fresh = createState(entry.engineId, { metric: state.unit === 'cm', colors: state.colors });
  const template = stateTemplate(fresh);
  const size = template.sizes.includes(state.size) ? state.size : fresh.size;
  let next: PatternMakerState = { ...fresh, step: state.step, size, fit: defaultFit(template, size), options: copyTable(state.options) };
  if (template.fits.some((f) => f.id === state.fit && f.available)) next.fit = state.fit;
  if (keepTyped) next = { ...next, typed: copyTable(state.typed), exact: copyTable(state.exact), kept: [...state.kept], lengthAdjust: state.lengthAdjust, sleeveAdjust: state.sleeveAdjust };
  return { state: next, undo: !keepTyped && hasTyping(state) ? state : null };
}

export function chooseCard(state: PatternMakerState, cardId: CardId): Change {
  if (state.cardId === cardId) return { state, undo: null };
  const entry = defaultEngine(cardId);
  if (!entry) return { state, undo: null };
  return { state: { ...switchEngine(state, entry, false).state, cardId }, undo: null };
}

export function setAudience(state: PatternMakerState, audience: Audience): Change {
  const current = stateEntry(state);
  const entry = engineFor(current.cardId, audience, current.style);
  if (!entry || entry.engineId === state.engineId) return { state, undo: null };
  return switchEngine(state, entry, false);
}

export function setStyle(state: PatternMakerState, style: string): Change {
  const current = stateEntry(state);
  const entry = engineFor(current.cardId, current.audience, style);
  if (!entry || entry.engineId === state.engineId) return { state, undo: null };
  const sameFields = entry.numbers.map((n) => n.field).join(',') === current.numbers.map((n) => n.field).join(',');
  const sizeStays = availableTemplate(entry.engineId)!.sizes.includes(state.size);
  return switchEngine(state, entry, sameFields && sizeStays);
}

export function setTyped(state: PatternMakerState, field: string, text: string): PatternMakerState {
  const typed = copyTable(state.typed);
  typed[field] = text;
  return { ...state, typed, flagged: state.flagged.filter((f) => f !== field) };
}

/** Switching units converts every typed value but age, remembering the exact inches behind each. */
export function setUnit(state: PatternMakerState, unit: LengthUnit): PatternMakerState {
  if (unit === state.unit) return state;
  const typed = copyTable(state.typed);
  const exact = copyTable(state.exact);
  for (const field of Object.keys(state.typed)) {
    if (field === 'age') continue;
    const inches = typedInchesOf(state, field);
    if (inches === null) continue;
    const converted = convertedText(inches, unit);
    typed[field] = converted;
    exact[field] = { unit, text: converted, inches };
  }
  return { ...state, unit, typed, exact };
}

/** A typed value in inches: the exact inches while the text is the converted one, else the text read in the unit. */
export function typedInchesOf(state: PatternMakerState, field: string): number | null {
  if (!Object.hasOwn(state.typed, field)) return null;
  const text = state.typed[field]!;
  const exact = Object.hasOwn(state.exact, field) ? state.exact[field] : undefined;
  if (exact && exact.text === text && exact.unit === state.unit) return exact.inches;
  return typedInches(text, state.unit);
}

export const ADJUST_STEP = 0.5;
export const ADJUST_LIMIT = 6;

/** A length adjustment moved by one step, to 0.01 and within ±6 in. */
export function adjust(state: PatternMakerState, kind: 'body' | 'sleeve', direction: 1 | -1): PatternMakerState {
  const key = kind === 'body' ? 'lengthAdjust' : 'sleeveAdjust';
  const value = Math.max(-ADJUST_LIMIT, Math.min(ADJUST_LIMIT, roundTo(state[key] + direction * ADJUST_STEP, 2)));
  return { ...state, [key]: value };
}

export function setOption(state: PatternMakerState, id: string, value: unknown): PatternMakerState {
  const options = copyTable(state.options);
  options[id] = value;
  return { ...state, options };
}

export function setColour(state: PatternMakerState, section: string, colour: ColourChoice | null): PatternMakerState {
  const colors = copyTable(state.colors);
  if (colour) colors[section] = colour;
  else delete colors[section];
  return { ...state, colors };
}

/** A warning's identity: code, fields and the current values of those fields. */
export function warningKey(state: PatternMakerState, w: { code: string; fields: readonly string[] }): string {
  const values = w.fields.map((f) => (f === 'gauge' ? `${state.swatch.stitches}x${state.swatch.rows}` : Object.hasOwn(state.typed, f) ? state.typed[f]! : ''));
  return [w.code, w.fields.join(','), ...values].join('|');
}

export function keepWarning(state: PatternMakerState, w: { code: string; fields: readonly string[] }): PatternMakerState {
  const key = warningKey(state, w);
  return state.kept.includes(key) ? state : { ...state, kept: [...state.kept, key] };
}

export const isKept = (state: PatternMakerState, w: { code: string; fields: readonly string[] }) => state.kept.includes(warningKey(state, w));

export function goTo(state: PatternMakerState, step: StepId): PatternMakerState {
  return { ...state, step };
}

export { cardDef };
