/**
 * The chart's finished-look settings (`quillora.finishedLook`): read
 * defensively, written whole in one undoable step, and turned into what the
 * renderer draws (edge, drape, stitch and turn).
 */
import type { Pattern, Rgb } from '../core';
import { relativeLuminance } from '../core/color';
import type { FinishedEdge } from '../render/finished/piece-geometry';

export const FINISHED_LOOK_KEY = 'quillora.finishedLook';

export type EdgeKind = 'plain' | 'border' | 'fringe' | 'hoop';
export const EDGE_KINDS: readonly EdgeKind[] = ['plain', 'border', 'fringe', 'hoop'];

export interface FinishedLookRecord {
  version: 1;
  edge: EdgeKind;
  borderKey: number | null;
  rounds: 1 | 2 | 3;
  fringeKey: number | null;
  fringeLength: 'short' | 'long';
  fabric: boolean;
}

export const DEFAULT_FINISHED_LOOK: Readonly<FinishedLookRecord> = Object.freeze({
  version: 1, edge: 'plain', borderKey: null, rounds: 2, fringeKey: null, fringeLength: 'short', fabric: true,
});

const PLAIN_ONLY = new Set(['diamondPainting', 'beadLoom', 'beadPeyote', 'beadBrick', 'weaving']);

/** The edges a craft allows. */
export function edgesFor(craft: string): readonly EdgeKind[] {
  if (craft === 'crossStitch') return ['plain', 'hoop'];
  if (PLAIN_ONLY.has(craft)) return ['plain'];
  return ['plain', 'border', 'fringe'];
}

const paletteKey = (v: unknown): number | null => (typeof v === 'number' && Number.isInteger(v) && v > 0 ? v : null);
const own = (r: object, k: string): unknown => (Object.hasOwn(r, k) ? (r as Record<string, unknown>)[k] : undefined);

/** The record as stored, each field checked on its own; anything out of range reads as its default. */
export function readFinishedLook(pattern: Pick<Pattern, 'extensions' | 'craft'>): FinishedLookRecord {
  const raw = Object.hasOwn(pattern.extensions, FINISHED_LOOK_KEY) ? pattern.extensions[FINISHED_LOOK_KEY] : undefined;
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return { ...DEFAULT_FINISHED_LOOK };
  const edge = own(raw, 'edge');
  const rounds = own(raw, 'rounds');
  const fabric = own(raw, 'fabric');
  return {
    version: 1,
    edge: typeof edge === 'string' && (edgesFor(pattern.craft) as readonly string[]).includes(edge) ? (edge as EdgeKind) : 'plain',
    borderKey: paletteKey(own(raw, 'borderKey')),
    rounds: rounds === 1 || rounds === 2 || rounds === 3 ? rounds : 2,
    fringeKey: paletteKey(own(raw, 'fringeKey')),
    fringeLength: own(raw, 'fringeLength') === 'long' ? 'long' : 'short',
    fabric: typeof fabric === 'boolean' ? fabric : true,
  };
}

export type FinishedLookPatch = Partial<Omit<FinishedLookRecord, 'version'>>;

/** The history label of a change: the fabric switch has its own. */
export const finishedLookLabel = (patch: FinishedLookPatch): 'fabric' | 'edges' => (Object.keys(patch).every((k) => k === 'fabric') ? 'fabric' : 'edges');

/** The darkest palette colour by relative luminance, or null for an empty palette. */
export function darkestKey(palette: Pattern['palette']): number | null {
  let best: number | null = null, lum = Infinity;
  for (const e of palette) {
    const l = relativeLuminance(e.rgb);
    if (l < lum) { lum = l; best = e.key; }
  }
  return best;
}

export interface FinishedDisplay {
  finishedEdge: FinishedEdge;
  finishedDrape: boolean;
  finishedStitch: string;
  finishedTurned: 'left' | 'right' | null;
}

/** What the renderer draws for this chart; with the redesign off always plain and flat. */
export function finishedDisplay(pattern: Pattern, redesign: boolean, lens: (rgb: Rgb) => Rgb = (c) => c): FinishedDisplay {
  const ins = pattern.instructions;
  const turnedCraft = pattern.craft === 'graphghan' || pattern.craft === 'tapestry';
  const finishedTurned: FinishedDisplay['finishedTurned'] = turnedCraft && ins.workDirection === 'sideToSide' && ins.stitchesTurned === true
    ? (ins.startCorner === 'bottomRight' || ins.startCorner === 'topRight' ? 'left' : 'right')
    : null;
  const base = { finishedStitch: ins.rowStitch ?? 'sc', finishedTurned };
  if (!redesign) return { ...base, finishedEdge: { kind: 'plain' }, finishedDrape: false };
  const rec = readFinishedLook(pattern);
  const colourOf = (key: number | null) => {
    const e = key === null ? undefined : pattern.palette.find((p) => p.key === key);
    return e ? lens(e.rgb) : null;
  };
  let edge: FinishedEdge = { kind: 'plain' };
  if (rec.edge === 'border') {
    const colour = colourOf(rec.borderKey) ?? colourOf(darkestKey(pattern.palette));
    if (colour) edge = { kind: 'border', rounds: rec.rounds, colour };
  } else if (rec.edge === 'fringe') {
    edge = { kind: 'fringe', length: rec.fringeLength, colour: colourOf(rec.fringeKey) };
  } else if (rec.edge === 'hoop') {
    edge = { kind: 'hoop' };
  }
  return { ...base, finishedEdge: edge, finishedDrape: rec.fabric };
}
