/** The men's jacket's geometry summary, which the wizard turns into its finished-garment picture. */
import { geometryOf, validateJacket } from './jacket/validate';
import { DEFAULT_STRIPE_ORDER } from './jacket/geometry';
import type { GarmentInput } from './model';
import { roundCount, roundTo, type Point } from './numeric';

const pts = (p: readonly Point[]): Point[] => p.map(([x, y]) => [roundTo(x, 3), roundTo(y, 3)]);

/** Null when the request has errors or fails a geometry check. */
export function jacketGeometrySummary(input: unknown): Record<string, unknown> | null {
  if (validateJacket(input).errors.length > 0) return null;
  const req = input as GarmentInput;
  const geo = geometryOf(req);
  const stripes = req.stripes === 'plain' ? [] : Array.isArray(req.stripeOrder) ? [...req.stripeOrder] : [...DEFAULT_STRIPE_ORDER];
  const ribStitches = roundCount(geo.gauge.spi * geo.waistbandHeight);
  return {
    fin: { ...geo.fin },
    yHps: geo.yHps, ySp: geo.ySp, yUa: geo.yUa, ahd: geo.ahd, backNeckDrop: geo.backNeckDrop, frontNeckDrop: geo.frontNeckDrop,
    D2: geo.D2, E2: geo.E2, C2: geo.C2, A2: geo.A2,
    armholeCurve: pts(geo.armholeCurve), capHeight: geo.capHeight, halfBicep: geo.halfBicep, halfSleeveBottom: geo.halfSleeveBottom, sleeveTop: geo.sleeveTop,
    backNeckArc: pts(geo.backArc), pocketSlit: { bottom: pts([geo.slitBottom])[0], top: pts([geo.slitTop])[0] }, band: geo.band, cfEdge: geo.cfEdge,
    waistbandHeight: geo.waistbandHeight, cuffHeight: geo.cuffHeight, collarHeight: geo.collarHeight, halfCuff: geo.halfCuff, F: geo.F,
    measurements: { ...geo.m }, stripeOrder: stripes, stripePad: Math.max(0, ribStitches - stripes.length),
  };
}
