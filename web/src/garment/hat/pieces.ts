/** The hats' pieces: the body in rounds, the sideways brim, the earflaps and the edge round. */
import type { GarmentPiece, Notch, Run } from '../model';
import { ribJoin } from '../jacket/pieces';
import { roundHalfUp, roundToHalfUp, type Point } from '../numeric';
import { buildPiece, rectangleRows } from '../piece-builder';
import { FLAP_OFFSET, type HatGeometry } from './geometry';

const three = (x: number): number => roundToHalfUp(x, 3);

/** Rounds centred on the widest one. */
export function centredRows(counts: readonly number[]): Run[][] {
  const widest = Math.max(...counts);
  return counts.map((c): Run[] => {
    const start = Math.floor((widest - c) / 2);
    return [[start, start + c]];
  });
}

/**
 * Rows worked onto an edge and narrowing: a row two stitches narrower starts one
 * column further in; a row one narrower moves in on every other such row only.
 */
export function attachedRows(widths: readonly number[]): Run[][] {
  const rows: Run[][] = [];
  let start = 0;
  let oneSteps = 0;
  widths.forEach((w, i) => {
    if (i > 0) {
      const narrower = widths[i - 1]! - w;
      if (narrower === 2) start += 1;
      else if (narrower === 1) {
        if (oneSteps % 2 === 0) start += 1;
        oneSteps += 1;
      }
    }
    rows.push([[start, start + w]]);
  });
  return rows;
}

/** Per row, its two ends in inches, the row counted from 0. */
function rowOutline(rows: readonly Run[][], spi: number, rpi: number): Point[] {
  const left: Point[] = [];
  const right: Point[] = [];
  rows.forEach((runs, r) => {
    const [a, b] = [runs[0]![0], runs[runs.length - 1]![1]];
    left.push([three(a / spi), three(r / rpi)]);
    right.push([three(b / spi), three(r / rpi)]);
  });
  return [...left, ...right.reverse()];
}

const originNotch = (piece: GarmentPiece, row: number, meets: string, spi: number, rpi: number): Notch => ({
  id: `${piece.id}_origin`, kind: 'double', row, col: piece.cols, at: [three(piece.cols / spi), three((row - 1) / rpi)], meets,
});

function bodyPiece(geo: HatGeometry, lastPieceId: string): GarmentPiece {
  const { spi, rpi } = geo.gauge;
  const rows = centredRows(geo.bodyCounts);
  const { piece } = buildPiece({ id: 'hat_body', section: 'body', construction: 'shaped', worked: 'rounds', gauge: geo.request.gauge, rows, baseStitches: geo.stitches });
  piece.counts = { body_sts: geo.stitches, rounds_total: geo.bodyRounds, crown_rounds: geo.crownCounts.length, full_sts: geo.fullCrown, adjust_incs: geo.stitches - geo.fullCrown };
  piece.finished = { total_height: three(geo.height), finished_circ: three(geo.circumference), brim_height_visible: three(geo.brimHeight) };
  piece.noteCodes = ['note.hatRounds'];
  piece.landmarks = [{ id: 'crownEnd', row: geo.crownCounts.length }, { id: 'bodyEnd', row: piece.rows }];
  piece.outline = rowOutline(piece.profile, spi, rpi);
  const notch = originNotch(piece, piece.rows, `${lastPieceId}_origin`, spi, rpi);
  piece.notches = [{ ...notch, id: 'body_origin' }];
  return piece;
}

function brimPiece(geo: HatGeometry): GarmentPiece {
  const brim = geo.brim!;
  const { spi, ribRpi } = geo.gauge;
  const ribGauge = { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.ribRowsPer4in };
  const { piece } = buildPiece({ id: 'hat_brim', section: 'brim', construction: 'band', worked: 'sideways', gauge: ribGauge, rows: rectangleRows(brim.width, brim.rows) });
  piece.constructionDirection = {
    kind: 'sidewaysBand', rowsFrom: 'left', attachEdge: 'top', stitchesFrom: 'bottom', startLabel: 'start', endLabel: 'end', bandAxis: 'horizontal',
    ...(brim.folded ? { fold: { axis: 'rows' as const, at: 0.5, visible: 'last' as const, turn: true } } : {}),
  };
  piece.backLoopOnly = true;
  piece.join = ribJoin(geo.stitches, brim.rows, roundHalfUp);
  piece.counts = { sts_per_row: brim.width, rows: brim.rows };
  piece.finished = {
    height_visible: three(geo.brimHeight), height_worked: three(geo.brimHeight * (brim.folded ? 2 : 1)), length_relaxed: three(brim.length), width_worked_in: three(brim.width / spi),
  };
  const schedule = brim.advances.join(', ');
  piece.noteCodes = ['note.hatBrim', ...(brim.folded ? ['note.hatFold'] : [])];
  piece.noteValues = { cols: brim.width, rows: brim.rows, edge: geo.stitches, schedule };
  piece.matchPoints = { join_advances: [...brim.advances], body_edge_sts: geo.stitches };
  // The brim is joined to the body as it is worked: its record carries the joins for the wording.
  piece.ribJoinAdvances = [...brim.advances];
  piece.outline = [[0, 0], [three(brim.width / spi), 0], [three(brim.width / spi), three(brim.rows / ribRpi)], [0, three(brim.rows / ribRpi)]];
  piece.notches = [originNotch(piece, 1, 'body_origin', spi, ribRpi)];
  return piece;
}

function flapPiece(geo: HatGeometry): GarmentPiece {
  const flaps = geo.flaps!;
  const { spi, rpi } = geo.gauge;
  const rows = attachedRows(flaps.widths);
  const { piece } = buildPiece({ id: 'hat_earflap', qty: 2, section: 'earflaps', construction: 'shaped', worked: 'attachedRows', gauge: geo.request.gauge, rows, baseStitches: flaps.width });
  piece.counts = { top_sts: flaps.width, rows: flaps.rows, gap_at_back_sts: flaps.gap };
  piece.finished = { width_in: geo.fin.J!, length_in: three(flaps.length) };
  piece.noteCodes = ['note.hatFlaps'];
  piece.landmarks = [{ id: 'flapTip', row: piece.rows }];
  piece.matchPoints = { first: flaps.first, last: flaps.last, mirror_first: flaps.mirrorFirst, mirror_last: flaps.mirrorLast, start_sts_in_from_side: FLAP_OFFSET };
  piece.outline = rowOutline(piece.profile, spi, rpi);
  return piece;
}

function edgingPiece(geo: HatGeometry): GarmentPiece {
  const flaps = geo.flaps!;
  const { spi, rpi } = geo.gauge;
  const { piece } = buildPiece({ id: 'hat_edging', section: 'edging', construction: 'band', worked: 'edging', gauge: geo.request.gauge, rows: rectangleRows(flaps.edgingStitches, 1) });
  piece.counts = { body_sts: geo.stitches - 2 * flaps.width, side_sts: flaps.sideStitches, tip_sts: 3, edge_sts: flaps.edgingStitches };
  piece.noteCodes = ['note.hatEdge'];
  piece.matchPoints = { side_advances: [...flaps.sideAdvances] };
  piece.outline = rowOutline(piece.profile, spi, rpi);
  piece.notches = [originNotch(piece, 1, 'body_origin', spi, rpi)];
  return piece;
}

export function hatPieces(geo: HatGeometry): GarmentPiece[] {
  if (geo.flaps) return [bodyPiece(geo, 'hat_edging'), flapPiece(geo), edgingPiece(geo)];
  return [bodyPiece(geo, 'hat_brim'), brimPiece(geo)];
}
