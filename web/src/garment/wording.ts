/**
 * The garment text source: the US table, and the UK wording made of the US
 * table with the UK overlay laid over it. A key without text comes back as the
 * key itself; a {name} placeholder without a value is left as it stands.
 */
import type { GarmentWording } from './model';
import { fillGarmentPlaceholders, toUkSpelling } from '../instructions';
import { GARMENT_TEXT_US } from './texts-us';

/** The UK overlay: every US text whose spelling differs. */
export const GARMENT_TEXT_UK_OVERLAY: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(
    Object.entries(GARMENT_TEXT_US)
      .map(([k, v]) => [k, toUkSpelling(v)] as const)
      .filter(([k, v]) => v !== GARMENT_TEXT_US[k]),
  ),
);

/** A wording over a table (own keys only: "__proto__" or "constructor" are just missing keys). */
export function makeWording(table: Readonly<Record<string, string>>): GarmentWording {
  return {
    has: (key) => Object.hasOwn(table, key),
    text: (key, values) => (Object.hasOwn(table, key) ? fillGarmentPlaceholders(table[key]!, values) : key),
  };
}

export const US_GARMENT_WORDING: GarmentWording = makeWording(GARMENT_TEXT_US);
export const UK_GARMENT_WORDING: GarmentWording = makeWording({ ...GARMENT_TEXT_US, ...GARMENT_TEXT_UK_OVERLAY });

export const garmentWording = (terms: 'US' | 'UK' = 'US'): GarmentWording => (terms === 'UK' ? UK_GARMENT_WORDING : US_GARMENT_WORDING);
