// Making the pattern: the whole garment drafted as worn, its charts sharing
// one palette and symbol set, opened as one garment tab.
import type { Pattern, PaletteEntry, TermsSystem, Units } from '../core';
import { draftGarmentAsWorn, isDraftError, type ColourChoice, type GarmentInput, type GarmentTemplate } from '../garment';
import { GARMENT_MAKER_EXTENSION, type GarmentRecord } from '../garment/garment-record';
import { pickSymbols } from '../render/symbols';
import { assignSymbols } from '../core';
import { uniquePieceKeys } from './piece-keys';

/** What a garment file holds at most. */
export const MAX_PIECES = 64;
export const PATTERN_MAKER_RECORD = 'quillora.patternMaker';
const PRINT_RECORD = 'quillora.print';

export type MakeAnswer =
  | { ok: true; tabId: string; pieceCount: number; chartNames: string[]; bustCharts: number }
  | { ok: false; reason: 'draft'; fields: string[]; message: string }
  | { ok: false; reason: 'refused'; made: number };

export interface MakeContext {
  terms: TermsSystem;
  units: Units;
  /** The garment's name for titles. */
  garmentName: string;
  /** The text for a failure that is not a draft error. */
  unexpected: string;
  /** The text for a garment with more pieces than a file holds. */
  tooManyPieces: string;
  createChart(request: { pattern: Pattern; baseName: string; numbered: false; garment: GarmentRecord }): Promise<string | null>;
  /** Records the settings tile after a garment is made. */
  recordTile(garmentId: string, size: string): void;
  now?: () => number;
  random?: () => number;
  newId(): string;
}

/** "pm-" + the time in base 36 + "-" + six random base-36 characters. */
export function newSetId(now: number, random: () => number): string {
  let tail = '';
  for (let i = 0; i < 6; i++) tail += Math.floor(random() * 36).toString(36);
  return `pm-${now.toString(36)}-${tail}`;
}

interface MadeChart {
  id: string;
  name: string;
  pattern: Pattern;
  bust: boolean;
}

function pieceNameOf(pattern: Pattern, fallback: string): string {
  const rec = pattern.extensions[PATTERN_MAKER_RECORD];
  const name = rec && typeof rec === 'object' ? (rec as Record<string, unknown>).pieceName : undefined;
  return typeof name === 'string' && name !== '' ? name : fallback;
}

/** One palette for every chart: entries merged by key, the first of a key kept, symbols given once. */
export function shareSymbols(charts: readonly Pattern[]): Map<number, string> {
  const merged = new Map<number, PaletteEntry>();
  for (const c of charts) for (const e of c.palette) if (!merged.has(e.key)) merged.set(e.key, e);
  const entries = [...merged.values()];
  const symbols = pickSymbols(entries.length).map((s) => ({ id: s.id, density: s.density }));
  const chosen = assignSymbols(entries.map((e, i) => ({ key: e.key, rgb: e.rgb, order: i })), symbols);
  const byKey = new Map<number, string>();
  for (const [key, choice] of chosen) if (choice.kind === 'symbol') byKey.set(key, choice.symbolId);
  for (const c of charts) for (const e of c.palette) e.symbolId = byKey.get(e.key) ?? '';
  return byKey;
}

function drawnAsWorn(pattern: Pattern): boolean {
  const rec = pattern.extensions[PATTERN_MAKER_RECORD];
  return !!rec && typeof rec === 'object' && (rec as Record<string, unknown>).chartOrientation === 'asWorn';
}

export async function makePattern(
  template: GarmentTemplate,
  request: GarmentInput,
  colours: Readonly<Record<string, ColourChoice>>,
  ctx: MakeContext,
): Promise<MakeAnswer> {
  let drafted;
  try {
    drafted = draftGarmentAsWorn(template, request, colours);
  } catch (e) {
    if (isDraftError(e)) return { ok: false, reason: 'draft', fields: [...e.fields], message: e.message };
    return { ok: false, reason: 'draft', fields: [], message: ctx.unexpected };
  }
  const charts: MadeChart[] = [];
  for (const { piece, pattern, bust } of drafted.patterns.pieces) {
    charts.push({ id: piece.id, name: pieceNameOf(pattern, piece.id), pattern, bust: false });
    if (bust) charts.push({ id: bust.piece.id, name: pieceNameOf(bust.pattern, bust.piece.id), pattern: bust.pattern, bust: true });
  }
  // A garment file holds at most 64 pieces: more is refused here like a draft error, never as a tab that cannot be saved.
  if (charts.length > MAX_PIECES) return { ok: false, reason: 'draft', fields: [], message: ctx.tooManyPieces };

  shareSymbols(charts.map((c) => c.pattern));
  const setId = newSetId((ctx.now ?? Date.now)(), ctx.random ?? Math.random);
  for (const c of charts) {
    const p = c.pattern;
    p.instructions.terms = ctx.terms;
    p.units = ctx.units;
    if (!drawnAsWorn(p)) Object.assign(p.instructions, { workDirection: 'rows', rowNumbering: 'bottomUp' });
    const rec = p.extensions[PATTERN_MAKER_RECORD];
    if (rec && typeof rec === 'object') (rec as Record<string, unknown>).setId = setId;
    else p.extensions[PATTERN_MAKER_RECORD] = { setId };
    if (!Object.hasOwn(p.extensions, PRINT_RECORD)) p.extensions[PRINT_RECORD] = { version: 1, fillChartPages: true, mode: 'blocks' };
    p.meta.title = [ctx.garmentName, request.size, c.name].join(' · ');
  }
  const keys = uniquePieceKeys(charts.map((c) => c.id));
  const backAt = charts.findIndex((c) => c.id === 'back');
  const active = backAt >= 0 ? backAt : 0;
  const garment: GarmentRecord = {
    id: ctx.newId(),
    activePiece: keys[active]!,
    pieces: charts.map((c, i) => ({ key: keys[i]!, name: c.name, pattern: c.pattern })),
    extensions: { [GARMENT_MAKER_EXTENSION]: { garmentId: template.id, size: request.size, setId } },
  };
  const baseName = [ctx.garmentName, request.size].join(' · ');
  const tabId = await ctx.createChart({ pattern: charts[active]!.pattern, baseName, numbered: false, garment });
  if (!tabId) return { ok: false, reason: 'refused', made: 0 };
  ctx.recordTile(template.id, request.size);
  const bustCharts = charts.filter((c) => c.bust).length;
  return { ok: true, tabId, pieceCount: charts.length - bustCharts, chartNames: charts.map((c) => c.name), bustCharts };
}
