/** The instruction plan: the rows a maker works, as plain data. */
import type { CraftId, InstructionSettings, RowStitch, StartCorner } from '../core';

export type PlanKind = 'rows' | 'c2c' | 'filet' | 'knit' | 'tunisian' | 'granny' | 'beads' | 'peyote' | 'brick' | 'weaving';

export const DIRECTIONS = [
  'leftToRight',
  'rightToLeft',
  'upLeft',
  'upRight',
  'downLeft',
  'downRight',
  'bottomToTop',
  'topToBottom',
  'towardsFold',
  'awayFromFold',
] as const;
export type Direction = (typeof DIRECTIONS)[number];
export type Edge = 'left' | 'right' | 'top' | 'bottom';
export type Side = 'RS' | 'WS';
export type C2cPhase = 'first' | 'increase' | 'decrease' | 'incDec' | 'decInc';

export interface Run {
  /** Palette key; 0 for a square without colour; −1 for a filet block. */
  key: number;
  count: number;
}

export interface Square {
  row: number;
  col: number;
}

export interface ShapingWords {
  startDec: number;
  startInc: number;
  endDec: number;
  endInc: number;
}

export type PieceLead =
  | { kind: 'foundation'; stitches: number; chains: number }
  | { kind: 'continue'; from: number }
  | { kind: 'join'; from: number; after: number | null; skip: number; belowRow: number; key: number }
  | { kind: 'merge'; parents: number[]; bridges: number[]; belowRow: number; key: number };

export interface RowPlan {
  number: number;
  side?: Side;
  direction: Direction;
  startEdge: Edge;
  first: Square;
  last: Square;
  runs: Run[];
  total: number;
  expectedTotal: number;
  verified: true;
  chartRow?: number;
  chartCol?: number;
  pass: number;
  // C2C
  phase?: C2cPhase;
  cornerMarker?: { corners: StartCorner[]; increaseEdges: Edge[]; decreaseEdges: Edge[] };
  // Knitting
  knitStitch?: 'knit' | 'purl';
  round?: boolean;
  colorChanges?: number;
  // Tunisian
  returnRuns?: Run[];
  returnDirection?: Direction;
  // Beads
  columnParity?: 0 | 1;
  edgeBead?: 'left' | 'right';
  // Shaped pieces
  piece?: number;
  lead?: PieceLead;
  shaping?: ShapingWords;
  divide?: { leave: number; later: number[] };
  gaps?: { at: number; count: number }[];
  overGaps?: { after: number; count: number }[];
  end?: 'fastenOff' | 'hold';
  // Rows planned in work orientation and mapped back to the chart
  chartPath?: Square[];
  foldDirection?: 'towardsFold' | 'awayFromFold';
  workCoordinates?: { first: Square; last: Square; direction: Direction };
}

export interface ColorKeyEntry {
  key: number;
  label: string;
  letter: string;
  nameLabel: string;
  name: string;
  detail: string;
  yarn: { brand: string; line: string; colorName: string; code: string };
  cells: number;
  missing?: true;
}

export interface Foundation {
  chains: number;
  stitches: number;
  turningChain: number;
  firstStitchInChFromHook: number;
  stitch: string;
}

export interface InstructionPiece {
  index: number;
  tag: string;
  name: string;
  defaultName: string;
  named: boolean;
  anchor: Square;
  fromRow: number;
  toRow: number;
  firstTotal: number;
  lastTotal: number;
  stitches: number;
  parents: number[];
  children: number[];
  rowStart: number;
  rowEnd: number;
  spans: { chartRow: number; lo: number; hi: number }[];
}

export interface EffectiveSettings extends InstructionSettings {
  format?: Record<string, unknown>;
}

export interface PlanHeader {
  kind: PlanKind;
  craft: CraftId;
  title: string;
  settings: EffectiveSettings;
  unit: 'stitches' | 'tiles' | 'squares' | 'beads' | 'ends';
  chartCols: number;
  chartRows: number;
  rowCount: number;
  colorKey: ColorKeyEntry[];
  stitch: string;
  cellStitches: number;
  cellRows: number;
  foundation?: Foundation;
  c2c?: { tile: string; row2Edge?: Edge; row3Edge?: Edge; shapingMethodMissing?: 'hole' | 'shape' };
  filet?: { meshWidth: number };
  knit?: { construction: 'flat' | 'inTheRound'; intarsia: boolean; castOn: number; shapingMethodMissing?: 'shape' };
  tunisian?: { foundationChains: number; stitches: number; plainStitches: number };
  granny?: { squares: number; squaresPerRow: number; squaresPerColumn: number; blanks: number };
  beads?: { beadsPerRow: number; warpThreads: number; totalBeads: number; needsWarp: boolean };
  peyote?: {
    count: 'even' | 'odd';
    startBeads: number;
    startRuns: Run[];
    startDirection: Direction;
    longRowBeads: number;
    shortRowBeads: number;
    totalBeads: number;
  };
  brick?: { foundationBeads: number; beadsPerRow: number; totalBeads: number };
  weaving?: { ends: number; picks: number; endsPerInch: number };
  sideToSide?: { startEdge: Edge; from: 'top' | 'bottom' };
  /** Garment information; set only by the garment wording. */
  garment?: Record<string, unknown>;
}

export interface PlanWarning {
  code: 'emptyCells' | 'tooManyCarriedColors' | 'duplicateLabel' | 'unknownKey' | 'noColors' | 'intarsiaInTheRound';
  message: string;
  rows?: number[];
}

export interface InstructionPlan {
  header: PlanHeader;
  rows: RowPlan[];
  warnings: PlanWarning[];
  pieces?: InstructionPiece[];
}

export type { RowStitch };
