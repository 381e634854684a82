/** The hats' pictures from the front: the body from its side profile, then the brim or the earflaps and edge round. */
import type { GarmentDraft } from '../model';
import type { Point } from '../numeric';
import type { HatGeometry } from '../hat/geometry';
import type { GarmentIllustration, IllustrationRegion } from './model';
import { at3, boundsOf, mirrorX, rect, region } from './shapes';

/** A folded brim shows a little wider than the body each side. */
const FOLDED_BRIM_FLARE = 0.14;
/** Where the fold line sits, as a part of the brim's height. */
const FOLD_LINE_AT = 0.82;

export function hatPicture(geo: HatGeometry, draft: GarmentDraft): GarmentIllustration {
  const profile = geo.profile;
  const bottom = profile[profile.length - 1]![1];
  // The profile runs from the crown top down to the brim edge; the picture stands on the brim edge.
  const right = profile.slice(0, -1).map(([x, y]): Point => [x, y - bottom]);
  const regions: IllustrationRegion[] = [];
  const seams: Point[][] = [];
  const j = Math.max(...profile.map(([x]) => x));
  const brimTop = geo.brimHeight;
  regions.push(region('body', 'body', [...right.map(at3), ...mirrorX(right).reverse().map(at3)], { pieceId: 'hat_body' }));
  if (geo.brim) {
    const half = j + (geo.brim.folded ? FOLDED_BRIM_FLARE : 0);
    regions.push(region('brim', 'brim', rect(-half, 0, half, brimTop).map(at3), { pieceId: 'hat_brim' }));
    seams.push([at3([-j, brimTop]), at3([j, brimTop])]);
    if (geo.brim.folded) seams.push([at3([-half, FOLD_LINE_AT * brimTop]), at3([half, FOLD_LINE_AT * brimTop])]);
  }
  if (geo.flaps) {
    const width = draft.finished.J!;
    const length = draft.finished.I!;
    for (const side of [-1, 1] as const) {
      const centre = side * (j - width / 2);
      const flap: Point[] = [[centre - width / 2, 0], [centre + width / 2, 0], [centre, -length]];
      regions.push(region(`flap_${side}`, 'earflaps', flap.map(at3), { pieceId: 'hat_earflap', copy: side < 0 ? 0 : 1 }));
      seams.push([at3([centre - width / 2, 0]), at3([centre + width / 2, 0])]);
    }
    const edge = 1 / geo.gauge.rpi;
    regions.push(region('edging', 'edging', rect(-j, -edge, j, 0).map(at3), { pieceId: 'hat_edging' }));
  }
  return { status: 'illustration', view: 'front', regions, seams, finished: { ...draft.finished }, bounds: boundsOf(regions.map((r) => r.outline)) };
}
