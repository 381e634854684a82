/**
 * The pieces of one made garment: the record each piece chart carries, the
 * key of the set it belongs to, the set's piece list re-drafted from its stored
 * request, and whether that request is still in range.
 */
import type { Pattern } from '../../core';
import { commonCheckIssue, cleanRequest, isRecord } from '../common-check';
import { PATTERN_MAKER_KEY, readPatternMakerRecord } from '../extension';
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { applyPieceOptions } from '../options';
import { pieceNameKey } from '../piece-names';
import { garmentTemplate } from '../registry';
import { US_GARMENT_WORDING } from '../wording';

export interface PieceRecord {
  garmentId: string;
  pieceId: string;
  size: string;
  setId: string | null;
  input: GarmentInput | null;
  /** Drawn as worn, with the direction it is worked. */
  asWorn: boolean;
  record: Record<string, unknown>;
}

export interface GarmentSetRef {
  /** The set id, else the garment id and size joined by "|". */
  key: string;
  garmentId: string;
  size: string;
  setId: string | null;
  input: GarmentInput | null;
  /** The garment file the set lives in, when it is one. */
  tabId?: string;
}

/**
 * A chart's piece record: a version 1 record with text garment and piece ids.
 * A record that says the chart is drawn as worn but whose direction does not
 * read back is no piece record: its stitches could not be laid the right way.
 */
export function pieceRecordOf(chart: Pick<Pattern, 'extensions'>): PieceRecord | null {
  const raw = Object.hasOwn(chart.extensions, PATTERN_MAKER_KEY) ? chart.extensions[PATTERN_MAKER_KEY] : undefined;
  const rec = readPatternMakerRecord(raw);
  if (!rec || typeof rec.garmentId !== 'string' || typeof rec.pieceId !== 'string' || rec.garmentId === '' || rec.pieceId === '') return null;
  const claimsAsWorn = isRecord(raw) && raw.chartOrientation !== undefined;
  const asWorn = rec.chartOrientation === 'asWorn';
  if (claimsAsWorn && !asWorn) return null;
  return {
    garmentId: rec.garmentId,
    pieceId: rec.pieceId,
    size: typeof rec.size === 'string' ? rec.size : '',
    setId: typeof rec.setId === 'string' && rec.setId !== '' ? rec.setId : null,
    input: isRecord(rec.input) ? (rec.input as unknown as GarmentInput) : null,
    asWorn,
    record: rec,
  };
}

export const setKeyOf = (r: Pick<PieceRecord, 'garmentId' | 'size' | 'setId'>): string => r.setId ?? `${r.garmentId}|${r.size}`;

export function setRefOf(r: PieceRecord, tabId?: string): GarmentSetRef {
  return { key: setKeyOf(r), garmentId: r.garmentId, size: r.size, setId: r.setId, input: r.input, ...(tabId !== undefined ? { tabId } : {}) };
}

/** Sets with an id hold the charts of that id; the others every chart of the same garment and size. */
export function belongsToSet(ref: Pick<GarmentSetRef, 'garmentId' | 'size' | 'setId'>, r: PieceRecord): boolean {
  if (ref.setId) return r.setId === ref.setId;
  return r.setId === null && r.garmentId === ref.garmentId && r.size === ref.size;
}

/** A chart whose cells fill its grid exactly; anything else cannot be drawn. */
export function cellsMatchGrid(chart: Pick<Pattern, 'grid' | 'cells'>): boolean {
  const { cols, rows } = chart.grid ?? { cols: 0, rows: 0 };
  return Number.isInteger(cols) && Number.isInteger(rows) && cols >= 1 && rows >= 1 && cols <= 2000 && rows <= 2000 && chart.cells instanceof Uint16Array && chart.cells.length === cols * rows;
}

export interface RedraftedSet {
  draft: GarmentDraft;
  request: GarmentInput;
  /** Drafted from the size alone: the stored request was missing or failed. */
  inferred: boolean;
}

function draftWith(garmentId: string, request: GarmentInput, wording: GarmentWording): GarmentDraft | null {
  const template = garmentTemplate(garmentId);
  if (!template?.draft || commonCheckIssue(request, wording)) return null;
  try {
    const clean = cleanRequest(request);
    const draft = template.draft(clean, wording);
    applyPieceOptions(draft, clean, wording);
    return draft;
  } catch {
    return null;
  }
}

/**
 * The set's garment drafted again: from its stored request, else from the
 * size alone. The right sleeve is split when the request asks for it or a
 * right sleeve chart exists.
 */
export function redraftSet(ref: Pick<GarmentSetRef, 'garmentId' | 'size' | 'input'>, hasRightSleeve = false, wording: GarmentWording = US_GARMENT_WORDING): RedraftedSet | null {
  const split = (r: GarmentInput): GarmentInput => (hasRightSleeve && !r.separateRightSleeve ? { ...r, separateRightSleeve: true } : r);
  if (ref.input && isRecord(ref.input)) {
    const request = split(ref.input);
    const draft = draftWith(ref.garmentId, request, wording);
    if (draft) return { draft, request, inferred: false };
  }
  const request = split({ size: ref.size });
  const draft = draftWith(ref.garmentId, request, wording);
  return draft ? { draft, request, inferred: true } : null;
}

export interface SetPiece {
  id: string;
  name: string;
  qty: number;
}

/** The set's pieces with their names and quantities; null for an unknown garment or settings out of range. */
export function setPieceList(ref: GarmentSetRef, hasRightSleeve = false, wording: GarmentWording = US_GARMENT_WORDING): { pieces: SetPiece[]; inferred: boolean } | null {
  if (settingsOutOfRange(ref)) return null;
  const set = redraftSet(ref, hasRightSleeve, wording);
  if (!set) return null;
  return { pieces: set.draft.pieces.map((p) => ({ id: p.id, name: wording.text(pieceNameKey(ref.garmentId, p)), qty: p.qty })), inferred: set.inferred };
}

/**
 * Whether the stored request no longer holds: none stored is never out of
 * range; a failed common check, a blocking error or a check that throws is.
 */
export function settingsOutOfRange(ref: Pick<GarmentSetRef, 'garmentId' | 'input'>, wording: GarmentWording = US_GARMENT_WORDING): boolean {
  if (!ref.input) return false;
  if (commonCheckIssue(ref.input, wording)) return true;
  const template = garmentTemplate(ref.garmentId);
  if (!template?.validate) return false;
  try {
    return template.validate(ref.input, wording).errors.length > 0;
  } catch {
    return true;
  }
}
