/**
 * When a chart's rows are written as a garment pattern, and what the garment
 * wording reads from the pattern maker's record.
 */
import { invalidOption } from './errors';
import type { BustInfo } from './garment-bust';
import type { HatRows } from './garment-hat';
import { readConstructionDirection } from './orientation';

/** What the garment wording knows of the piece; kept as `header.garment` of the plan. */
export interface GarmentInfo {
  worked: string;
  pieceName?: string;
  gauge?: { stitchesPer4in: number; rowsPer4in: number };
  notes: string[];
  landmarks: { id: string; row: number }[];
  backLoopFromRow?: number;
  slitRows?: [number, number];
  /** Set for hat crowns, earflaps and edge rounds. */
  hat?: HatRows;
  /** Set for pieces worked by a construction of their own (ribs joined as they go, rounds, bands, ponchos). */
  construction?: Construction;
  /** The palette key of each column's section, for a chart striped by column. */
  stripes?: number[];
  /** Set for a front with bust short rows, and for its chart of passes. */
  bust?: BustInfo;
}

/** A construction whose rows follow their own recipe, checked against the planned rows. */
export type Construction =
  | { kind: 'joinedRib'; advances: number[] }
  | { kind: 'attachedRib'; advances: number[] }
  | { kind: 'rounds'; opening?: 'neckline' | 'armhole'; eyelets?: [number, number] }
  | { kind: 'cardiganBand'; sections: number[]; holeStarts: number[]; holeStitches: number }
  | { kind: 'frontNeck'; front: 'left' | 'right'; advances: number[] }
  | { kind: 'poncho'; type: PonchoType; foundationStitches: number; colorwork: boolean }
  | { kind: 'bustPasses' };

export type PonchoType = 'ponchoPanel' | 'ponchoCircle' | 'ponchoEdging' | 'ponchoBand';
export const isPonchoType = (v: unknown): v is PonchoType => v === 'ponchoPanel' || v === 'ponchoCircle' || v === 'ponchoEdging' || v === 'ponchoBand';

/** The poncho recipe of a record: a bare name, or a record with its name and foundation stitches. */
export function ponchoRecipeOf(record: Record<string, unknown> | null): { type: PonchoType; foundationStitches?: number } | null {
  const ic = record?.instructionConstruction;
  if (isPonchoType(ic)) {
    const f = record!.foundationStitches;
    return Number.isInteger(f) && (f as number) > 0 ? { type: ic, foundationStitches: f as number } : { type: ic };
  }
  if (typeof ic === 'object' && ic !== null && !Array.isArray(ic)) {
    const { kind, type, foundationStitches: f } = ic as Record<string, unknown>;
    const name = isPonchoType(kind) ? kind : isPonchoType(type) ? type : null;
    if (!name) return null;
    return Number.isInteger(f) && (f as number) > 0 ? { type: name, foundationStitches: f as number } : { type: name };
  }
  return null;
}

export interface GarmentChoice {
  mode?: 'standard' | 'garment';
  record: Record<string, unknown> | null;
  stitch: string;
  cellStitches: number;
  cellRows: number;
  rowOrder: string;
  rowNumbering: string;
  locale: string;
  notes?: string;
}

/** Pieces whose rows follow a construction of their own; the general row wording does not write them. */
const CONSTRUCTION_WORKED = new Set(['rounds', 'attachedRows', 'edging', 'inRound']);

function unwrittenConstruction(record: Record<string, unknown>): string | null {
  if (ponchoRecipeOf(record)) return null;
  const worked = record.worked;
  return typeof worked === 'string' && CONSTRUCTION_WORKED.has(worked) ? worked : null;
}

/** Pieces worked round and round (casings, openings, poncho circles and edgings) need not turn. */
function worksInRounds(record: Record<string, unknown> | null): boolean {
  if (record?.worked === 'round' || record?.worked === 'inRound') return true;
  const poncho = ponchoRecipeOf(record);
  return poncho !== null && (poncho.type === 'ponchoCircle' || poncho.type === 'ponchoEdging');
}

/** Whether the recorded construction numbers its rows from the top of the chart. */
export const constructionStartsAtTop = (record: Record<string, unknown> | null): boolean => {
  const dir = record ? readConstructionDirection(record.constructionDirection) : null;
  return dir !== null && dir.kind !== 'sidewaysBand' && dir.rowsFrom === 'top';
};

/** The first reason the garment wording cannot write this chart, or null. */
export function garmentRefusalReason(c: GarmentChoice): string | null {
  if (c.cellStitches !== 1 || c.cellRows !== 1) return 'it counts single stitches, one worked row to a chart row';
  const poncho = ponchoRecipeOf(c.record);
  const stitch = poncho && (poncho.type === 'ponchoPanel' || poncho.type === 'ponchoCircle') ? 'dc' : 'sc';
  if (c.stitch !== stitch) return 'it is written for single crochet';
  if (c.rowOrder !== 'alternating' && !(c.rowOrder === 'rightToLeft' && worksInRounds(c.record))) return 'it is written for flat work turned at the end of every row';
  if (c.rowNumbering === 'topDown' && !constructionStartsAtTop(c.record)) return 'it numbers rows from the bottom of the piece';
  if (!(c.locale === 'en' || c.locale.startsWith('en-'))) return 'it is written in English so far';
  return null;
}

/**
 * Whether the rows are written as a garment pattern. With `mode` "garment"
 * a chart the wording cannot write raises; without a mode the standard
 * wording quietly serves it.
 */
export function usesGarmentWording(c: GarmentChoice): boolean {
  if (c.mode === 'standard') return false;
  const forced = c.mode === 'garment';
  if (!forced && c.record === null) return false;
  // A chart the pattern maker marks as plain rows keeps the standard wording unless it is a bust-pass chart.
  if (!forced && c.record?.plainRows === true && (c.record.bustShaping === undefined || c.record.bustShaping === null)) return false;
  const construction = c.record ? unwrittenConstruction(c.record) : null;
  if (construction) {
    if (forced) throw invalidOption(`Garment wording cannot be used here: its "${construction}" construction is written with the standard wording.`);
    return false;
  }
  const reason = garmentRefusalReason(c);
  if (reason) {
    if (forced) throw invalidOption(`Garment wording cannot be used here: ${reason}.`);
    return false;
  }
  return true;
}

const MAX_NOTE_LINES = 200;
const MAX_LANDMARKS = 1000;

/** The garment facts of the record, read defensively: anything malformed is left out. */
export function garmentInfo(record: Record<string, unknown> | null, gauge: { stitchesPer4in?: number; rowsPer4in?: number } | undefined, notes: string | undefined): GarmentInfo {
  const r = record ?? {};
  const info: GarmentInfo = { worked: typeof r.worked === 'string' ? r.worked : 'bottomUp', notes: [], landmarks: [] };
  if (typeof r.pieceName === 'string' && r.pieceName.trim()) info.pieceName = r.pieceName.trim().slice(0, 60);
  const spi = gauge?.stitchesPer4in;
  const rpi = gauge?.rowsPer4in;
  if (typeof spi === 'number' && typeof rpi === 'number' && spi > 0 && rpi > 0 && Number.isFinite(spi) && Number.isFinite(rpi)) info.gauge = { stitchesPer4in: spi, rowsPer4in: rpi };
  if (typeof notes === 'string') {
    info.notes = notes
      .slice(0, 100_000)
      .split('\n')
      .map((l) => l.trim())
      .filter((l) => l !== '')
      .slice(0, MAX_NOTE_LINES);
  }
  if (Array.isArray(r.landmarks)) {
    for (const l of r.landmarks.slice(0, MAX_LANDMARKS)) {
      if (typeof l !== 'object' || l === null) continue;
      const { id, row } = l as { id?: unknown; row?: unknown };
      if (typeof id === 'string' && Number.isInteger(row)) info.landmarks.push({ id, row: row as number });
    }
  }
  if (Number.isInteger(r.backLoopFromRow) && (r.backLoopFromRow as number) >= 1) info.backLoopFromRow = r.backLoopFromRow as number;
  const stripes = stripesOf(r);
  if (stripes) info.stripes = stripes;
  const slit = r.slitRows;
  if (Array.isArray(slit) && slit.length === 2 && slit.every((v) => Number.isInteger(v))) info.slitRows = [slit[0] as number, slit[1] as number];
  return info;
}

const MAX_COLUMNS = 10_000;

/** Each column's palette key when every column's section has one and there are at least two. */
function stripesOf(r: Record<string, unknown>): number[] | undefined {
  const sections = r.sectionByColumn;
  const keys = r.keyOfSection;
  if (!Array.isArray(sections) || sections.length === 0 || sections.length > MAX_COLUMNS) return undefined;
  if (typeof keys !== 'object' || keys === null || Array.isArray(keys)) return undefined;
  const out: number[] = [];
  for (const s of sections) {
    if (typeof s !== 'string' || !Object.hasOwn(keys, s)) return undefined;
    const k = (keys as Record<string, unknown>)[s];
    if (!Number.isInteger(k) || (k as number) <= 0) return undefined;
    out.push(k as number);
  }
  return new Set(out).size >= 2 ? out : undefined;
}
