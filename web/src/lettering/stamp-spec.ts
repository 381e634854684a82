/** What a stamp is made from (its `StampSpec`) and where it lands (the raster context), with the draft result and its warnings. */
import type { Stamp } from '../core';
import type { EdgesSetting } from '../fonts/letteringEdges';
import type { LetteringAlign } from '../fonts/renderLettering';
import type { OutlineFace } from '../fonts/outlineFont';
import type { MotifRecord } from '../motifs';
import type { ObjectEffects } from './effects';
import type { BorderFit } from './border';
import type { PaletteColour } from './motif';
import type { StitchFont } from './stitch-font';

export interface TextSpec {
  kind: 'text';
  alphabetId: string;
  text: string;
  align: LetteringAlign;
  letterSpacing: number;
  lineSpacing: number;
  scale: number;
  sizeRows: number;
  bold: boolean;
  italic: boolean;
  edges: EdgesSetting;
  quarterTurns: number;
  angle: number;
  accentKey: number | null;
  outlineKey: number | null;
  boxKey: number | null;
  boxPadding: number;
  layerId: string | null;
  key: number;
  effects?: ObjectEffects;
}

export interface BorderSpec {
  kind: 'border';
  borderId: string;
  key: number;
  accentKey: number | null;
  margin: number;
  fit: BorderFit;
  target: 'chart' | 'selection';
}

export interface MotifSpec {
  kind: 'motif';
  itemId: string;
}

export type StampSpec = TextSpec | BorderSpec | MotifSpec;

export const DEFAULT_TEXT_SPEC: Readonly<TextSpec> = Object.freeze({
  kind: 'text', alphabetId: '', text: '', align: 'left', letterSpacing: 0, lineSpacing: 0, scale: 1, sizeRows: 7, bold: false, italic: false,
  edges: 'auto', quarterTurns: 0, angle: 0, accentKey: null, outlineKey: null, boxKey: null, boxPadding: 1, layerId: null, key: 0,
});

export const textSpecLimits = Object.freeze({
  letterSpacing: [-2, 8], lineSpacing: [-2, 8], sizeRows: [3, 200], boxPadding: [0, 20],
} as const);

export function defaultBorderSpec(borderId: string): BorderSpec {
  return { kind: 'border', borderId, key: 0, accentKey: null, margin: 1, fit: 'pad', target: 'chart' };
}

export const borderSpecLimits = Object.freeze({ margin: [0, 20] } as const);

const clampTo = (v: number, [lo, hi]: readonly [number, number]) => Math.min(hi, Math.max(lo, Math.round(Number.isFinite(v) ? v : lo)));

/** The border spec with its margin held to its limits and unknown choices set back. */
export function clampBorderSpec(spec: BorderSpec): BorderSpec {
  return {
    ...spec,
    margin: clampTo(spec.margin, borderSpecLimits.margin),
    fit: spec.fit === 'crop' ? 'crop' : 'pad',
    target: spec.target === 'selection' ? 'selection' : 'chart',
  };
}

/** The text spec with its numbers held to their limits. */
export function clampTextSpec(spec: TextSpec): TextSpec {
  return {
    ...spec,
    letterSpacing: clampTo(spec.letterSpacing, textSpecLimits.letterSpacing),
    lineSpacing: clampTo(spec.lineSpacing, textSpecLimits.lineSpacing),
    sizeRows: clampTo(spec.sizeRows, textSpecLimits.sizeRows),
    boxPadding: clampTo(spec.boxPadding, textSpecLimits.boxPadding),
  };
}

export interface CellBox { col: number; row: number; cols: number; rows: number }

export interface RasterContext {
  cols: number;
  rows: number;
  anchor: { col: number; row: number };
  selection: CellBox | null;
  palette: readonly PaletteColour[];
  alphabet: StitchFont | null;
  outline: OutlineFace | null;
  cellAspect: number;
  offset: 'none' | 'columns' | 'rows';
  motif?: MotifRecord | null;
}

export type WarningKey =
  | 'objects.text.noAlphabet'
  | 'objects.needColor'
  | 'objects.text.tooBig'
  | 'objects.text.partOff'
  | 'objects.border.none'
  | 'objects.border.tooSmall'
  | 'objects.border.cornersOnly'
  | 'objects.motif.missing'
  | 'objects.motif.needColors';

export interface DraftWarning { key: WarningKey; vars?: Record<string, number> }

export interface StampResult {
  spec: StampSpec;
  col: number;
  row: number;
  anchor?: { col: number; row: number };
  stamp: Stamp;
  missing: string[];
  warning?: DraftWarning;
  exact?: boolean;
  threshold?: number | null;
}

/** Below this cost a stamp is made on the page at once. */
export const INLINE_COST = 20_000;

/** How much work a stamp is, to choose between the page and the stamps worker. */
export function stampCost(spec: StampSpec, ctx: Pick<RasterContext, 'cols' | 'rows' | 'selection' | 'outline'>): number {
  switch (spec.kind) {
    case 'border':
      return spec.target === 'selection' && ctx.selection ? ctx.selection.cols * ctx.selection.rows : ctx.cols * ctx.rows;
    case 'text': {
      if (ctx.outline) return 0;
      const n = spec.sizeRows > 0 ? spec.sizeRows : 12 * spec.scale;
      return spec.text.length * n * n;
    }
    case 'motif':
      return 0;
  }
}
