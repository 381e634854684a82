/**
 * The zip hoodie from the front: the raglan body split at the zip, sleeves
 * hanging from the underarms, the hem and cuffs, kangaroo pockets with their
 * edgings, the plackets and zip, and the hood up over the head or down.
 */
import type { GarmentDraft } from '../model';
import type { Point } from '../numeric';
import { HOODIE_STYLE } from '../sizes';
import { HOODIE, type HoodieGeometry } from '../hoodie/geometry';
import type { GarmentIllustration, IllustrationRegion } from './model';
import { bandStrips, boundsOf, mirrorX, rect, region, splitEllipse } from './shapes';
import { DROP_SLEEVE_ANGLE } from './tops';
import { cosDeg, sinDeg } from '../numeric';

const hex = ({ r, g, b }: { r: number; g: number; b: number }) => `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;

export function hoodiePicture(geo: HoodieGeometry, draft: GarmentDraft, hoodUp: boolean): GarmentIllustration {
  const h = HOODIE_STYLE.hem;
  const W = geo.bodyWidth / 2;
  const N = geo.neckWidth / 2;
  const rpi = geo.gauge.rpi;
  const yTop = h + geo.bodyHeight;
  const yU = yTop - geo.raglanDepth;
  const placket = HOODIE.placketRows / rpi;
  const columns = (id: string) => draft.pieces.find((p) => p.id === id)?.sectionByColumn;
  const both = (id: string, section: string, right: Point[], pieceId: string): IllustrationRegion[] => [
    region(`${id}_right`, section, mirrorX(right), { pieceId, copy: 0 }),
    region(`${id}_left`, section, right, { pieceId, copy: 1 }),
  ];
  const front: Point[] = [[0, h], [W, h], [W, yU], [N, yTop], [0, yTop]];
  const regions: IllustrationRegion[] = [
    region('back', 'body', [[-W, h], [W, h], [W, yU], [N, yTop], [-N, yTop], [-W, yU]], { pieceId: 'back' }),
    region('back_inside', 'body', [[-N, yTop], [N, yTop], [N * 0.8, yTop - HOODIE.hoodBorder], [-N * 0.8, yTop - HOODIE.hoodBorder]], { pieceId: 'back' }),
    region('front_right', 'body', mirrorX(front), { pieceId: 'front_right' }),
    region('front_left', 'body', front, { pieceId: 'front_left' }),
  ];
  // Each sleeve hangs from its underarm at 45°; its raglan edge runs up to the neck.
  const dir: Point = [cosDeg(DROP_SLEEVE_ANGLE), -sinDeg(DROP_SLEEVE_ANGLE)];
  const up: Point = [-dir[1], dir[0]];
  const along = (p: Point, u: number, v: number): Point => [p[0] + dir[0] * u + up[0] * v, p[1] + dir[1] * u + up[1] * v];
  const underarm: Point = [W, yU];
  const L = geo.sleeveUnderarm;
  const bottomMid = along(underarm, L, geo.bicep / 4);
  const sleeve: Point[] = [[N, yTop], underarm, along(underarm, L, geo.bicep / 4 - geo.sleeveBottom / 4), along(underarm, L, geo.bicep / 4 + geo.sleeveBottom / 4)];
  const cuffHalf = geo.cuffCircumference / 4;
  const cuff: [Point, Point, Point, Point] = [along(bottomMid, 0, -cuffHalf), along(bottomMid, 0, cuffHalf), along(bottomMid, HOODIE_STYLE.cuff, cuffHalf), along(bottomMid, HOODIE_STYLE.cuff, -cuffHalf)];
  const seams: Point[][] = [];
  for (const [side, sign] of [['right', -1], ['left', 1]] as const) {
    const flip = (pts: Point[]): Point[] => (sign === 1 ? pts : mirrorX(pts));
    regions.push(region(`sleeve_${side}`, 'sleeves', flip(sleeve), { pieceId: 'sleeve', copy: sign === -1 ? 0 : 1 }));
    regions.push(...bandStrips(`cuff_${side}`, 'cuffs', flip(cuff) as [Point, Point, Point, Point], columns('cuff'), { pieceId: 'cuff', copy: sign === -1 ? 0 : 1 }));
    seams.push(flip([[N, yTop], underarm]));
  }
  const hemHalf = geo.hemLength / 4;
  regions.push(...both('hem', 'hem', [[0, 0], [hemHalf, 0], [W, h], [0, h]], 'hem_rib'));

  const x0 = placket + HOODIE.pocketZipClearRows / rpi;
  const y0 = h + HOODIE.pocketAboveHem;
  const pw = geo.pocketWidth;
  const slantFrom = y0 + HOODIE.pocketSlantFrom * HOODIE.pocketHeight;
  const slantTo: Point = [x0 + (1 - HOODIE.pocketSlant) * pw, y0 + HOODIE.pocketHeight];
  regions.push(region('kangaroo_right', 'pockets', mirrorX([[x0, y0], [x0 + pw, y0], [x0 + pw, slantFrom], slantTo, [x0, y0 + HOODIE.pocketHeight]]), { pieceId: 'kangaroo_right' }));
  regions.push(region('kangaroo_left', 'pockets', [[x0, y0], [x0 + pw, y0], [x0 + pw, slantFrom], slantTo, [x0, y0 + HOODIE.pocketHeight]], { pieceId: 'kangaroo_left' }));
  const edge = HOODIE.edgingRows / rpi;
  regions.push(...both('pocket_edging', 'stripeB', [[x0 + pw, slantFrom], slantTo, [slantTo[0] - edge, slantTo[1]], [x0 + pw - edge, slantFrom]], 'pocket_edging'));
  regions.push(...both('zip_placket', 'placket', rect(0, 0, placket, geo.zipLength), 'zip_placket'));

  const hood = geo.hood;
  if (hoodUp) {
    const width = Math.max(N + 2 * HOODIE.hoodBorder, hood.depth / 2);
    const crown = yTop + hood.height;
    const side: Point[] = [[0, yTop], [N, yTop], [width, yTop + hood.height * HOODIE.hoodBend], [width * HOODIE.crownRatio, crown], [0, crown]];
    regions.push(region('hood_left', 'hood', side, { pieceId: 'hood_left' }), region('hood_right', 'hood', mirrorX(side), { pieceId: 'hood_right' }));
    const cy = yTop + hood.height / 2;
    const a = width - HOODIE.hoodBorder;
    const b = hood.height / 2 - HOODIE.hoodBorder;
    regions.push(region('hood_border', 'hood', splitEllipse(cy, a, b, b), { holes: [splitEllipse(cy, a - HOODIE.hoodBorder, b - HOODIE.hoodBorder, b - HOODIE.hoodBorder)], pieceId: 'hood_border' }));
  } else {
    // The hood lies on the back: its sides show around the neck, the border along their edge.
    const side: Point[] = [[0, yTop - HOODIE.hoodBorder], [N, yTop], [N + HOODIE.hoodBorder * 2, yTop + HOODIE.hoodBorder], [0, yTop + 2 * HOODIE.hoodBorder]];
    regions.push(region('hood_left', 'hood', side, { pieceId: 'hood_left' }), region('hood_right', 'hood', mirrorX(side), { pieceId: 'hood_right' }));
    const border: Point[] = [[-N - 2 * HOODIE.hoodBorder, yTop + HOODIE.hoodBorder], [N + 2 * HOODIE.hoodBorder, yTop + HOODIE.hoodBorder], [N + 2 * HOODIE.hoodBorder, yTop + 2 * HOODIE.hoodBorder], [-N - 2 * HOODIE.hoodBorder, yTop + 2 * HOODIE.hoodBorder]];
    regions.push(region('hood_border', 'hood', border, { pieceId: 'hood_border' }));
  }
  const zippers = [{ path: [[0, 0], [0, geo.zipLength]] as Point[], halfWidth: placket / 2, colour: hex(HOODIE_STYLE.zipColour) }];
  return { status: 'illustration', view: 'front', regions, seams, finished: { ...draft.finished }, bounds: boundsOf(regions.map((r) => r.outline)), zippers };
}
