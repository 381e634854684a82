// The colour parts a state shows, and how each reads in the list.
import type { ColourChoice, GarmentTemplate } from '../garment';
import type { ColourPart } from './entries';
import { optionValue } from './request';
import { stateEntry, stateTemplate, type PatternMakerState } from './state';

/** The entry's parts whose condition holds, with the right sleeve and the construction parts added. */
export function shownParts(state: PatternMakerState): ColourPart[] {
  const entry = stateEntry(state);
  const options: Record<string, unknown> = { ...state.options };
  for (const o of entry.options) options[o.id] = optionValue(o, state.options);
  const out: ColourPart[] = [];
  for (const part of entry.parts) {
    if (part.when && !part.when(options, state.size)) continue;
    out.push(part);
    if (part.id === 'sleeves' && state.separateRightSleeve) out.push({ id: 'sleeves_right', sections: ['sleeves_right'] });
  }
  if (state.options.sleeveBackFaces === true) {
    out.push({ id: 'sleeves_back', sections: ['sleeves_back'] });
    if (state.separateRightSleeve) out.push({ id: 'sleeves_right_back', sections: ['sleeves_right_back'] });
  }
  if (state.options.separateCollarLining === true) out.push({ id: 'collar_lining', sections: ['collar_lining'] });
  if (state.options.backNeckBand === true) out.push({ id: 'back_neck_band', sections: ['back_neck_band'] });
  return out;
}

export const partNameKey = (state: PatternMakerState, partId: string) =>
  partId === 'sleeves' && state.separateRightSleeve ? 'pm.part.sleeves_left' : `pm.part.${partId}`;

/** The fallback section of a section, from the template (option sections fall back to the sleeves or body). */
export function fallbackOf(template: GarmentTemplate, section: string): string | null {
  const def = template.sections.find((s) => s.id === section);
  if (def) return def.fallback;
  if (section.startsWith('sleeves_')) return 'sleeves';
  return ['collar_lining', 'back_neck_band'].includes(section) ? 'body' : null;
}

/** A section's colour: its own, else through its fallbacks, else the template's default. */
export function colourOfSection(state: PatternMakerState, section: string, seen = new Set<string>()): ColourChoice | null {
  if (Object.hasOwn(state.colors, section)) return state.colors[section]!;
  seen.add(section);
  const template = stateTemplate(state);
  const fallback = fallbackOf(template, section);
  if (fallback && !seen.has(fallback)) {
    const c = colourOfSection(state, fallback, seen);
    if (c) return c;
  }
  const def = template.sections.find((s) => s.id === section)?.default;
  return def ? { name: def.name, hex: def.hex } : null;
}

/** The part whose sections hold a fallback section, for "Same as {part}". */
export function partOfSection(state: PatternMakerState, section: string): string {
  return shownParts(state).find((p) => p.sections.includes(section))?.id ?? section;
}
