/** The ponchos' pieces: two panels and their neck edging, or the circle and its neck band. */
import { sidewaysAt } from '../direction';
import type { GarmentPiece, Notch, Run } from '../model';
import { ribJoin } from '../jacket/pieces';
import { centredRows } from '../hat/pieces';
import { cosDeg, roundHalfUp, sinDeg } from '../numeric';
import { buildPiece, rectangleRows } from '../piece-builder';
import { BAND_GAUGE, EDGING_GAUGE, three, type PonchoGeometry } from './geometry';

const QUARTER_IDS = ['CB', 'shoulder_right', 'CF', 'shoulder_left'] as const;

function panel(geo: PonchoGeometry, id: 'front_panel' | 'back_panel'): GarmentPiece {
  const p = geo.panels!;
  const { spi, rpi } = geo.gauge;
  const nw = geo.panelWidth;
  const notch = id === 'back_panel' ? p.backNotch : p.frontNotch;
  const rows: Run[][] = Array.from({ length: p.rows }, (_, i) => (i < p.rows - notch ? [[0, nw]] : [[0, p.shoulder], [nw - p.shoulder, nw]]));
  const { piece } = buildPiece({ id, section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in }, rows });
  piece.stitch = 'dc';
  piece.instructionConstruction = 'ponchoPanel';
  piece.counts = { foundation_chain: nw + 2, base_sts: nw, rows: p.rows, gap_sts: p.gap, notch_rows: notch, shoulder_sts: p.shoulder };
  piece.finished = { width: three(nw / spi), length: three(p.rows / rpi) };
  const [w, h, top] = [three(nw / spi), three(p.rows / rpi), three((p.rows - notch) / rpi)];
  const [g0, g1] = [three(p.shoulder / spi), three((nw - p.shoulder) / spi)];
  piece.outline = [[0, 0], [w, 0], [w, h], [g1, h], [g1, top], [g0, top], [g0, h], [0, h]];
  piece.noteCodes = ['note.ponchoDcFlat'];
  piece.landmarks = [{ id: 'neckSplit', row: p.rows - notch }];
  piece.parts = [{ id: 'leftShoulder', row: p.rows, col: 0 }, { id: 'rightShoulder', row: p.rows, col: nw - p.shoulder }];
  piece.matchPoints = { neck_centre: nw / 2, hem_corners: [0, nw], shoulder_sts: p.shoulder };
  const other = id === 'back_panel' ? 'front_panel' : 'back_panel';
  piece.notches = [p.shoulder / 2, nw - p.shoulder / 2].map((col, i): Notch => ({
    id: `${id}_shoulder_${i}`, kind: 'single', row: p.rows, col, at: [three(col / spi), three((p.rows - 0.5) / rpi)], meets: `${other}_shoulder_${i}`,
  }));
  return piece;
}

function neckEdging(geo: PonchoGeometry): GarmentPiece {
  const p = geo.panels!;
  const { piece } = buildPiece({ id: 'neck_edging', section: 'neck', construction: 'band', worked: 'inRound', gauge: EDGING_GAUGE, rows: rectangleRows(p.edgingStitches, 1) });
  piece.stitch = 'sc';
  piece.instructionConstruction = 'ponchoEdging';
  piece.counts = { sc_sts: p.edgingStitches, gap_sts: p.gap, front_notch_rows: p.frontNotch, back_notch_rows: p.backNotch };
  piece.finished = { length: three(p.neckEdge) };
  piece.noteCodes = ['note.ponchoEdging'];
  return piece;
}

function circleBody(geo: PonchoGeometry): GarmentPiece {
  const c = geo.circle!;
  const { rpi } = geo.gauge;
  const rows = centredRows(c.counts);
  const { piece } = buildPiece({ id: 'circle_body', section: 'body', construction: 'shaped', worked: 'rounds', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in }, rows });
  piece.constructionDirection = { kind: 'inRound', rowsFrom: 'top', startLabel: 'neck', endLabel: 'hem' };
  piece.stitch = 'dc';
  piece.instructionConstruction = 'ponchoCircle';
  const hem = c.counts[c.counts.length - 1]!;
  piece.counts = { foundation_chain: c.foundation, rounds: c.rounds, hem_sts: hem, markers: 4, incs_per_quarter_on_inc_round: 3 };
  piece.finished = { inner_radius: three(c.innerRadius), outer_radius: three(c.outerRadius), drop: three(c.rounds / rpi) };
  piece.noteCodes = ['note.ponchoDcRound'];
  piece.landmarks = [{ id: 'hem', row: piece.rows }];
  piece.matchPoints = { foundation_quarters: [0, c.foundation / 4, c.foundation / 2, (3 * c.foundation) / 4] };
  piece.dividers = piece.profile.flatMap((runs, i) => {
    const [a, b] = runs[0]!;
    return [1, 2, 3].map((q) => ({ row: i + 1, col: a + roundHalfUp(((b - a) * q) / 4) }));
  });
  // The hem circle, seen from above.
  piece.outline = Array.from({ length: 24 }, (_, i): [number, number] => [three(c.outerRadius * sinDeg(i * 15)), three(c.outerRadius * cosDeg(i * 15))]);
  if (c.band) {
    const start = piece.profile[0]![0]![0];
    piece.notches = QUARTER_IDS.map((id, q): Notch => {
      const angle = q * 90;
      return {
        id, kind: 'single', row: 1, col: start + (c.foundation * q) / 4, at: [three(c.innerRadius * sinDeg(angle)), three(c.innerRadius * cosDeg(angle))], meets: `neck_band_${id}`,
      };
    });
  }
  return piece;
}

function neckBand(geo: PonchoGeometry): GarmentPiece {
  const c = geo.circle!;
  const band = c.band!;
  const { piece } = buildPiece({ id: 'neck_band', section: 'neck', construction: 'band', worked: 'sideways', gauge: BAND_GAUGE, rows: rectangleRows(band.stitches, band.rows) });
  piece.constructionDirection = sidewaysAt('bottom');
  piece.constructionDirection.stitchesFrom = 'top';
  piece.backLoopOnly = true;
  piece.stitch = 'sc';
  piece.instructionConstruction = 'ponchoBand';
  piece.join = { ...ribJoin(c.foundation, band.rows), ratio: three(c.foundation / band.pairs) };
  piece.counts = { sts_per_row: band.stitches, rows: band.rows, join_low: band.low, join_high: band.high, join_low_count: band.lowCount, join_high_count: band.highCount };
  const length = band.rows / (BAND_GAUGE.rowsPer4in / 4);
  piece.finished = { height: band.height, length_rest: three(length), ratio_to_neck_round: three(length / c.neck) };
  piece.noteCodes = ['note.ponchoBand'];
  piece.notches = QUARTER_IDS.map((id, q): Notch => {
    const row = Math.max(1, roundHalfUp((band.rows * q) / 4));
    return { id: `neck_band_${id}`, kind: 'single', row, col: band.stitches, at: [three(band.stitches / (BAND_GAUGE.stitchesPer4in / 4)), three((row - 0.5) / (BAND_GAUGE.rowsPer4in / 4))], meets: id };
  });
  return piece;
}

export function ponchoPieces(geo: PonchoGeometry): GarmentPiece[] {
  if (geo.panels) return [panel(geo, 'front_panel'), panel(geo, 'back_panel'), neckEdging(geo)];
  return [circleBody(geo), ...(geo.circle!.band ? [neckBand(geo)] : [])];
}
