// The draft request the wizard's state stands for.
import type { GarmentInput } from '../garment';
import { stateEntry, stateTemplate, typedInchesOf, type PatternMakerState } from './state';
import { parseTyped, typedInches } from './parse';
import type { EntryOption } from './entries';

const CLOSURE_KEYS = ['childSnapDiameter', 'childSnapSpacing', 'childClosureCount'] as const;

/** An option's value: a stored value of the right kind, else its initial value. */
export function optionValue(option: EntryOption, stored: Readonly<Record<string, unknown>>): unknown {
  const v = Object.hasOwn(stored, option.id) ? stored[option.id] : undefined;
  if (option.kind === 'toggle') return typeof v === 'boolean' ? v : option.initial;
  if (option.kind === 'choice') return typeof v === 'string' && option.choices.includes(v) ? v : option.initial;
  return typeof v === 'string' ? v.slice(0, option.max) : option.initial;
}

/** The gauge a swatch gives, per 4 in; null when the counts are not numbers. */
export function swatchGauge(state: PatternMakerState): { stitchesPer4in: number; rowsPer4in: number } | null {
  const stitches = parseTyped(state.swatch.stitches);
  const rows = parseTyped(state.swatch.rows);
  if (stitches === null || rows === null) return null;
  // The counts are over 4 in, or 10.16 cm: the same span.
  return { stitchesPer4in: stitches, rowsPer4in: rows };
}

export function buildRequest(state: PatternMakerState): GarmentInput {
  const entry = stateEntry(state);
  const template = stateTemplate(state);
  const measurements: Record<string, number> = { ...template.prefill(state.size) };
  for (const field of Object.keys(state.typed)) {
    if ((CLOSURE_KEYS as readonly string[]).includes(field) || field === 'backNeckBandHeight') continue;
    const value = field === 'age' ? Number(state.typed[field]) : typedInchesOf(state, field);
    measurements[field] = value ?? Number.NaN;
  }
  const request: GarmentInput = { size: state.size, fit: state.fit, stitch: state.stitch, measurements };
  if (entry.key === 'varsity') request.finishedPreview = 2;
  if (entry.key === 'dress') request.dressRevision = 2;
  if (state.separateRightSleeve) request.separateRightSleeve = true;
  for (const flag of ['sleeveBackFaces', 'separateCollarLining', 'smallPockets'] as const) if (state.options[flag] === true) request[flag] = true;
  if (state.options.backNeckBand === true) {
    request.backNeckBand = { height: Object.hasOwn(state.typed, 'backNeckBandHeight') ? (typedInches(state.typed.backNeckBandHeight!, state.unit) ?? Number.NaN) : Number.NaN };
  }
  const closure: Record<string, unknown> = {};
  if (Object.hasOwn(state.typed, 'childClosureCount') && state.typed.childClosureCount!.trim() !== '') closure.count = Number(state.typed.childClosureCount);
  if (Object.hasOwn(state.typed, 'childSnapDiameter') && state.typed.childSnapDiameter!.trim() !== '') closure.snapDiameter = typedInches(state.typed.childSnapDiameter!, state.unit) ?? Number.NaN;
  if (Object.hasOwn(state.typed, 'childSnapSpacing') && state.typed.childSnapSpacing!.trim() !== '') closure.minSpacing = typedInches(state.typed.childSnapSpacing!, state.unit) ?? Number.NaN;
  if (Object.keys(closure).length > 0) request.childClosure = closure;
  if (state.cup !== undefined) request.cup = state.cup;
  if (state.lengthAdjust !== 0) request.lengthAdjust = state.lengthAdjust;
  if (state.sleeveAdjust !== 0) request.sleeveAdjust = state.sleeveAdjust;
  if (state.gaugeMode === 'swatch') {
    const gauge = swatchGauge(state);
    request.gauge = gauge ?? { stitchesPer4in: Number.NaN, rowsPer4in: Number.NaN };
  }
  const bag = request as unknown as Record<string, unknown>;
  for (const option of entry.options) {
    const value = optionValue(option, state.options);
    if (option.kind === 'text' && value === '') continue;
    if (option.id === 'skirtLength' && value === 'styleDefault') continue;
    bag[option.id] = value;
  }
  return request;
}
