/**
 * The check every template runs first. A request may come from a file, so
 * nothing in it is trusted: the first failure is the whole answer.
 */
import { hasGlyphs } from './hoodie/glyphs';
import { makeIssue } from './issues';
import type { GarmentInput, GarmentIssue, GarmentWording, ValidationAnswer } from './model';
import { US_GARMENT_WORDING } from './wording';

export const MAX_RECORD_KEYS = 64;
export const MAX_MEASUREMENT = 120;
/** The one measurement whose 0 means \"none\". */
const NO_FRINGE_FIELD = 'fringe';
export const MAX_ADJUST = 6;
export const MAX_STRIPES = 32;
export const MAX_LETTERS = 32;

export const TEXT_FIELDS = ['size', 'fit', 'stitch', 'cup', 'stripes', 'crown', 'brim', 'skirtStyle', 'skirtLength', 'chartOrientation'] as const;
export const YES_NO_FIELDS = [
  'exportMetadata', 'separateRightSleeve', 'sleeveBackFaces', 'separateCollarLining', 'pockets', 'plainRibs', 'smallPockets', 'neckCord', 'hood', 'hoodUp',
  'neckBand', 'drawstring',
] as const;
const LETTER_FIELDS = ['letterChest', 'letterHood', 'letterHoodBack', 'letterSleeve'] as const;
const POCKET_LENGTHS = ['openingLength', 'bottom', 'centreFromFrontEdge', 'weltWidth', 'pouchWidth', 'pouchHeight'] as const;

export const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const present = (o: Record<string, unknown>, k: string): boolean => Object.hasOwn(o, k) && o[k] !== undefined;
const inOpen100 = (v: unknown) => finite(v) && v > 0 && v <= 100;

/** Counts own keys, stopping early: a record of a million keys costs no more than 65. */
function moreKeysThan(o: Record<string, unknown>, n: number): boolean {
  let count = 0;
  for (const key in o) {
    if (!Object.hasOwn(o, key)) continue;
    if (++count > n) return true;
  }
  return false;
}

/** The first failure of the common check, or null when the request passes. */
export function commonCheckIssue(input: unknown, wording: GarmentWording = US_GARMENT_WORDING): GarmentIssue | null {
  const fail = (code: string, fields: string[], params: Record<string, string | number> = {}, textCode?: string) =>
    makeIssue('error', { code, fields, params, ...(textCode ? { textCode } : {}) }, wording);
  if (!isRecord(input)) return fail('inputOutOfRange', ['size']);
  const o = input;
  for (const k of ['lengthAdjust', 'sleeveAdjust']) {
    if (present(o, k) && (!finite(o[k]) || Math.abs(o[k] as number) > MAX_ADJUST)) return fail('adjustOutOfRange', [k], { min: -MAX_ADJUST, max: MAX_ADJUST });
  }
  for (const k of ['measurements', 'gauge']) {
    if (present(o, k) && (!isRecord(o[k]) || moreKeysThan(o[k] as Record<string, unknown>, MAX_RECORD_KEYS))) return fail('inputOutOfRange', [k]);
  }
  if (present(o, 'measurements')) {
    const m = o.measurements as Record<string, unknown>;
    for (const field of Object.keys(m)) {
      const v = m[field];
      if (!finite(v)) return fail('notANumber', [field]);
      // A fringe of 0 is the scarves' own "no fringe" choice, offered at every size.
      if (v < 0 || (v === 0 && field !== NO_FRINGE_FIELD)) return fail('notPositive', [field]);
      if (v > MAX_MEASUREMENT) return fail('absurd', [field], { value: v, max: MAX_MEASUREMENT });
    }
  }
  if (present(o, 'stripeOrder') && (!Array.isArray(o.stripeOrder) || o.stripeOrder.length > MAX_STRIPES)) return fail('stripeOrderInvalid', ['stripes']);
  for (const k of LETTER_FIELDS) {
    // A character without a glyph is refused here rather than dropped from the patches.
    if (present(o, k) && (typeof o[k] !== 'string' || (o[k] as string).length > MAX_LETTERS || !hasGlyphs(o[k] as string))) return fail('hoodieLetters', [k]);
  }
  for (const k of TEXT_FIELDS) if (present(o, k) && typeof o[k] !== 'string') return fail('inputOutOfRange', [k]);
  for (const k of ['finishedPreview', 'dressRevision']) if (present(o, k) && o[k] !== 2) return fail('inputOutOfRange', [k]);
  for (const k of YES_NO_FIELDS) if (present(o, k) && typeof o[k] !== 'boolean') return fail('inputOutOfRange', [k]);
  if (present(o, 'backNeckBand')) {
    const b = o.backNeckBand;
    if (!isRecord(b) || !finite(b.height) || !(b.height > 0)) return fail('backNeckBandInvalid', ['backNeckBand']);
    if (b.height > 100) return fail('backNeckBandInvalid', ['backNeckBand'], {}, 'backNeckBandLimits');
  }
  if (present(o, 'childPocket')) {
    const p = o.childPocket;
    const bad = !isRecord(p) || POCKET_LENGTHS.some((k) => !inOpen100(p[k])) || !finite(p.angleDegrees) || Math.abs(p.angleDegrees) >= 90;
    if (bad) return fail('kidsPocketInvalid', ['childPocket']);
  }
  if (present(o, 'childClosure') && !closureWellFormed(o.childClosure)) return fail('kidsClosureInvalid', ['childClosure']);
  return null;
}

function closureWellFormed(c: unknown): boolean {
  if (!isRecord(c)) return false;
  if (present(c, 'count') && !(Number.isInteger(c.count) && (c.count as number) >= 2 && (c.count as number) <= 1000)) return false;
  for (const k of ['topInset', 'bottomInset', 'snapDiameter', 'minSpacing']) if (present(c, k) && !inOpen100(c[k])) return false;
  if (present(c, 'clearance') && !(finite(c.clearance) && c.clearance >= 0 && c.clearance <= 100)) return false;
  if (present(c, 'positionsFromBottom')) {
    const p = c.positionsFromBottom;
    if (!Array.isArray(p) || p.length < 2 || p.length > 1000 || !p.every(inOpen100)) return false;
  }
  return true;
}

/** The common check as an answer: one error, or none. */
export function commonCheck(input: unknown, wording?: GarmentWording): ValidationAnswer {
  const issue = commonCheckIssue(input, wording);
  return { errors: issue ? [issue] : [], warnings: [] };
}

const copyNumbers = (o: unknown, keys: readonly string[]): Record<string, unknown> | undefined => {
  if (!isRecord(o)) return undefined;
  const out: Record<string, unknown> = {};
  for (const k of keys) if (Object.hasOwn(o, k) && typeof o[k] !== 'object') out[k] = o[k];
  return out;
};

/**
 * A copy of a request that passed the common check, holding only the fields
 * a request has: unknown fields (of any size or depth) are left behind, so the
 * copy stored with each chart stays small and flat.
 */
export function cleanRequest(input: GarmentInput): GarmentInput {
  const o = input as unknown as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  const scalar = ['lengthAdjust', 'sleeveAdjust', 'finishedPreview', 'dressRevision', ...TEXT_FIELDS, ...LETTER_FIELDS, ...YES_NO_FIELDS];
  for (const k of scalar) if (present(o, k)) out[k] = o[k];
  if (present(o, 'gauge')) out.gauge = copyNumbers(o.gauge, ['stitchesPer4in', 'rowsPer4in']);
  if (present(o, 'measurements')) out.measurements = copyNumbers(o.measurements, Object.keys(o.measurements as object));
  if (present(o, 'stripeOrder')) out.stripeOrder = (o.stripeOrder as unknown[]).map((e) => (typeof e === 'string' ? e : typeof e));
  if (present(o, 'backNeckBand')) out.backNeckBand = copyNumbers(o.backNeckBand, ['height']);
  if (present(o, 'childPocket')) out.childPocket = copyNumbers(o.childPocket, [...POCKET_LENGTHS, 'angleDegrees']);
  if (present(o, 'childClosure')) {
    const c = copyNumbers(o.childClosure, ['count', 'topInset', 'bottomInset', 'snapDiameter', 'minSpacing', 'clearance'])!;
    const positions = (o.childClosure as Record<string, unknown>).positionsFromBottom;
    if (Array.isArray(positions)) c.positionsFromBottom = [...positions];
    out.childClosure = c;
  }
  return out as unknown as GarmentInput;
}
