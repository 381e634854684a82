/** The overalls' pieces: four legs cut from the outline, then bands, bibs, straps, pockets, cuffs and loops. */
import { sidewaysAt } from '../direction';
import type { GarmentPiece } from '../model';
import { roundHalfEven, roundTo } from '../numeric';
import { mirrorLeg } from '../pants/pieces';
import { buildPiece, rectangleRows } from '../piece-builder';
import { overallsRectangles, type OverallsGeometry } from './geometry';

const half = roundHalfEven;
const three = (x: number) => roundTo(x, 3);

const NOTES: Readonly<Record<string, string[]>> = {
  waistband_front: ['note.ribSideways', 'note.backLoop', 'note.overallsWaistband'],
  waistband_back: ['note.ribSideways', 'note.backLoop', 'note.overallsWaistband'],
  strap: ['note.chTurn', 'note.overallsStraps'],
  cuff: ['note.ribSideways', 'note.backLoop', 'note.overallsCuff'],
  button_loop: ['note.chTurn', 'note.overallsLoops'],
};

function legPiece(geo: OverallsGeometry, back: boolean): GarmentPiece {
  const { rpi } = geo.gauge;
  const leg = back ? geo.back : geo.front;
  const { piece } = buildPiece({ id: back ? 'back_left' : 'front_right', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in }, rows: leg.rows });
  piece.finished = { inseam: three(geo.leg), rise: three(geo.bodyRise), back_lift: three(back ? geo.backLift : 0) };
  piece.matchPoints = { side_opening_rows: half(geo.sideOpening * rpi), waistband_side_row: half(geo.waistLine * rpi) };
  const rowOf = (y: number) => Math.min(piece.rows, Math.max(1, Math.floor(y * rpi + 1e-9) + 1));
  piece.landmarks = [{ id: 'fork', row: rowOf(geo.leg) }, { id: 'seat', row: rowOf(geo.hipLine) }];
  piece.outline = leg.outline.map(([x, y]) => [three(x), three(y)]);
  piece.noteCodes = ['note.chTurn', 'note.shaping', ...(back ? ['note.overallsBackRise'] : [])];
  return piece;
}

function rectangle(geo: OverallsGeometry, [id, qty, section, width, height, rib]: ReturnType<typeof overallsRectangles>[number]): GarmentPiece {
  const { spi, rpi, ribRpi } = geo.gauge;
  const stitches = Math.max(1, half(width * spi));
  const rows = Math.max(1, half(height * (rib ? ribRpi : rpi)));
  const gauge = { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: rib ? geo.gauge.ribRowsPer4in : geo.gauge.rowsPer4in };
  const { piece } = buildPiece({ id, qty, section, construction: rib ? 'band' : 'shaped', worked: rib ? 'sideways' : 'bottomUp', gauge, rows: rectangleRows(stitches, rows) });
  piece.finished = { width: three(width), height: three(height) };
  piece.counts = { sts_per_row: stitches, rows };
  piece.noteCodes = [...(NOTES[id] ?? ['note.chTurn'])];
  if (rib) {
    piece.backLoopOnly = true;
    piece.noteValues = { cols: stitches, rows };
  }
  if (id === 'cuff') {
    piece.constructionDirection = { ...sidewaysAt('top'), fold: { axis: 'rows', at: 0.5, visible: 'last', turn: true } };
    piece.matchPoints = { fold_column: stitches / 2 };
  }
  return piece;
}

/** Whether every rectangle stays within 1–1000 stitches and rows. */
export function overallsRectanglesFit(geo: OverallsGeometry): boolean {
  return overallsRectangles(geo).every((r) => {
    const p = rectangle(geo, r);
    return p.cols >= 1 && p.cols <= 1000 && p.rows >= 1 && p.rows <= 1000;
  });
}

export function overallsPieces(geo: OverallsGeometry): GarmentPiece[] {
  const frontRight = legPiece(geo, false);
  const backLeft = legPiece(geo, true);
  return [
    frontRight, mirrorLeg(frontRight, 'front_left', 'back_left'), backLeft, mirrorLeg(backLeft, 'back_right', 'front_right'),
    ...overallsRectangles(geo).map((r) => rectangle(geo, r)),
  ];
}
