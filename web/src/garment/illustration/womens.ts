/**
 * The women's varsity jacket as layers, each hung from its seam: sleeves at the
 * chosen angle, striped cuffs, waistband and collar, and in front the snap band
 * and welt pockets. The bust short rows add their height to the front.
 */
import type { GarmentDraft, GarmentInput } from '../model';
import { type Point } from '../numeric';
import { backOutline, snapPositions } from '../jacket/pieces';
import type { WomensGeometry } from '../womens/geometry';
import { shortRowsOf } from '../womens/bust';
import type { FinishedGarmentLayer, FinishedGarmentLayers, IllustrationRegion, IllustrationView } from './model';
import { arcStrips, bandStrips, boundsOf, fullArc, hangingSleeve, hemBand, mirrorX, raise, rect } from './shapes';

export const SLEEVE_ANGLE = { lo: 30, hi: 80, preset: 60 } as const;

export const sleeveAngleAllowed = (angle: number): boolean => Number.isFinite(angle) && angle >= SLEEVE_ANGLE.lo && angle <= SLEEVE_ANGLE.hi;

const layer = (r: IllustrationRegion, joins?: string): FinishedGarmentLayer => ({ id: r.id, section: r.section, polygon: r.outline, ...(joins ? { joins } : {}) });

export function womensPicture(geo: WomensGeometry, draft: GarmentDraft, input: GarmentInput, view: IllustrationView, angle: number): FinishedGarmentLayers {
  const h = geo.waistbandHeight;
  const half = geo.band / 2;
  const columns = (id: string) => draft.pieces.find((p) => p.id === id)?.sectionByColumn;
  const layers: FinishedGarmentLayer[] = [];
  for (const [side, sign] of [['left', -1], ['right', 1]] as const) {
    const s = hangingSleeve({
      shoulder: [geo.C2, geo.ySp + h], angle, halfTop: geo.halfBicep, halfBottom: geo.halfSleeveBottom, length: geo.sleeveTop, cuffHeight: geo.cuffHeight, cuffHalfWidth: geo.halfCuff / 2,
    }, sign);
    layers.push(layer({ id: `sleeve_${side}`, section: 'sleeves', outline: s.sleeve }, 'body.armhole'));
    for (const strip of bandStrips(`cuff_${side}`, 'cuffs', s.cuff, columns('cuff'))) layers.push(layer(strip, `sleeve_${side}.bottom`));
  }
  const front = view === 'front';
  // The front neck starts half the snap band out from the centre, where the band takes over.
  const neck = front ? geo.frontArc.map(([x, y]): Point => [x + half, y]) : geo.backArc;
  layers.push(layer({ id: 'body', section: 'body', outline: raise(backOutline(geo, neck), h) }));
  for (const strip of bandStrips('waistband', 'waistband', hemBand(geo.closedWaistband / 4, geo.E2, h), columns('waistband'))) layers.push(layer(strip, 'body.hem'));
  const top = geo.yHps + h;
  const pocketSlits: Point[][] = [];
  if (front) {
    layers.push(layer({ id: 'snap_band', section: 'body', outline: rect(-half, 0, half, h + geo.cfEdge) }, 'front.center'));
    if (geo.pockets !== false) {
      for (const [side, sign] of [['right', -1], ['left', 1]] as const) {
        const [bx, by] = geo.slitBottom;
        const [tx, ty] = geo.slitTop;
        const welt: Point[] = [[half + bx, h + by], [half + bx + geo.weltWidth, h + by], [half + tx + geo.weltWidth, h + ty], [half + tx, h + ty]];
        layers.push(layer({ id: `pocket_${side}`, section: 'pockets', outline: welt.map(([x, y]): Point => [x * sign, y]) }, 'front.pocketSlit'));
        pocketSlits.push([[(half + bx) * sign, h + by], [(half + tx) * sign, h + ty]]);
      }
    }
    const inside = [...raise(fullArc(geo.frontArc), top).map(([x, y]): Point => [x + Math.sign(x) * half, y]), ...raise(fullArc(geo.backArc), top).reverse()];
    layers.push(layer({ id: 'collar_inside', section: 'collar', outline: inside }, 'body.neck'));
  }
  const collarArc = raise(neck, top);
  for (const [i, arc] of [mirrorX(collarArc), collarArc].entries()) {
    for (const strip of arcStrips(`collar_${i}`, 'collar', arc, geo.collarHeight, [0, 1], columns('collar'))) layers.push(layer(strip, front ? 'body.neck' : 'back.neck'));
  }
  const snaps = front ? snapPositions(geo).map((y): Point => [0, y]) : [];
  // The bust points, on the front only: the pattern's point is measured from the snap band's middle.
  const landmarks = front ? [{ id: 'apex', y: geo.bustPoint[1] + h, halfWidth: geo.bustPoint[0] + half }] : undefined;
  return {
    kind: 'finishedGarment', view, units: 'in', status: 'illustration', finished: { ...draft.finished }, layers, snaps, pocketSlits,
    bounds: boundsOf(layers.map((l) => l.polygon)), bustExtraHeightIn: shortRowsOf(input.cup ?? 'B') / geo.gauge.rpi, frontLap: 'rightOverLeft', gauge: { ...draft.gauge },
    ...(landmarks ? { landmarks } : {}),
  };
}
