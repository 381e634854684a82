/**
 * Pictures of the dropped-shoulder tops seen from the front: the body from its
 * hem band up, sleeves hanging at 45° from the shoulder points with their cuffs,
 * and each family's neck, bands, pockets and fastenings.
 */
import type { GarmentDraft, GarmentInput, GarmentPiece } from '../model';
import type { Point } from '../numeric';
import { backOutline, everyTenth, type BodyShape } from '../jacket/pieces';
import type { JacketGeometry } from '../jacket/geometry';
import type { PulloverGeometry } from '../pullover/geometry';
import type { KidsGeometry } from '../kids/geometry';
import type { KidsJacketGeometry } from '../kids/jacket-geometry';
import { CARDIGAN, HOOD, type CardiganGeometry } from '../cardigan/geometry';
import { cardiganBandOf, pocketEdge } from '../cardigan/pieces';
import type { GarmentIllustration, IllustrationRegion } from './model';
import { arcBand, arcStrips, bandStrips, boundsOf, fullArc, hangingSleeve, hemBand, mirrorX, neckRing, raise, rect, region, splitEllipse } from './shapes';

export const DROP_SLEEVE_ANGLE = 45;

const pieceOf = (draft: GarmentDraft, id: string): GarmentPiece | undefined => draft.pieces.find((p) => p.id === id);
const columnsOf = (draft: GarmentDraft, id: string): string[] | undefined => pieceOf(draft, id)?.sectionByColumn;

interface DropTop extends BodyShape {
  armholeCurve: Point[];
  backArc: Point[];
  halfBicep: number;
  halfSleeveBottom: number;
  sleeveTop: number;
}

/** The sleeves and cuffs on both sides (−1 left, 1 right) and the armhole seams. */
function sleevesOf(geo: DropTop, bandHeight: number, cuffHeight: number, cuffCircumference: number, cuffColumns: readonly string[] | undefined) {
  const regions: IllustrationRegion[] = [];
  const seams: Point[][] = [];
  for (const side of [-1, 1] as const) {
    const s = hangingSleeve({
      shoulder: [geo.C2, geo.ySp + bandHeight], angle: DROP_SLEEVE_ANGLE, halfTop: geo.halfBicep, halfBottom: geo.halfSleeveBottom, length: geo.sleeveTop,
      cuffHeight, cuffHalfWidth: cuffCircumference / 4,
    }, side);
    const copy = side === -1 ? 0 : 1;
    regions.push(region(`sleeve_${side}`, 'sleeves', s.sleeve, { pieceId: 'sleeve', copy }));
    regions.push(...bandStrips(`cuff_${side}`, 'cuffs', s.cuff, cuffColumns, { pieceId: 'cuff', copy }));
    const curve = raise(everyTenth(geo.armholeCurve), bandHeight);
    seams.push(side === 1 ? curve : mirrorX(curve));
  }
  return { regions, seams };
}

function finish(draft: GarmentDraft, regions: IllustrationRegion[], seams: Point[][], extra: Partial<GarmentIllustration> = {}): GarmentIllustration {
  const outlines = regions.map((r) => r.outline);
  return { status: 'illustration', view: 'front', regions, seams, finished: { ...draft.finished }, bounds: boundsOf(outlines), ...extra };
}

export function pulloverPicture(geo: PulloverGeometry, draft: GarmentDraft): GarmentIllustration {
  const h = geo.hemHeight;
  const arms = sleevesOf(geo, h, geo.cuffHeight, geo.cuffCircumference, columnsOf(draft, 'cuff'));
  const ring = neckRing(geo.yHps + h, geo.A2, geo.backNeckDrop, geo.frontNeckDrop, geo.neckbandHeight);
  const regions = [
    ...arms.regions,
    region('body', 'body', raise(backOutline(geo, geo.frontArc), h), { pieceId: 'front' }),
    ...bandStrips('hem', 'hem', hemBand(geo.fin.F! / 2, geo.E2, h), columnsOf(draft, 'hem_rib'), { pieceId: 'hem_rib' }),
    region('neckband', 'neckband', ring.outline, { holes: [ring.hole], pieceId: 'neckband' }),
  ];
  return finish(draft, regions, arms.seams);
}

export function kidsPulloverPicture(geo: KidsGeometry, draft: GarmentDraft): GarmentIllustration {
  const h = geo.hemHeight;
  const neck = geo.neck;
  const shape = { ...geo, backArc: neck.backArc };
  const arms = sleevesOf(shape, h, geo.cuffHeight, geo.cuff, columnsOf(draft, 'cuff'));
  const top = geo.yHps + h;
  const regions = [...arms.regions, region('body', 'body', raise(backOutline(shape, neck.frontArc), h), { pieceId: 'front' })];
  const seams = [...arms.seams];
  if (neck.kind === 'envelope') {
    const front = neck.frontWidth / 2;
    const back = neck.backWidth / 2;
    for (const side of [-1, 1] as const) {
      const lap = rect(front, geo.ySp + h, back, top).map(([x, y]): Point => [x * side, y]);
      regions.push(region(`lap_${side}`, 'body', lap, { pieceId: 'front' }));
      seams.push([[front * side, geo.ySp + h], [front * side, top]]);
    }
    regions.push(region('neck_trim_back', 'neckband', arcBand(raise(fullArc(neck.backArc), top), [0, geo.trimHeight]), { pieceId: 'neck_trim_back' }));
    regions.push(region('neck_trim_front', 'neckband', arcBand(raise(fullArc(neck.frontArc), top), [0, -geo.trimHeight]), { pieceId: 'neck_trim_front' }));
  } else {
    const ring = neckRing(top, geo.A2, geo.backNeckDrop, neck.frontDrop, geo.trimHeight);
    regions.push(region('neckband', 'neckband', ring.outline, { holes: [ring.hole], pieceId: 'neckband' }));
  }
  regions.push(...bandStrips('hem', 'hem', hemBand(geo.hemLength / 4, geo.E2, h), columnsOf(draft, 'hem_rib'), { pieceId: 'hem_rib' }));
  return finish(draft, regions, seams);
}

/** A jacket front's outline, centre-front edge at x = 0, its neck reaching the centre. */
function frontOutlineOf(geo: JacketGeometry, neckTo: readonly Point[]): Point[] {
  const half = geo.band / 2;
  const curve = everyTenth(geo.armholeCurve, geo.step > 0 ? 2 : 0).map(([x, y]): Point => [x - half, y]);
  return [[0, 0], [geo.frontHem, 0], [geo.D2 - half, geo.yUa - 1], ...curve, [geo.A2 - half, geo.yHps], ...neckTo];
}

export function kidsJacketPicture(geo: KidsJacketGeometry, draft: GarmentDraft): GarmentIllustration {
  const h = geo.waistbandHeight;
  const half = geo.band / 2;
  const arms = sleevesOf(geo, h, geo.cuffHeight, geo.cuffCircumference, columnsOf(draft, 'cuff'));
  const top = geo.yHps + h;
  const frontNeck = geo.frontArc.map(([x, y]): Point => [x, y + geo.yHps]).reverse();
  const right = raise(frontOutlineOf(geo, frontNeck), h, half);
  const regions: IllustrationRegion[] = [
    ...arms.regions,
    region('body_-1', 'body', mirrorX(right), { pieceId: 'front_right' }),
    region('body_1', 'body', right, { pieceId: 'front_left' }),
    region('snap_band', pieceOf(draft, 'snap_band')?.section ?? 'body', rect(-half, 0, half, h + geo.cfEdge), { pieceId: 'snap_band' }),
  ];
  if (geo.pockets && pieceOf(draft, 'pocket_welt')) {
    for (const side of [-1, 1] as const) {
      const [bx, by] = geo.slitBottom;
      const [tx, ty] = geo.slitTop;
      const welt: Point[] = [[half + bx, h + by], [half + bx + geo.weltWidth, h + by], [half + tx + geo.weltWidth, h + ty], [half + tx, h + ty]];
      regions.push(region(`welt_${side}`, 'pockets', welt.map(([x, y]): Point => [x * side, y]), { pieceId: 'pocket_welt', copy: side === -1 ? 0 : 1 }));
    }
  }
  const backNeck = raise(fullArc(geo.backArc), top);
  const frontArc = raise(geo.frontArc, top, half);
  regions.push(region('collar_inside', 'collar', [...raise(fullArc(geo.frontArc), top).map(([x, y]): Point => [x + Math.sign(x) * half, y]), ...backNeck.slice().reverse()], { pieceId: 'collar' }));
  regions.push(region('collar_back', 'collar', arcBand(backNeck, [0, geo.collarHeight]), { pieceId: 'collar' }));
  const collarColumns = columnsOf(draft, 'collar');
  regions.push(...arcStrips('collar_-1', 'collar', mirrorX(frontArc), geo.collarHeight, [0, 1], collarColumns, { pieceId: 'collar' }));
  regions.push(...arcStrips('collar_1', 'collar', frontArc, geo.collarHeight, [0, 1], collarColumns, { pieceId: 'collar' }));
  regions.push(...bandStrips('hem', 'waistband', hemBand(geo.closedWaistband / 4, geo.E2, h), columnsOf(draft, 'waistband'), { pieceId: 'waistband' }));
  const ribs = [...frontArc, ...mirrorX(frontArc)].filter((_, i) => i % 10 === 0).map(([x, y]): Point[] => [[x, y], [x, y + geo.collarHeight]]);
  const snaps = geo.snaps.positions.map((y): Point => [0, y]);
  return finish(draft, regions, arms.seams, { ribs, snaps });
}

export function cardiganPicture(geo: CardiganGeometry, draft: GarmentDraft, input: GarmentInput): GarmentIllustration {
  const h = CARDIGAN.hem;
  const half = geo.band / 2;
  const arms = sleevesOf(geo, h, CARDIGAN.cuff, geo.cuffCircumference, columnsOf(draft, 'cuff'));
  const right = raise(frontOutlineOf(geo, [[0, geo.yV]]), h, half);
  const vTop = geo.yHps + h;
  const vBand: Point[] = [[-half, geo.yV + h], [half, geo.yV + h], [geo.A2, vTop], [geo.A2 - geo.band, vTop]];
  const regions: IllustrationRegion[] = [
    ...arms.regions,
    region('front_-1', 'body', mirrorX(right), { pieceId: 'front_right' }),
    region('front_1', 'body', right, { pieceId: 'front_left' }),
    region('v_band_-1', 'frontBand', mirrorX(vBand), { pieceId: 'front_neck_band' }),
    region('v_band_1', 'frontBand', vBand, { pieceId: 'front_neck_band' }),
    region('front_band', 'frontBand', rect(-half, 0, half, geo.yV + h), { pieceId: 'front_neck_band' }),
  ];
  if (input.pockets !== false) {
    const x0 = half + pocketEdge(geo);
    const pocket = rect(x0, h + CARDIGAN.pocketAboveRib, x0 + geo.pocketWidth, h + CARDIGAN.pocketAboveRib + geo.pocketHeight);
    regions.push(region('pocket_-1', 'pockets', mirrorX(pocket), { pieceId: 'patch_pocket', copy: 0 }));
    regions.push(region('pocket_1', 'pockets', pocket, { pieceId: 'patch_pocket', copy: 1 }));
  }
  regions.push(...bandStrips('hem', 'hem', hemBand(geo.fin.F! / 2, geo.E2, h), columnsOf(draft, 'hem_rib'), { pieceId: 'hem_rib' }));
  if (geo.hood) {
    // The hood up: each side from the neck to the head's height, its rim around the face.
    const width = Math.max(geo.A2 + HOOD.rim, geo.hood.head / 6 + HOOD.rim);
    const hoodTop = vTop + geo.hood.height;
    const side: Point[] = [[0, vTop - geo.backNeckDrop], [geo.A2, vTop], [width, vTop + geo.hood.height / 2], [width * 0.8, hoodTop], [0, hoodTop]];
    regions.push(region('hood_left', 'hood', side, { pieceId: 'hood_left' }));
    regions.push(region('hood_right', 'hood', mirrorX(side), { pieceId: 'hood_right' }));
    const face = splitEllipse(vTop + geo.hood.height / 2, width - HOOD.rim, geo.hood.height / 2 - HOOD.rim, geo.hood.height / 2 - HOOD.rim);
    const inner = splitEllipse(vTop + geo.hood.height / 2, width - 2 * HOOD.rim, geo.hood.height / 2 - 2 * HOOD.rim, geo.hood.height / 2 - 2 * HOOD.rim);
    regions.push(region('hood_band', 'hoodRim', face, { holes: [inner], pieceId: 'hood_rib' }));
  }
  const { band } = cardiganBandOf(geo);
  const spi = geo.gauge.spi;
  const diameter = geo.hood ? HOOD.button : CARDIGAN.buttonDiameter;
  const buttons = band.holeStarts.map((s) => ({ centre: [0, h + (s + band.holeStitches / 2) / spi] as Point, diameter }));
  return finish(draft, regions, arms.seams, { buttons });
}

