// Which measuring marks the figure shows: those of the entry's numbered fields that have one.
import { hatMarks, topAnchors, topMarks, type MeasuringMark } from '../garment/illustration/measure-marks';
import type { GarmentLayers } from '../garment/illustration/layers';
import type { WizardEntry } from './entries';

export function figureMarks(entry: WizardEntry, layers: GarmentLayers): { n: number; mark: MeasuringMark }[] {
  let marks: Record<string, MeasuringMark> = {};
  if (entry.cardId === 'hat') marks = hatMarks(layers);
  else {
    const anchors = topAnchors(layers);
    if (anchors && ['varsity', 'pullover', 'cardigan'].includes(entry.cardId)) marks = topMarks(layers, anchors);
  }
  return entry.numbers.filter((n) => Object.hasOwn(marks, n.field)).map((n) => ({ n: n.n, mark: marks[n.field]! }));
}
