/** The pictures of scarves and ponchos as worn: schematic, in inches from the finished sizes, y up from the lowest edge. */
import type { GarmentDraft } from '../model';
import { PI, cosDeg, sinDeg, type Point } from '../numeric';
import type { PonchoGeometry } from '../poncho/geometry';
import type { ScarfGeometry } from '../scarf/geometry';
import type { GarmentIllustration, IllustrationRegion } from './model';
import { at3, boundsOf, rect, region } from './shapes';

const CIRCLE_POINTS = 72;
/** The neck edging drawn around a poncho's opening. */
const NECK_FINISH = 0.4;

const circle = (cx: number, cy: number, r: number): Point[] =>
  Array.from({ length: CIRCLE_POINTS }, (_, i): Point => [cx + r * cosDeg((360 * i) / CIRCLE_POINTS), cy + r * sinDeg((360 * i) / CIRCLE_POINTS)]);

function picture(draft: GarmentDraft, regions: IllustrationRegion[], seams: Point[][]): GarmentIllustration {
  return { status: 'illustration', view: 'front', regions, seams: seams.map((s) => s.map(at3)), finished: { ...draft.finished }, bounds: boundsOf(regions.map((r) => r.outline)) };
}

/**
 * A scarf or wrap worn once round the neck, one end hanging behind the other,
 * or the infinity scarf as a ring.
 */
export function scarfPicture(geo: ScarfGeometry, draft: GarmentDraft): GarmentIllustration {
  const A = draft.finished.A!;
  const B = draft.finished.B!;
  if (geo.kind === 'infinity') {
    const outer = 0.72 * A + 1.6;
    const inner = Math.max(0.1, outer - A / 2);
    return picture(draft, [region('joined-loop', 'body', circle(0, outer, outer), { pieceId: 'body', holes: [circle(0, outer, inner)] })], [[[0, 0], [0, outer - inner]]]);
  }
  const n = geo.m.head / (2 * PI);
  // Once round the neck takes about the loop's outer length; the rest hangs in two ends.
  const hang = Math.max(A, (B - 4 * (n + A)) / 2);
  const top = A + hang;
  const regions = [
    region('worn-body', 'body', [[-n - A, 0], [-n, 0], [-n, top - A], [n + A, top - A], [n + A, top], [-n - A, top]], { pieceId: 'body' }),
    region('worn-end', 'body', rect(n, top - A - hang, n + A, top - A), { pieceId: 'body' }),
    region('fold', 'body', [[n, top - A], [n + A, top - A], [n + A, top]], { pieceId: 'body' }),
  ];
  return picture(draft, regions, [[[n, top - A], [n + A, top]]]);
}

/** A poncho as worn: the joined body, the back neck seen through the opening, and the neck edging or band. */
export function ponchoPicture(geo: PonchoGeometry, draft: GarmentDraft): GarmentIllustration {
  const f = draft.finished;
  if (geo.panels) {
    const [gap, front, back, width, length] = [f.A!, f.B!, f.C!, f.E!, f.H!];
    const body: Point[] = [[-width / 2, 0], [width / 2, 0], [width / 2, length], [gap / 2, length], [gap / 2, length - front], [-gap / 2, length - front], [-gap / 2, length], [-width / 2, length]];
    const finish: Point[] = [
      [-gap / 2 - NECK_FINISH, length], [-gap / 2 - NECK_FINISH, length - front - NECK_FINISH], [gap / 2 + NECK_FINISH, length - front - NECK_FINISH], [gap / 2 + NECK_FINISH, length],
      [gap / 2, length], [gap / 2, length - front], [-gap / 2, length - front], [-gap / 2, length],
    ];
    const regions = [
      region('joined_body', 'body', body, { pieceId: 'front_panel' }),
      region('back_neck', 'body', rect(-gap / 2, length - front, gap / 2, length - back), { pieceId: 'back_panel' }),
      region('neck_finish', 'neck', finish, { pieceId: 'neck_edging' }),
    ];
    return picture(draft, regions, [[[-width / 2, length], [-gap / 2, length]], [[gap / 2, length], [width / 2, length]]]);
  }
  const [neckHalf, drop, radius, band] = [f.B! / 2, f.D!, f.E!, f.C!];
  const hasBand = draft.pieces.some((p) => p.id === 'neck_band');
  const regions = [
    region('joined_body', 'body', [[-radius, 0], [radius, 0], [neckHalf + NECK_FINISH, drop], [-neckHalf - NECK_FINISH, drop]], { pieceId: 'circle_body' }),
    region('back_neck', 'body', rect(-neckHalf, drop - neckHalf / 2, neckHalf, drop), { pieceId: 'circle_body' }),
    region('neck_finish', 'neck', rect(-neckHalf - NECK_FINISH, drop, neckHalf + NECK_FINISH, drop + (hasBand ? Math.max(band, NECK_FINISH) : NECK_FINISH)), { pieceId: hasBand ? 'neck_band' : 'circle_body' }),
  ];
  return picture(draft, regions, [[[-radius, 0], [radius, 0]]]);
}
