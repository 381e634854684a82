/** The second chart of a piece with bust short rows: one row per pass, bottom up. */
import type { Pattern } from '../core';
import { pieceToChart, type ChartOptions } from './chart';
import { PATTERN_MAKER_KEY } from './extension';
import type { GarmentColours, GarmentDraft, GarmentPiece, Run } from './model';
import { buildPiece } from './piece-builder';

interface PassRecord {
  interval: Run;
  direction: 'leftToRight' | 'rightToLeft';
}

const passesOf = (piece: GarmentPiece): PassRecord[] | null => {
  const shaping = piece.bustShaping as { detour?: PassRecord[] } | undefined;
  return Array.isArray(shaping?.detour) && shaping.detour.length > 0 ? shaping.detour : null;
};

/** The pass piece: the front's columns, each pass a row over its own interval. */
export function bustPassPiece(piece: GarmentPiece): GarmentPiece | null {
  const passes = passesOf(piece);
  if (!passes) return null;
  const rows = passes.map((p): Run[] => [[p.interval[0], p.interval[1]]]);
  const { piece: pass } = buildPiece({ id: `${piece.id}_bust`, section: piece.section, construction: 'shaped', worked: piece.worked, gauge: piece.gauge, rows });
  // Passes keep the front's columns, so the chart lines up with the row they are worked on.
  const counts = rows.map(([[a, b]]) => b! - a!);
  Object.assign(pass, {
    cols: piece.cols, profile: rows, intervals: rows, rowCounts: counts, totalStitches: counts.reduce((s, n) => s + n, 0), shaping: [],
    sectionByColumn: [...piece.sectionByColumn], baseStitches: counts[0]!, noteCodes: [],
  });
  return pass;
}

export function bustPassChart(draft: GarmentDraft, piece: GarmentPiece, colours: GarmentColours, options: ChartOptions): { piece: GarmentPiece; pattern: Pattern } | null {
  const pass = bustPassPiece(piece);
  if (!pass) return null;
  const pattern = pieceToChart({ ...draft, noteCodes: [] }, pass, colours, { ...options, asWorn: false });
  pattern.meta.notes = '';
  const first = passesOf(piece)![0]!.direction;
  Object.assign(pattern.instructions, { startCorner: first === 'leftToRight' ? 'bottomLeft' : 'bottomRight', leftHanded: false, workDirection: 'rows' });
  const record = pattern.extensions[PATTERN_MAKER_KEY] as Record<string, unknown>;
  record.plainRows = true;
  if (piece.bustShaping !== undefined) record.bustShaping = structuredClone(piece.bustShaping);
  return { piece: pass, pattern };
}
