/** The pictures of lounge pants, dresses and overalls: schematic, in inches from the finished sizes, y up from the hem. */
import type { GarmentDraft } from '../model';
import type { Point } from '../numeric';
import { DRESS_STYLE } from '../sizes';
import type { GarmentIllustration, IllustrationButton, IllustrationLandmark, IllustrationRegion, IllustrationView } from './model';
import { at3, boundsOf, mirrorX, rect, region } from './shapes';

const SIDES = [-1, 1] as const;

interface Legs {
  /** Heights: cuff top, knee, thigh, fork, hip, waist. */
  y: { cuff: number; knee: number; thigh: number; fork: number; hip: number; waist: number };
  /** Flat half widths of the whole garment at the hip and waist, and of one leg at ankle, knee and thigh. */
  w: { hip: number; waist: number; ankle: number; knee: number; thigh: number };
}

/** Both legs and the seat as one outline, each leg's widths scaled so the two thighs span the hip. */
function legsOutline({ y, w }: Legs): Point[] {
  const scale = Math.min(1, w.hip / (2 * w.thigh));
  const [ankle, knee, thigh] = [w.ankle * scale, w.knee * scale, w.thigh * scale];
  const centre = thigh;
  const right: Point[] = [[centre - knee, y.knee], [centre - ankle, y.cuff], [centre + ankle, y.cuff], [centre + knee, y.knee], [2 * thigh, y.thigh], [w.hip, y.hip], [w.waist, y.waist]];
  return [...mirrorX(right).reverse(), [0, y.fork], ...right];
}

function legLandmarks({ y, w }: Legs, top: number): IllustrationLandmark[] {
  return [
    { id: 'top', y: top, halfWidth: w.waist }, { id: 'waist', y: y.waist, halfWidth: w.waist }, { id: 'hip', y: y.hip, halfWidth: w.hip }, { id: 'fork', y: y.fork, halfWidth: w.hip },
    { id: 'thigh', y: y.thigh, halfWidth: 2 * w.thigh }, { id: 'knee', y: y.knee, halfWidth: w.knee }, { id: 'ankle', y: 0, halfWidth: w.ankle },
  ];
}

const cuffs = (legs: Legs, pieceId: string): IllustrationRegion[] => {
  const scale = Math.min(1, legs.w.hip / (2 * legs.w.thigh));
  const [centre, ankle] = [legs.w.thigh * scale, legs.w.ankle * scale];
  return SIDES.map((s, i) => region(`cuff_${s}`, 'cuffs', rect(s * centre - ankle, 0, s * centre + ankle, legs.y.cuff), { pieceId, copy: i }));
};

function picture(view: IllustrationView, draft: GarmentDraft, regions: IllustrationRegion[], seams: Point[][], landmarks: IllustrationLandmark[], buttons?: IllustrationButton[]): GarmentIllustration {
  return {
    status: 'illustration', view, regions, seams: seams.map((s) => s.map(at3)), finished: { ...draft.finished }, bounds: boundsOf(regions.map((r) => r.outline)), landmarks,
    ...(buttons ? { buttons } : {}),
  };
}

/** Lounge pants from the front: legs and seat, the casing above, cuffs below, the drawstring tied at the centre. */
export function pantsPicture(draft: GarmentDraft): GarmentIllustration {
  const f = draft.finished;
  const [J, K, I] = [f.J!, f.K!, f.I_cuffed!];
  const waist = f.outseam! - J;
  const fork = I;
  const legs: Legs = {
    y: { cuff: K, knee: K + (fork - K) / 2, thigh: fork - 1, fork, hip: fork + 0.2 * (waist - fork), waist },
    w: { hip: f.C! / 4, waist: f.B! / 4, ankle: f.H! / 4, knee: f.G! / 4, thigh: f.F! / 4 },
  };
  const top = waist + J;
  const regions = [
    region('body', 'body', legsOutline(legs), { pieceId: 'front_right' }),
    region('casing', 'casing', rect(-f.B! / 4, waist, f.B! / 4, top), { pieceId: 'casing' }),
    ...cuffs(legs, 'cuff'),
  ];
  if (draft.pieces.some((p) => p.id === 'drawstring')) {
    const knot: Point = [0, waist + J / 2];
    regions.push(region('drawstring_knot', 'drawstring', rect(-0.4, knot[1] - 0.15 * J, 0.4, knot[1] + 0.15 * J), { pieceId: 'drawstring' }));
    for (const s of SIDES) {
      regions.push(region(`drawstring_loop_${s}`, 'drawstring', [[0, knot[1]], [s * 1.5, knot[1] + 0.25 * J], [s * 1.5, knot[1] + 0.4 * J], [0, knot[1] + 0.05 * J]], { pieceId: 'drawstring' }));
      regions.push(region(`drawstring_tail_${s}`, 'drawstring', [[s * 0.1, knot[1]], [s * 0.3, knot[1]], [s * 0.8, knot[1] - 4], [s * 0.6, knot[1] - 4]], { pieceId: 'drawstring' }));
    }
  }
  return picture('front', draft, regions, [[[0, waist], [0, fork]], [[-f.B! / 4, waist], [f.B! / 4, waist]]], legLandmarks(legs, top));
}

/** The dress from the front or back: bodice over the skirt, the bands at the neck and armholes, the waist seam. */
export function dressPicture(draft: GarmentDraft, view: IllustrationView): GarmentIllustration {
  const f = draft.finished;
  const style = draft.garmentId === 'fit-flare-dress-girls' ? DRESS_STYLE.girls : DRESS_STYLE.womens;
  const S = f.skirtLength!;
  const H = f.bodiceLength!;
  const top = S + H;
  const [bust, waist, hip, hem] = [f.bustCircumference! / 4, f.waistCircumference! / 4, f.hipCircumference! / 4, f.hemCircumference! / 4];
  const shoulder = f.C! / 2;
  const neck = (f.C! * style.neckWidth) / 2;
  const underarm = S + H - draft.measurements.armholeDepth!;
  const bustY = underarm - Math.min(1, (underarm - S) / 4);
  const depth = view === 'back' ? style.backNeck : style.frontNeck;
  const band = f.bandWidth!;
  const dip = (d: number): Point[] => Array.from({ length: 9 }, (_, i): Point => {
    const t = i / 8;
    const x = neck * (1 - 2 * t);
    return [x, top - d * (1 - (2 * t - 1) ** 2)];
  });
  const neckline = dip(depth);
  const side: Point[] = [[waist, S], [bust, bustY], [bust, underarm], [shoulder, top - style.shoulderSlope]];
  // Up the right side, across the neckline from right to left, down the left side.
  const bodiceOutline: Point[] = [...side, ...neckline, ...mirrorX(side).reverse()];
  const below = neckline.map(([x, y]): Point => [x, y - band]).reverse();
  const skirt: Point[] = [[-hem, 0], [hem, 0], [hip, S - f.hipDepth!], [waist, S], [-waist, S], [-hip, S - f.hipDepth!]];
  const back = view === 'back';
  const regions = [
    region('bodice', 'body', bodiceOutline, { pieceId: back ? 'dress_back' : 'dress_front' }),
    region('skirt', 'skirt', skirt, { pieceId: back ? 'skirt_back' : 'skirt_front' }),
    region('neckband', 'neckband', [...neckline, ...below], { pieceId: 'dress_neckband' }),
    ...SIDES.map((s, i) => region(`armband_${s}`, 'armbands', [[s * bust, underarm], [s * shoulder, top - style.shoulderSlope], [s * (shoulder - band), top - style.shoulderSlope], [s * (bust - band), underarm]], { pieceId: 'dress_armband', copy: i })),
  ];
  const landmarks: IllustrationLandmark[] = [
    { id: 'waist', y: S, halfWidth: waist }, { id: 'bust', y: bustY, halfWidth: bust }, { id: 'underarm', y: underarm, halfWidth: bust },
    { id: 'hip', y: S - f.hipDepth!, halfWidth: hip }, { id: 'top', y: top, halfWidth: shoulder },
  ];
  // The bust points sit on the bust line, the spacing apart (the front only: the back has none).
  const spacing = draft.measurements.bustPointSpacing;
  if (!back && typeof spacing === 'number' && spacing > 0) landmarks.push({ id: 'apex', y: bustY, halfWidth: Math.min(spacing / 2, bust) });
  return picture(view, draft, regions, [[[-waist, S], [waist, S]]], landmarks);
}

/** Overalls from the front or back: legs, waistband, bib and its pocket, hip pockets, straps, cuffs and buttons. */
export function overallsPicture(draft: GarmentDraft, view: IllustrationView): GarmentIllustration {
  const f = draft.finished;
  const waist = f.inseam! + f.rise! - f.waistbandHeight!;
  const top = f.inseam! + f.rise!;
  const legs: Legs = {
    y: { cuff: f.cuffDepth!, knee: f.cuffDepth! + (f.inseam! - f.cuffDepth!) / 2, thigh: f.inseam! - 1, fork: f.inseam!, hip: f.inseam! + 0.35 * (waist - f.inseam!), waist },
    w: { hip: f.hip! / 4, waist: f.waist! / 4, ankle: f.legCircumference! / 4, knee: f.legCircumference! / 4, thigh: f.legCircumference! / 4 },
  };
  const back = view === 'back';
  const suffix = back ? 'back' : 'front';
  const bibW = f.bibWidth! / 2;
  const bibTop = top + f.bibHeight!;
  const strapW = f.strapWidth!;
  const strapRise = Math.min(f.strapLength! / 3, f.bibHeight!);
  const hipPocket = { w: f.hipPocketWidth!, h: f.hipPocketHeight! };
  const regions = [
    region('body', 'body', legsOutline(legs), { pieceId: back ? 'back_left' : 'front_right' }),
    region('waistband', 'waistband', rect(-f.waist! / 4, waist, f.waist! / 4, top), { pieceId: `waistband_${suffix}` }),
    region(`bib_${suffix}`, 'bib', rect(-bibW, top, bibW, bibTop), { pieceId: `bib_${suffix}` }),
    ...(back ? [] : [region('bib_pocket', 'pockets', rect(-f.pocketWidth! / 2, bibTop - 1 - f.pocketHeight!, f.pocketWidth! / 2, bibTop - 1), { pieceId: 'bib_pocket' })]),
    ...SIDES.map((s, i) => {
      const x0 = s * (f.hip! / 4 - 1);
      return region(`hip_pocket_${s}`, 'pockets', rect(Math.min(x0, x0 - s * hipPocket.w), waist - 0.5 - hipPocket.h, Math.max(x0, x0 - s * hipPocket.w), waist - 0.5), { pieceId: `hip_pocket_${suffix}`, copy: i });
    }),
    ...SIDES.map((s, i) => region(`strap_${s}`, 'straps', rect(Math.min(s * bibW, s * (bibW - strapW)), bibTop, Math.max(s * bibW, s * (bibW - strapW)), bibTop + strapRise), { pieceId: 'strap', copy: i })),
    ...cuffs(legs, 'cuff'),
  ];
  const buttons: IllustrationButton[] = back ? [] : [
    ...SIDES.map((s): IllustrationButton => ({ centre: at3([s * (bibW - strapW / 2), bibTop - strapW / 2]), diameter: f.buttonDiameter! })),
    ...SIDES.map((s): IllustrationButton => ({ centre: at3([s * (f.waist! / 4 - f.buttonOverlap! / 2), (waist + top) / 2]), diameter: f.buttonDiameter! })),
  ];
  return picture(view, draft, regions, [[[0, waist], [0, f.inseam!]], [[-f.waist! / 4, top], [f.waist! / 4, top]]], legLandmarks(legs, bibTop), buttons.length > 0 ? buttons : undefined);
}
