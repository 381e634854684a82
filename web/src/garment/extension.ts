/** The pattern-maker record stored in each piece's chart, and its bounded reading back. */
import { readDirection } from './direction';
import type { GarmentDraft, GarmentInput, GarmentPiece } from './model';

import { PATTERN_MAKER_KEY } from '../instructions';

export { PATTERN_MAKER_KEY };

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const whole = (v: unknown, lo: number, hi: number): v is number => Number.isInteger(v) && (v as number) >= lo && (v as number) <= hi;

/** Match points that are records (letter and name zones). */
export const zonesOf = (piece: GarmentPiece): Record<string, unknown>[] =>
  Object.values(piece.matchPoints).filter((v): v is Record<string, unknown> => isRecord(v));

export interface RecordOptions {
  asWorn: boolean;
  exportMetadata: boolean;
  pieceName: string;
  keyOfSection: Record<string, number>;
  input: GarmentInput;
}

/** The record for one piece chart. */
export function patternMakerRecord(draft: GarmentDraft, piece: GarmentPiece, o: RecordOptions): Record<string, unknown> {
  const input: Record<string, unknown> = structuredClone(o.input) as unknown as Record<string, unknown>;
  if (!o.asWorn) delete input.chartOrientation;
  else input.chartOrientation = 'asWorn';
  const rec: Record<string, unknown> = { version: 1 };
  if (o.asWorn) {
    rec.chartOrientation = 'asWorn';
    rec.constructionDirection = structuredClone(piece.constructionDirection);
  }
  if (piece.chartZones) rec.chartZones = structuredClone(piece.chartZones);
  Object.assign(rec, { garmentId: draft.garmentId, size: draft.size, pieceId: piece.id, qty: piece.qty });
  if (o.exportMetadata && piece.materialExtras) rec.materialExtras = structuredClone(piece.materialExtras);
  if (piece.sleeveSide) rec.sleeveSide = piece.sleeveSide;
  if (piece.sleeveFaces) rec.sleeveFaces = structuredClone(piece.sleeveFaces);
  rec.worked = piece.worked;
  if (o.exportMetadata) rec.backLoopOnly = piece.backLoopOnly;
  for (const k of ['ribJoinAdvances', 'instructionConstruction', 'roundOpening', 'roundEyelets', 'ribAttachment', 'frontNeckAttachment', 'bustShaping', 'cardiganBand']) {
    if (piece[k] !== undefined) rec[k] = structuredClone(piece[k]);
  }
  rec.sectionByColumn = [...piece.sectionByColumn];
  rec.keyOfSection = { ...o.keyOfSection };
  rec.notches = structuredClone(piece.notches);
  rec.zones = structuredClone(zonesOf(piece));
  rec.pieceName = o.pieceName;
  if (piece.backLoopFromRow !== undefined) rec.backLoopFromRow = piece.backLoopFromRow;
  rec.dividers = piece.dividers.map((d) => ({ ...d }));
  rec.landmarks = piece.landmarks.map((l) => ({ ...l }));
  if (piece.slitRows) rec.slitRows = [...piece.slitRows];
  rec.input = input;
  return rec;
}

/**
 * A stored record read back: null unless it is a version 1 record; fields
 * outside their bounds are dropped rather than trusted.
 */
export function readPatternMakerRecord(value: unknown): Record<string, unknown> | null {
  if (!isRecord(value) || value.version !== 1) return null;
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(value)) if (k !== '__proto__') out[k] = v;
  if (out.chartOrientation !== undefined) {
    const dir = readDirection(out.constructionDirection);
    if (out.chartOrientation !== 'asWorn' || !dir) {
      delete out.chartOrientation;
      delete out.constructionDirection;
    } else out.constructionDirection = dir;
  } else delete out.constructionDirection;
  if (Array.isArray(out.ribJoinAdvances) && !out.ribJoinAdvances.every((a) => whole(a, 1, 3))) delete out.ribJoinAdvances;
  const ic = out.instructionConstruction;
  if (ic !== undefined && (!isRecord(ic) || (ic.foundationStitches !== undefined && !whole(ic.foundationStitches, 1, 1002)))) delete out.instructionConstruction;
  const rib = out.ribAttachment;
  if (rib !== undefined && (!isRecord(rib) || !Array.isArray(rib.advances) || rib.advances.length > 500 || !rib.advances.every((a) => whole(a, 0, 20)))) delete out.ribAttachment;
  const fn = out.frontNeckAttachment;
  if (fn !== undefined) {
    const ok = isRecord(fn) && Number.isInteger(fn.edgeStitches) && Array.isArray(fn.advances) && fn.advances.length <= 1000 && fn.advances.every((a) => whole(a, -1, fn.edgeStitches as number));
    if (!ok) delete out.frontNeckAttachment;
  }
  const cb = out.cardiganBand;
  if (cb !== undefined) {
    const six = (v: unknown) => Array.isArray(v) && v.length === 6 && v.every((n) => whole(n, 1, Number.MAX_SAFE_INTEGER));
    if (!isRecord(cb) || !six(cb.pickupSections) || !six(cb.counts)) delete out.cardiganBand;
  }
  return out;
}
