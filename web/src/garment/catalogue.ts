/**
 * The catalogue data of the thirty garment templates: sizes, fits, stitches,
 * colour sections, gauges and the wizard's families. Operations are attached
 * in the registry.
 */
import type { BodyWorksheet, FitOption, GarmentGauge, GarmentTemplate, SectionDef, Shape, StitchOption } from './model';
import { HAT_FIT_EASE, HAT_RULES, HAT_SIZES, KIDS_EASE, KIDS_SIZES, hatFitsFor } from './sizes';
import { BEANIE_ID, hatFitsOffered } from './hat/geometry';

/** A template's data without its operations. */
export type CatalogueEntry = Omit<GarmentTemplate, 'prefill' | 'validate' | 'finishedMeasurements' | 'draft'>;

const ADULT = ['XS', 'S', 'M', 'L', 'XL', '2X', '3X', '4X', '5X'] as const;
const WOMENS_JACKET = ADULT.slice(0, 8);
const HAT = ['NB', '3M', '6M', '12M', '2Y', '3Y', '5Y', 'XS', 'S', 'M', 'L', 'XL'] as const;
const SCARF = ['child', 'youth', 'teen', 'adult-s', 'adult-m', 'adult-l'] as const;
const KIDS_TWO = ['2', '4', '6', '8', '10', '12', '14', '16'] as const;
const DRESS = ['XS', 'S', 'M', 'L', 'XL', '2XL', '3XL'] as const;

const g = (stitchesPer4in: number, rowsPer4in: number): GarmentGauge => ({ stitchesPer4in, rowsPer4in });
const fit = (id: string, ease: number, available = true, extra: Partial<FitOption> = {}): FitOption => ({ id, available, ease, ...extra });
const st = (id: string, available = true): StitchOption => ({ id, available });
const sec = (id: string, fallback: string | null, def?: [string, string]): SectionDef => ({ id, fallback, ...(def ? { default: { name: def[0], hex: def[1] } } : {}) });

const SC_ONLY = [st('sc'), st('hdc', false)];
const JACKET_FITS = [fit('classic', 9), fit('snug', 5, false), fit('roomy', 13, false)];

const ADULT_JACKET_SECTIONS = [
  sec('body', null, ['Navy', '#181846']), sec('sleeves', null, ['Oat', '#DDDBD0']), sec('collar', 'body'), sec('cuffs', 'body'), sec('waistband', 'body'),
  sec('stripeA', null, ['Gold', '#E6A04D']), sec('stripeB', null, ['Cream', '#EBECE4']), sec('pockets', 'sleeves'),
];
const KIDS_JACKET_SECTIONS = [
  sec('body', null, ['Navy', '#20334a']), sec('sleeves', null, ['Cream', '#efe6d8']), sec('collar', 'body'), sec('cuffs', 'body'), sec('waistband', 'body'),
  sec('pockets', 'sleeves'), sec('stripeA', null, ['Cream', '#efe6d8']), sec('stripeB', null, ['Gold', '#caa35b']),
];
const PULLOVER_SECTIONS = [sec('body', null, ['Navy', '#20334a']), sec('sleeves', 'body'), sec('hem', 'body'), sec('cuffs', 'hem'), sec('neckband', 'hem')];
const CARDIGAN_SECTIONS = [
  sec('body', null, ['Navy', '#20334a']), sec('sleeves', 'body'), sec('hem', 'body'), sec('cuffs', 'hem'), sec('frontBand', 'body'), sec('pockets', 'body'),
];
const HOODED_CARDIGAN_SECTIONS = [...CARDIGAN_SECTIONS, sec('hood', 'body'), sec('hoodRim', 'frontBand')];
const HAT_SECTIONS = [sec('body', null, ['Navy', '#243447']), sec('brim', 'body'), sec('earflaps', 'body'), sec('edging', 'body')];
const SCARF_SECTIONS = [sec('body', null, ['Navy', '#20334a']), sec('lettering', 'body')];
const PONCHO_SECTIONS = [sec('body', null, ['Navy', '#20334a']), sec('neck', 'body')];
const PANTS_SECTIONS = [sec('body', null, ['Navy', '#20334a']), sec('casing', 'body'), sec('cuffs', 'body'), sec('drawstring', 'body')];
const SKIRT_SECTIONS = [sec('body', null, ['Cream', '#e7d5b8']), sec('waistband', 'body')];
const DRESS_SECTIONS = [sec('body', null, ['Teal', '#24696b']), sec('skirt', 'body'), sec('neckband', 'body'), sec('armbands', 'body')];
const OVERALLS_SECTIONS = [
  sec('body', null, ['Denim blue', '#7089a5']), sec('waistband', 'body'), sec('bib', 'body'), sec('straps', 'body'), sec('pockets', 'body'), sec('cuffs', 'body'),
];
const HOODIE_SECTIONS = [
  sec('body', null, ['Navy', '#262940']), sec('sleeves', null, ['Cream', '#f6ddc5']), sec('hood', 'body'), sec('mask', 'body'), sec('pockets', 'body'),
  sec('hem', 'body'), sec('cuffs', 'body'), sec('placket', 'body'), sec('stripeA', null, ['Red', '#aa1233']), sec('stripeB', 'sleeves'),
  sec('letteringFill', 'sleeves'), sec('letteringOutline', 'stripeA'),
];

const worksheet = (id: 'men' | 'women' | 'kids', order: number, widthBodyFields: string[]): BodyWorksheet => ({ id, order, widthBodyFields, widthScale: 0.5, lengthField: 'J' });

const easeBy = (fitId: 'classic' | 'roomy', sizes: readonly string[]): Record<string, number> => Object.fromEntries(sizes.map((s) => [s, KIDS_EASE[s]![fitId].ease]));
const KIDS_PULLOVER_SIZES = KIDS_SIZES.slice(1);

/** Hat fits: offered per size; the earflap hat only where its flap gap at the back allows (checked when drafting). */
const hatFits = (): FitOption[] => [
  fit('classic', -HAT_FIT_EASE.classic, true, { easeUnit: 'fractionOfHead' }),
  fit('roomy', -HAT_FIT_EASE.roomy, true, { easeUnit: 'fractionOfHead' }),
  fit('snug', -HAT_FIT_EASE.snug, true, { easeUnit: 'fractionOfHead' }),
];

export const HAT_SIZES_OFFERED = HAT;
/** Whether a hat offers a fit at a size (the earflap hat also needs room for the gap at the back). */
export const hatFitOffered = (size: string, fitId: string, templateId = BEANIE_ID): boolean =>
  (hatFitsOffered(templateId, size, hatFitsFor(size)) as string[]).includes(fitId);
/** Hat sizes known to the size table but never offered. */
export const HAT_SIZES_HELD = HAT_SIZES.map((h) => h.code).filter((c) => !(HAT as readonly string[]).includes(c));

const poncho = (id: string, shape: Shape, sizes: readonly string[]): CatalogueEntry => ({
  id, shape, status: 'available', sizes, estimatedSizes: [], fits: [fit('open', 0)], stitches: [st('dc')], sections: PONCHO_SECTIONS, defaultGauge: g(13, 7),
});

export const CATALOGUE: readonly CatalogueEntry[] = [
  {
    id: 'varsity-jacket-mens', shape: 'mens', status: 'available', sizes: ADULT, estimatedSizes: ['XS'], fits: JACKET_FITS, stitches: SC_ONLY,
    sections: ADULT_JACKET_SECTIONS, defaultGauge: g(14, 16), bodyWorksheet: worksheet('men', 1, ['chest']),
  },
  {
    id: 'varsity-jacket-womens', shape: 'womens', status: 'available', sizes: WOMENS_JACKET, estimatedSizes: [], fits: [fit('classic', 6)], stitches: SC_ONLY,
    sections: ADULT_JACKET_SECTIONS, defaultGauge: g(14, 16), bodyWorksheet: worksheet('women', 0, ['bust']),
  },
  { id: 'pullover-sweater-mens', shape: 'mens', status: 'available', sizes: ADULT, estimatedSizes: ['XS'], fits: [fit('classic', 3), fit('snug', 1, false), fit('roomy', 5, false)], stitches: SC_ONLY, sections: PULLOVER_SECTIONS, defaultGauge: g(14, 16) },
  {
    id: 'varsity-jacket-kids', shape: 'kids', status: 'available', sizes: KIDS_SIZES, estimatedSizes: ['NB', '3T'], fits: [fit('roomy', 0, true, { easeBySize: easeBy('roomy', KIDS_SIZES) })],
    stitches: SC_ONLY, sections: KIDS_JACKET_SECTIONS, defaultGauge: g(16, 18), bodyWorksheet: worksheet('kids', 2, ['chest']),
  },
  {
    id: 'pullover-sweater-kids', shape: 'kids', status: 'available', sizes: KIDS_PULLOVER_SIZES, estimatedSizes: ['3T'], fits: [fit('classic', 0, true, { easeBySize: easeBy('classic', KIDS_PULLOVER_SIZES) })],
    stitches: SC_ONLY, sections: PULLOVER_SECTIONS, defaultGauge: g(16, 18),
  },
  {
    id: 'pullover-sweater-kids-newborn', shape: 'kids', status: 'comingSoon', sizes: ['NB'], estimatedSizes: ['NB'], fits: [fit('classic', 0, false, { easeBySize: easeBy('classic', ['NB']) })],
    stitches: [st('sc', false), st('hdc', false)], sections: PULLOVER_SECTIONS, defaultGauge: g(16, 18),
  },
  { id: 'cardigan-mens', shape: 'mens', status: 'available', sizes: ADULT, estimatedSizes: ['XS'], fits: [fit('classic', 4), fit('snug', 2, false), fit('roomy', 6, false)], stitches: SC_ONLY, sections: CARDIGAN_SECTIONS, defaultGauge: g(14, 16) },
  { id: 'cardigan-mens-hood', shape: 'mens', status: 'comingSoon', sizes: ADULT, estimatedSizes: ['XS'], fits: [fit('classic', 4), fit('snug', 2, false), fit('roomy', 6, false)], stitches: SC_ONLY, sections: HOODED_CARDIGAN_SECTIONS, defaultGauge: g(14, 16) },
  { id: 'cardigan-womens', shape: 'womens', status: 'comingSoon', sizes: ADULT.slice(0, 7), estimatedSizes: [], fits: [fit('classic', 6)], stitches: [st('sc')], sections: HOODED_CARDIGAN_SECTIONS, defaultGauge: g(14, 16) },
  { id: 'beanie-hat', shape: 'unisex', status: 'available', sizes: HAT, estimatedSizes: [], fits: hatFits(), stitches: [st('sc')], sections: HAT_SECTIONS, defaultGauge: g(14, 16) },
  {
    id: 'slouchy-hat', shape: 'unisex', status: 'available', sizes: HAT, estimatedSizes: [], fits: [fit('classic', HAT_RULES.slouchBody - 1, true, { easeUnit: 'fractionOfHead' })],
    stitches: [st('sc')], sections: HAT_SECTIONS, defaultGauge: g(14, 16),
  },
  { id: 'earflap-hat', shape: 'unisex', status: 'available', sizes: HAT.slice(3), estimatedSizes: [], fits: hatFits(), stitches: [st('sc')], sections: HAT_SECTIONS, defaultGauge: g(14, 16) },
  { id: 'scarf', shape: 'unisex', status: 'available', sizes: SCARF, estimatedSizes: SCARF, fits: [fit('classic', 0)], stitches: SC_ONLY, sections: SCARF_SECTIONS, defaultGauge: g(14, 16) },
  { id: 'infinity', shape: 'unisex', status: 'available', sizes: SCARF, estimatedSizes: SCARF, fits: [fit('classic', 0)], stitches: SC_ONLY, sections: SCARF_SECTIONS, defaultGauge: g(14, 16) },
  { id: 'wrap', shape: 'unisex', status: 'available', sizes: SCARF.slice(2), estimatedSizes: SCARF.slice(2), fits: [fit('classic', 0)], stitches: SC_ONLY, sections: SCARF_SECTIONS, defaultGauge: g(12, 15) },
  poncho('poncho-two-rectangle-kids', 'kids', KIDS_TWO),
  poncho('poncho-two-rectangle-womens', 'womens', ADULT),
  poncho('poncho-two-rectangle-mens', 'mens', ADULT.slice(1)),
  poncho('poncho-circular-kids', 'kids', KIDS_TWO),
  poncho('poncho-circular-womens', 'womens', ADULT),
  poncho('poncho-circular-mens', 'mens', ADULT.slice(1)),
  {
    id: 'lounge-pants-adult', shape: 'mens', status: 'available', sizes: ADULT, estimatedSizes: ['XS', '2X', '3X', '4X', '5X'],
    fits: [fit('classic', 6), fit('snug', 4, false), fit('roomy', 8, false)], stitches: SC_ONLY, sections: PANTS_SECTIONS, defaultGauge: g(14, 16),
  },
  {
    id: 'lounge-pants-kids', shape: 'kids', status: 'available', sizes: ['2T', '3T', '4T', '5T', '6', '7', '8', '10', '12', '14'], estimatedSizes: ['2T', '3T', '4T', '5T', '6', '7', '8', '10', '12', '14'],
    fits: [fit('classic', 5), fit('snug', 3, false), fit('roomy', 7, false)], stitches: SC_ONLY, sections: PANTS_SECTIONS, defaultGauge: g(14, 16),
  },
  { id: 'skirt-womens', shape: 'womens', status: 'available', sizes: DRESS, estimatedSizes: DRESS, fits: [fit('classic', 2)], stitches: [st('sc')], sections: SKIRT_SECTIONS, defaultGauge: g(14, 16) },
  { id: 'skirt-girls', shape: 'kids', status: 'available', sizes: KIDS_TWO, estimatedSizes: KIDS_TWO, fits: [fit('classic', 1.5)], stitches: [st('sc')], sections: SKIRT_SECTIONS, defaultGauge: g(14, 16) },
  { id: 'fit-flare-dress-womens', shape: 'womens', status: 'available', sizes: DRESS, estimatedSizes: DRESS, fits: [fit('classic', 1.5)], stitches: [st('sc')], sections: DRESS_SECTIONS, defaultGauge: g(16, 20) },
  { id: 'fit-flare-dress-girls', shape: 'kids', status: 'available', sizes: KIDS_TWO, estimatedSizes: KIDS_TWO, fits: [fit('classic', 2)], stitches: [st('sc')], sections: DRESS_SECTIONS, defaultGauge: g(16, 20) },
  { id: 'overalls-adult', shape: 'womens', status: 'available', sizes: DRESS, estimatedSizes: DRESS, fits: [fit('classic', 6)], stitches: [st('sc')], sections: OVERALLS_SECTIONS, defaultGauge: g(14, 16) },
  {
    id: 'overalls-kids', shape: 'kids', status: 'available', sizes: ['2T', '3T', '4T', '5T', '6', '7', '8', '10'], estimatedSizes: ['2T', '3T', '4T', '5T', '6', '7', '8', '10'],
    fits: [fit('classic', 4)], stitches: [st('sc')], sections: OVERALLS_SECTIONS, defaultGauge: g(14, 16),
  },
  { id: 'zip-hood-hoodie', shape: 'adult', status: 'available', sizes: ADULT, estimatedSizes: ['XS', '3X', '4X', '5X'], fits: [fit('classic', 6)], stitches: [st('sc')], sections: HOODIE_SECTIONS, defaultGauge: g(14, 16) },
];

export interface GarmentFamily {
  id: string;
  cardId: string;
  name: string;
  includes: string;
  engines: readonly string[];
}

export const GARMENT_FAMILIES: readonly GarmentFamily[] = [
  { id: 'varsity-letterman-jacket', cardId: 'varsity', name: 'Varsity Letterman Jacket', includes: "Men's, women's and children's jackets with striped ribs and snaps", engines: ['varsity-jacket-mens', 'varsity-jacket-womens', 'varsity-jacket-kids'] },
  { id: 'pullover-sweater', cardId: 'pullover', name: 'Pullover Sweater', includes: "Men's and children's drop-shoulder pullovers", engines: ['pullover-sweater-mens', 'pullover-sweater-kids'] },
  { id: 'cardigan', cardId: 'cardigan', name: 'Cardigan', includes: 'A V-neck cardigan with a buttoned front band', engines: ['cardigan-mens'] },
  { id: 'lounge-pants', cardId: 'pants', name: 'Lounge Pants', includes: 'Adult and children’s pants with a waist casing', engines: ['lounge-pants-adult', 'lounge-pants-kids'] },
  {
    id: 'ponchos', cardId: 'poncho', name: 'Ponchos', includes: 'Two-rectangle and circular ponchos for children, women and men',
    engines: ['poncho-two-rectangle-kids', 'poncho-two-rectangle-womens', 'poncho-two-rectangle-mens', 'poncho-circular-kids', 'poncho-circular-womens', 'poncho-circular-mens'],
  },
  { id: 'hats', cardId: 'hat', name: 'Hats', includes: 'A beanie, a slouchy beanie and an earflap hat', engines: ['beanie-hat', 'slouchy-hat', 'earflap-hat'] },
  { id: 'scarves-and-wraps', cardId: 'scarf', name: 'Scarves and Wraps', includes: 'A scarf, an infinity scarf and a wrap', engines: ['scarf', 'infinity', 'wrap'] },
];

/** Garments that belong to a family without being one of its listed engines. */
const FIXED_FAMILY: Readonly<Record<string, string>> = { 'cardigan-mens-hood': 'cardigan', 'cardigan-womens': 'cardigan' };

export function familyOf(garmentId: string): GarmentFamily | null {
  const listed = GARMENT_FAMILIES.find((f) => f.engines.includes(garmentId));
  if (listed) return listed;
  const id = Object.hasOwn(FIXED_FAMILY, garmentId) ? FIXED_FAMILY[garmentId] : undefined;
  return GARMENT_FAMILIES.find((f) => f.id === id) ?? null;
}
