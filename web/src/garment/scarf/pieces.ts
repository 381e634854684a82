/** A scarf's one piece: the rectangle with its zones, tassel stitches and, for the loop, its seam notches. */
import { sidewaysAt } from '../direction';
import type { GarmentPiece } from '../model';
import { roundTo } from '../numeric';
import { buildPiece, rectangleRows } from '../piece-builder';
import type { ScarfGeometry } from './geometry';

/** Two stitches at each side stay plain. */
const SIDE_BORDER = 2;

export function scarfPieces(geo: ScarfGeometry, exportMetadata: boolean): GarmentPiece[] {
  const { spi, rpi } = geo.gauge;
  const W = geo.stitches;
  const R = geo.rows;
  const infinity = geo.kind === 'infinity';
  const { piece } = buildPiece({
    id: `${geo.kind}_body`, section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in },
    rows: rectangleRows(W, R),
  });
  if (infinity) piece.constructionDirection = sidewaysAt('left');
  piece.counts = { width_sts: W, rows: R, cells: W * R, usable_width_sts: W - 2 * SIDE_BORDER };
  piece.landmarks = geo.zones.slice(0, -1).map((z) => ({ id: 'scarfZoneEnd', row: z.last }));
  piece.chartZones = geo.zones.map((z) => ({ ...z }));
  const zonePoints = Object.fromEntries(geo.zones.map((z) => [z.id, {
    centre: [W / 2, (z.first + z.last - 1) / 2], maxW: roundTo((W - 2 * SIDE_BORDER) / spi, 3), maxH: roundTo((z.last - z.first + 1) / rpi, 3),
  }]));
  piece.matchPoints = { centre: [(W + 1) / 2, (R + 1) / 2], fringe_stitches: geo.fringe && geo.fringe.length > 0 ? [...geo.fringe.positions] : [], zones: zonePoints };
  piece.finished = { width: geo.fin.A!, length: geo.fin.B! };
  piece.outline = [[0, 0], [roundTo(W / spi, 3), 0], [roundTo(W / spi, 3), roundTo(R / rpi, 3)], [0, roundTo(R / rpi, 3)]];
  piece.noteCodes = ['note.scarfPlain', infinity ? 'note.scarfLoop' : 'note.scarfZones'];
  if (infinity) {
    const col = (W + 1) / 2;
    const at = (row: number): [number, number] => [roundTo((col - 0.5) / spi, 3), roundTo((row - 0.5) / rpi, 3)];
    piece.notches = [
      { id: 'seam-start', kind: 'single', row: 1, col, at: at(1), meets: 'seam-finish' },
      { id: 'seam-finish', kind: 'single', row: R, col, at: at(R), meets: 'seam-start' },
    ];
  }
  if (exportMetadata && geo.fringe && geo.fringe.length > 0) piece.materialExtras = { cutYarn: { section: 'body', yards: geo.fringe.yards } };
  return [piece];
}
