// Font measuring: the smallest letter height in rows at which every capital
// and digit of an outline font still comes out legible in cells, and whether
// the font is drawn on a square pixel grid. Runs in the measuring worker.
import { countTopology } from './letteringTopology';
import type { OutlineFace } from './outlineFont';
import { PLAIN_LETTERING, renderOutlineLettering } from './renderLettering';

export interface FontMeasure {
  /** Whole rows from 5 to 24, or null when no size up to 24 is legible. */
  minRows: number | null;
  pixel: boolean;
}

export const MEASURE_MIN_ROWS = 5;
export const MEASURE_MAX_ROWS = 24;
/** A size counts only when it and the sizes just above it are legible too. */
const STEADY_SIZES = 3;
const MEASURED_CHARS = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'];

/** Letter O and digit zero may look the same in cells; every other look-alike pair makes a size illegible. */
const mayLookAlike = (a: string, b: string) => (a === 'O' && b === '0') || (a === '0' && b === 'O');

/** Whether every given character keeps the fine reference's pieces and holes at this size, and no two look alike. */
export function legibleAt(face: OutlineFace, rows: number, chars: readonly string[]): boolean {
  const seen = new Map<string, string[]>();
  for (const ch of chars) {
    const lettered = renderOutlineLettering(face, { ...PLAIN_LETTERING, text: ch, sizeRows: rows, key: 1 }, { cellAspect: 1 }, { col: 0, row: 0 }, true);
    const { stamp, reference } = lettered;
    const got = countTopology(stamp.cells, stamp.cols, stamp.rows);
    if (!reference || got.pieces !== reference.pieces || got.holes !== reference.holes) return false;
    let filled = '';
    for (let i = 0; i < stamp.cells.length; i++) filled += stamp.cells[i] ? '1' : '0';
    const signature = `${stamp.cols}x${stamp.rows}:${filled}`;
    const earlier = seen.get(signature);
    if (earlier) {
      if (earlier.some((other) => !mayLookAlike(other, ch))) return false;
      earlier.push(ch);
    } else {
      seen.set(signature, [ch]);
    }
  }
  return true;
}

/** The first size from which this size and the next two (fewer at the top) are all legible. */
export function smallestLegible(isLegible: (rows: number) => boolean): number | null {
  const known = new Map<number, boolean>();
  const legible = (rows: number) => {
    let answer = known.get(rows);
    if (answer === undefined) known.set(rows, (answer = isLegible(rows)));
    return answer;
  };
  for (let rows = MEASURE_MIN_ROWS; rows <= MEASURE_MAX_ROWS; rows++) {
    let steady = true;
    for (let k = rows; k < rows + STEADY_SIZES && k <= MEASURE_MAX_ROWS; k++) {
      if (!legible(k)) {
        steady = false;
        break;
      }
    }
    if (steady) return rows;
  }
  return null;
}

/** Measures the capitals and digits the font has (a preview subset may have only a few). */
export function measureFace(face: OutlineFace): FontMeasure {
  const chars = MEASURED_CHARS.filter((ch) => face.hasChar(ch));
  return { minRows: smallestLegible((rows) => legibleAt(face, rows, chars)), pixel: face.grid !== null };
}
