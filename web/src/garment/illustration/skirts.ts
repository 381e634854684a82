/** The skirts' pictures, front or back: the body from hem to band with its hip, and the waistband. */
import type { GarmentDraft } from '../model';
import type { Point } from '../numeric';
import type { IllustrationLandmark, GarmentIllustration, IllustrationView } from './model';
import { at3, boundsOf, rect, region } from './shapes';

export function skirtPicture(draft: GarmentDraft, view: IllustrationView): GarmentIllustration {
  const f = draft.finished;
  const length = f.length!;
  const band = f.bandHeight!;
  const hipY = length - f.hipDepth!;
  const [waist, hip, hem] = [f.waistCircumference! / 4, f.hipCircumference! / 4, f.hemCircumference! / 4];
  const top = length - band;
  const body: Point[] = [[-hem, 0], [hem, 0], [hip, hipY], [waist, top], [-waist, top], [-hip, hipY]];
  const regions = [
    region('body', 'body', body.map(at3), { pieceId: view === 'back' ? 'skirt_back' : 'skirt_front' }),
    region('waistband', 'waistband', rect(-waist, top, waist, length).map(at3), { pieceId: 'skirt_waistband' }),
  ];
  const landmarks: IllustrationLandmark[] = [
    { id: 'waist', y: length, halfWidth: waist }, { id: 'hip', y: hipY, halfWidth: hip }, { id: 'bandBottom', y: top, halfWidth: waist },
    ...(view === 'back' && f.slit! > 0 ? [{ id: 'slitTop', y: f.slit!, halfWidth: 0 }] : []),
  ];
  return {
    status: 'illustration', view, regions, seams: [[at3([-waist, top]), at3([waist, top])]], finished: { ...f }, bounds: boundsOf(regions.map((r) => r.outline)), landmarks,
  };
}
