/** Finished measurements as labelled fields, for export with the charts. */
import type { FinishedRecord, MeasurementField } from './model';

const LETTERS: Readonly<Record<string, [string, string]>> = {
  A: ['neckWidth', 'Neck width'],
  B: ['collarHeight', 'Collar height'],
  C: ['shoulderWidth', 'Shoulder width'],
  D: ['chestWidth', 'Chest flat width'],
  E: ['hemWidth', 'Hem flat width'],
  F: ['waistbandWidthClosed', 'Waistband flat width'],
  G: ['sleeveLengthIncludingCuff', 'Sleeve length'],
  H: ['cuffHeight', 'Cuff height'],
  I: ['armholeStraightSeam', 'Armhole straight seam'],
  J: ['totalLength', 'Length from shoulder'],
  K: ['weltWidth', 'Pocket welt width'],
  L: ['pocketLength', 'Pocket opening length'],
};

/** Named keys with their own label keys and labels. */
const NAMED: Readonly<Record<string, [string, string, string]>> = {
  centreBackNeckToCuff: ['centreBackNeckToCuff', 'print.sizes.finished.cbnToCuff', 'Centre back neck to cuff'],
  armholeDepth: ['armholeDepth', 'print.sizes.finished.armholeDepthVertical', 'Armhole depth'],
};

/** Keys that name the body field they compare with. */
const BODY_MEANING: Readonly<Record<string, string>> = {
  chestCircumference: 'chest',
  bustCircumference: 'bust',
  hipCircumference: 'hips',
  waistCircumference: 'waist',
};

export const DRAFTING_ONLY: ReadonlySet<string> = new Set([
  'armholeOffset', 'shoulderDrop', 'shoulderDropCap', 'bodyMidChest', 'bodyMidBust', 'bodyAtBandCentre', 'highHipEstimate', 'easeChestOverMid',
  'easeChestOverTop', 'easeBustOverMid', 'shoulderOverCrossBack',
]);

/** "waistbandClosed_circumference" → "Waistband closed circumference". */
export function labelFromKey(key: string): string {
  const words = key
    .replace(/[_-]+/g, ' ')
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .trim()
    .toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

/** A family's own names for its letters: meaning, label and whether the field is for drafting only. */
export type LetterNames = Readonly<Record<string, readonly [meaning: string, label: string, draftingOnly?: boolean]>>;

export function measurementFields(finished: FinishedRecord, familyLetters?: LetterNames): MeasurementField[] {
  const out: MeasurementField[] = [];
  const seen = new Set<string>();
  for (const [field, value] of Object.entries(finished)) {
    if (!Number.isFinite(value)) continue;
    let meaning = field;
    let labelKey = `print.sizes.finished.${field}`;
    let label = labelFromKey(field);
    if (familyLetters && Object.hasOwn(familyLetters, field)) {
      const [m, l, draftingOnly] = familyLetters[field]!;
      if (seen.has(m)) continue;
      seen.add(m);
      out.push({ field, meaning: m, label: l, labelKey: `print.sizes.finished.${field}`, visibility: draftingOnly ? 'drafting' : 'finished', value });
      continue;
    }
    if (Object.hasOwn(LETTERS, field)) {
      [meaning, label] = LETTERS[field]!;
      labelKey = `print.sizes.finished.${field}`;
    } else if (Object.hasOwn(NAMED, field)) {
      [meaning, labelKey, label] = NAMED[field]!;
    } else if (Object.hasOwn(BODY_MEANING, field)) meaning = BODY_MEANING[field]!;
    const letterMeaning = Object.values(LETTERS).find(([m]) => m === field);
    if (letterMeaning) meaning = letterMeaning[0];
    if (seen.has(meaning)) continue;
    seen.add(meaning);
    out.push({ field, meaning, label, labelKey, visibility: DRAFTING_ONLY.has(field) ? 'drafting' : 'finished', value });
  }
  return out;
}
