/** The skirts' pieces: four quarter panels, the gathered tiers and the sideways waistband. */
import type { GarmentPiece, Notch, Run } from '../model';
import { distributeEvenly, roundTo } from '../numeric';
import { buildPiece, rectangleRows } from '../piece-builder';
import { centredRows } from '../hat/pieces';
import type { SkirtGeometry } from './geometry';

/** The side edge's length from the hem up to a row, in inches. */
function sideLength(rows: readonly Run[][], upTo: number, spi: number, rpi: number): number {
  let sum = 0;
  for (let r = 1; r < upTo && r < rows.length; r++) {
    const dx = (rows[r]![0]![0] - rows[r - 1]![0]![0]) / spi;
    sum += Math.sqrt(dx * dx + 1 / (rpi * rpi));
  }
  return sum;
}

function panel(geo: SkirtGeometry, id: 'skirt_front' | 'skirt_back'): GarmentPiece {
  const { spi, rpi } = geo.gauge;
  const rows = centredRows(geo.rowCounts);
  const { piece } = buildPiece({ id, qty: 2, section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in }, rows });
  const hipRow = geo.topRows - geo.hipRows;
  piece.counts = { base_sts: piece.baseStitches, rows: piece.rows, hip_sts: geo.hip, waist_sts: geo.bodyWaist };
  piece.matchPoints = { hip_row: hipRow, zip_from_top_rows: geo.hipRows + 2, slit_from_bottom_rows: id === 'skirt_back' ? geo.slitRows : 0 };
  piece.landmarks = [{ id: 'seat', row: hipRow }];
  const other = id === 'skirt_back' ? 'skirt_front' : 'skirt_back';
  const at = rows[hipRow - 1]?.[0]?.[0] ?? 0;
  const notch: Notch = {
    id: `${id}_hip`, kind: id === 'skirt_back' ? 'double' : 'single', row: hipRow, col: at, at: [roundTo(at / spi, 3), roundTo((hipRow - 0.5) / rpi, 3)], meets: `${other}_hip`,
    seamDistanceFromUnderarm: roundTo(sideLength(rows, hipRow, spi, rpi), 3),
  };
  piece.notches = [notch];
  piece.finished = { width_hem: roundTo(piece.baseStitches / spi, 3), width_hip: roundTo(geo.hip / spi, 3), width_waist: roundTo(geo.bodyWaist / spi, 3), height: roundTo(piece.rows / rpi, 3) };
  piece.outline = [...rows.map(([[a]], r): [number, number] => [roundTo(a! / spi, 3), roundTo(r / rpi, 3)]), ...rows.map(([[, b]], r): [number, number] => [roundTo(b! / spi, 3), roundTo(r / rpi, 3)]).reverse()];
  piece.noteCodes = ['note.chTurn', 'note.shaping'];
  return piece;
}

function tier(geo: SkirtGeometry, n: 2 | 3): GarmentPiece {
  const stitches = geo.tierStitches![n - 2];
  const upper = n === 2 ? 2 * geo.hip : geo.tierStitches![0];
  const { piece } = buildPiece({
    id: `skirt_tier${n}`, qty: 2, section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in },
    rows: rectangleRows(stitches, geo.tierRows![n - 2]),
  });
  piece.counts = { base_sts: stitches, rows: piece.rows, gather_to: upper };
  piece.matchPoints = { gather_to: upper, gather_schedule: distributeEvenly(stitches, upper) };
  piece.noteCodes = ['note.chTurn', 'note.skirtGather'];
  return piece;
}

function waistband(geo: SkirtGeometry): GarmentPiece {
  const ribGauge = { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.ribRowsPer4in };
  const { piece } = buildPiece({ id: 'skirt_waistband', section: 'waistband', construction: 'band', worked: 'sideways', gauge: ribGauge, rows: rectangleRows(geo.bandStitches, geo.bandRows) });
  piece.backLoopOnly = true;
  piece.finished = { height: roundTo(geo.bandHeight, 3), length: roundTo(geo.bandRows / geo.gauge.ribRpi, 3) };
  piece.matchPoints = {
    body_edge_stitches: 4 * geo.bodyWaist, waist_target_stitches: 4 * geo.waist,
    ...(geo.style === 'tiered' ? { waist_gather_schedule: distributeEvenly(geo.bodyWaist, geo.waist) } : {}),
  };
  piece.noteCodes = ['note.ribSideways', 'note.backLoop', 'note.skirtBand'];
  piece.noteValues = { cols: geo.bandStitches, rows: geo.bandRows };
  return piece;
}

export function skirtPieces(geo: SkirtGeometry): GarmentPiece[] {
  const tiers = geo.tierStitches ? [tier(geo, 2), tier(geo, 3)] : [];
  return [panel(geo, 'skirt_front'), panel(geo, 'skirt_back'), ...tiers, waistband(geo)];
}
