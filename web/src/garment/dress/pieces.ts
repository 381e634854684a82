/** The dress's pieces: bodices, skirts, the bands worked in rounds, and the bust passes of a C or D front. */
import type { GarmentPiece, Run } from '../model';
import { roundHalfEven, roundTo } from '../numeric';
import { buildPiece, rectangleRows } from '../piece-builder';
import { bustNoteValues, flip, passIntervals, reflect, type BustShaping, type PassDirection } from '../womens/bust';
import { armholeLength, necklineLength, type DressGeometry } from './geometry';

const half = roundHalfEven;
const three = (x: number) => roundTo(x, 3);
const width = ([a, b]: Run) => b - a;
/** Every level stays this many stitches inside its row. */
const LEVEL_MARGIN = 2;

/** The dress's passes: the women's jacket's record without its first direction, plus the full rows before them. */
export type DressBust = Omit<BustShaping, 'firstDirection'> & { fullRows: number };

/** The bust passes of the front bodice (profile already shifted to start at 0), null without them, 'invalid' when they do not fit. */
export function dressBustOf(geo: DressGeometry, profile: readonly (readonly Run[])[], cup: string | undefined): DressBust | null | 'invalid' {
  if (geo.girls || cup === undefined) return null;
  const extra = (geo.style.cupExtra as Record<string, number>)[cup];
  if (!extra) return null;
  const { spi, rpi } = geo.gauge;
  const k = Math.max(1, half((extra * rpi) / 2));
  const a = half(geo.bustHeight * rpi) - k;
  const row = profile[a];
  if (a < 1 || !row || row.length !== 1) return 'invalid';
  const [rs, re] = row[0]!;
  const c = (rs + re) / 2;
  const l = half((geo.m.bustPointSpacing * spi) / 2) + 2;
  const levels: Run[] = [];
  for (let j = 0; j < k; j++) levels.push([half(c - l - k + j), half(c + l + k - j)]);
  if (levels.some(([x, y]) => !(y > x) || x < rs + LEVEL_MARGIN || y > re - LEVEL_MARGIN)) return 'invalid';
  // The bust row is worked the way the chart runs it: odd rows right to left (row 1 starts at the right), even
  // rows left to right. The first pass runs with its row; on a right-to-left row the levels and passes are
  // mirrored across the run, so each pass still starts where the one before turned.
  const bustRow = a + 1;
  const first: PassDirection = bustRow % 2 === 0 ? 'leftToRight' : 'rightToLeft';
  const place = (run: Run): Run => (first === 'rightToLeft' ? reflect(run, rs, re) : run);
  let direction = first;
  const passes = passIntervals(levels);
  const detour = passes.map((interval) => {
    const pass = { interval: place(interval), direction };
    direction = flip(direction);
    return pass;
  });
  const widest = place(levels[0]!);
  const leadStitches = first === 'leftToRight' ? widest[0] - rs : re - widest[1];
  return {
    cup, shortRows: 2 * k, rowsAfter: a, apexStitch: half(c), apexRow: bustRow, levels: levels.map(place), frontWidthStitches: re - rs, extraHeightIn: (2 * k) / rpi, fullRows: a,
    detour, leadStitches, tailStitches: re - rs - leadStitches - width(widest), extraStitches: passes.reduce((s, p) => s + width(p), 0) - width(widest),
  };
}

const rowAt = (y: number, rpi: number, rows: number) => Math.min(rows, Math.max(1, Math.floor(y * rpi + 1e-9) + 1));

function bodice(geo: DressGeometry, id: 'dress_front' | 'dress_back'): GarmentPiece {
  const { spi, rpi } = geo.gauge;
  const rows = id === 'dress_front' ? geo.bodice.front : geo.bodice.back;
  const { piece } = buildPiece({ id, section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in }, rows });
  piece.finished = { height: three(geo.height), waist: three(geo.waist / 2), bust: three(geo.bust / 2) };
  piece.counts = { waist_sts: half((geo.waist * spi) / 2) };
  const underarmRow = rowAt(geo.underarm, rpi, piece.rows);
  const [w0, w1] = [piece.profile[0]![0]![0], piece.profile[0]![piece.profile[0]!.length - 1]![1]];
  const u = piece.profile[underarmRow - 1]!;
  piece.matchPoints = { waist_left: w0, waist_right: w1, underarm_left: u[0]![0], underarm_right: u[u.length - 1]![1] };
  piece.landmarks = [{ id: 'underarm', row: underarmRow }];
  const split = piece.profile.findIndex((r) => r.length === 2);
  if (split >= 0) piece.parts = [{ id: 'leftShoulder', row: split + 1, col: piece.profile[split]![0]![0] }, { id: 'rightShoulder', row: split + 1, col: piece.profile[split]![1]![0] }];
  piece.noteCodes = ['note.chTurn', 'note.shaping', 'note.dressBodice'];
  return piece;
}

function skirt(geo: DressGeometry, id: 'skirt_front' | 'skirt_back'): GarmentPiece {
  const { spi } = geo.gauge;
  const { piece } = buildPiece({ id, section: 'skirt', construction: 'shaped', worked: 'bottomUp', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in }, rows: geo.skirt.map((r) => r.map(([a, b]): Run => [a, b])) });
  piece.finished = { height: three(geo.skirtHeight), waist: three(geo.waist / 2), hip: three(geo.hip / 2), hem: three(geo.hem / 2) };
  piece.counts = { waist_sts: half((geo.waist * spi) / 2) };
  piece.noteCodes = ['note.chTurn', 'note.shaping', 'note.dressSkirt'];
  return piece;
}

function band(geo: DressGeometry, id: 'dress_neckband' | 'dress_armband', opening: number): GarmentPiece {
  const { spi, rpi } = geo.gauge;
  const stitches = half(opening * spi);
  const rounds = half(geo.bandWidth * rpi);
  const neck = id === 'dress_neckband';
  const { piece } = buildPiece({
    id, qty: neck ? 1 : 2, section: neck ? 'neckband' : 'armbands', construction: 'band', worked: 'round', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in },
    rows: rectangleRows(stitches, rounds),
  });
  piece.roundOpening = neck ? 'neckline' : 'armhole';
  piece.finished = { length: three(opening), width: three(geo.bandWidth) };
  piece.counts = { stitches, rounds };
  piece.matchPoints = { opening_length: three(opening) };
  piece.noteCodes = ['note.dressBand'];
  return piece;
}

export function dressPieces(geo: DressGeometry, cup: string | undefined): GarmentPiece[] {
  const front = bodice(geo, 'dress_front');
  const bust = dressBustOf(geo, front.profile, cup);
  if (bust && bust !== 'invalid') {
    front.bustShaping = bust;
    front.landmarks.push({ id: 'bustShortRows', row: bust.rowsAfter + 1 });
    front.noteCodes.push('note.bustShortRows');
    front.noteValues = bustNoteValues(bust);
  }
  return [
    front, bodice(geo, 'dress_back'), skirt(geo, 'skirt_front'), skirt(geo, 'skirt_back'),
    band(geo, 'dress_neckband', necklineLength(geo)), band(geo, 'dress_armband', 2 * armholeLength(geo)),
  ];
}
