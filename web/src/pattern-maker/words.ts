// Labels the steps share: audiences, sizes, fits, fields, units and lengths.
import type { Lookup } from '../strings';
import type { GarmentTemplate } from '../garment';
import type { WizardEntry } from './entries';
import { roundTo, type LengthUnit } from './parse';

export const audienceName = (t: Lookup, audience: string) => t(`pm.audience.${audience}`);
export const sizeName = (t: Lookup, entry: WizardEntry, size: string) => (entry.sizeWords ? t(`pm.size.${size}`) : size);
export const fieldName = (t: Lookup, field: string) => t(`pm.field.${field}`);
export const unitName = (t: Lookup, unit: LengthUnit) => t(`pm.unit.${unit}`);

export function fitName(t: Lookup, entry: WizardEntry, fit: string): string {
  const word = entry.fitWords?.[fit];
  return word ? t(`pm.fitWord.${word}`) : t(`pm.fit.${fit}.short`);
}

/** A finished length in the unit: centimetres whole, inches to the half inch, one decimal at most. */
export function finishedText(inches: number, unit: LengthUnit): string {
  return unit === 'cm' ? String(Math.round(inches * 2.54)) : String(roundTo(Math.round(inches * 2) / 2, 1));
}

export function lengthText(inches: number, unit: LengthUnit): string {
  return unit === 'cm' ? String(roundTo(inches * 2.54, 1)) : String(roundTo(inches, 2));
}

/** The fit's ease at a size, in inches (hats give a fraction of the head). */
export function easeOf(template: GarmentTemplate, fitId: string, size: string): number {
  const fit = template.fits.find((f) => f.id === fitId);
  if (!fit) return 0;
  return fit.easeBySize && Object.hasOwn(fit.easeBySize, size) ? fit.easeBySize[size]! : fit.ease;
}
