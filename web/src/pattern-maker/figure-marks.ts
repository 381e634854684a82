// Which measuring marks the figure shows: those of the entry's numbered fields that have one.
import {
  dressMarks, hatMarks, hoodieMarks, legMarks, ponchoMarks, scarfMarks, skirtMarks, topAnchors, topMarks, type MeasuringMark,
} from '../garment/illustration/measure-marks';
import type { GarmentLayers } from '../garment/illustration/layers';
import type { WizardEntry } from './entries';

/** The families with marks of their own; the tops take theirs from the anchors. */
const FAMILY_MARKS: Readonly<Record<string, (g: GarmentLayers) => Record<string, MeasuringMark>>> = {
  hat: hatMarks, scarf: scarfMarks, poncho: ponchoMarks, pants: legMarks, overalls: legMarks, skirt: skirtMarks, dress: dressMarks, zipHoodHoodie: hoodieMarks,
};

export function figureMarks(entry: WizardEntry, layers: GarmentLayers): { n: number; mark: MeasuringMark }[] {
  const family = Object.hasOwn(FAMILY_MARKS, entry.cardId) ? FAMILY_MARKS[entry.cardId] : undefined;
  let marks: Record<string, MeasuringMark> = {};
  if (family) marks = family(layers);
  else {
    const anchors = topAnchors(layers);
    if (anchors && ['varsity', 'pullover', 'cardigan'].includes(entry.cardId)) marks = topMarks(layers, anchors);
  }
  return entry.numbers.filter((n) => Object.hasOwn(marks, n.field)).map((n) => ({ n: n.n, mark: marks[n.field]! }));
}
