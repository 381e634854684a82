/** Section colours: the caller's choices, fallbacks and defaults turned into one palette. */
import { letterLabel, type Rgb, type YarnInfo } from '../core';
import { DraftError, type ColourChoice, type GarmentColours, type GarmentWording, type SectionDef } from './model';
import { makeIssue } from './issues';
import { US_GARMENT_WORDING } from './wording';

const HEX = /^#([0-9a-fA-F]{6})$/;

export function hexToRgb(hex: string): Rgb | null {
  const m = HEX.exec(hex);
  if (!m) return null;
  const n = parseInt(m[1]!, 16);
  return { r: (n >> 16) & 255, g: (n >> 8) & 255, b: n & 255 };
}

const noColor = (section: string, wording: GarmentWording) =>
  new DraftError('noColor', `Section "${section}" has no colour.`, [section], [makeIssue('error', { code: 'noColor', fields: [section], params: { section } }, wording)]);

/**
 * A section's colour: the caller's choice, else its fallback's colour
 * (followed without revisiting a section), else its own default.
 */
export function sectionColour(
  id: string,
  sections: readonly SectionDef[],
  choices: Readonly<Record<string, ColourChoice>>,
  visited: Set<string> = new Set(),
): ColourChoice | null {
  visited.add(id);
  if (Object.hasOwn(choices, id) && choices[id]) return choices[id]!;
  const def = sections.find((s) => s.id === id);
  if (!def) return null;
  if (def.fallback !== null && !visited.has(def.fallback)) {
    const through = sectionColour(def.fallback, sections, choices, visited);
    if (through) return through;
  }
  return def.default ? { name: def.default.name, hex: def.default.hex } : null;
}

const yarnIdentity = (y: YarnInfo | undefined) => (y ? [y.lineId ?? '', y.colorCode ?? '', y.brand ?? '', y.line ?? ''].join('|') : '|||');

/** The palette of the given sections (in their order); sections of the same colour share a key. */
export function resolveColours(
  used: readonly string[],
  sections: readonly SectionDef[],
  choices: Readonly<Record<string, ColourChoice>> = {},
  wording: GarmentWording = US_GARMENT_WORDING,
): GarmentColours {
  const colors: GarmentColours['colors'] = [];
  const keyOfSection: Record<string, number> = {};
  const byIdentity = new Map<string, number>();
  for (const id of used) {
    const c = sectionColour(id, sections, choices);
    if (!c) throw noColor(id, wording);
    const rgb = typeof c.hex === 'string' ? hexToRgb(c.hex) : null;
    if (!rgb) throw noColor(id, wording);
    const identity = [c.hex.toLowerCase(), c.name, yarnIdentity(c.yarn)].join('|');
    let key = byIdentity.get(identity);
    if (key === undefined) {
      key = colors.length + 1;
      byIdentity.set(identity, key);
      colors.push({
        key, name: String(c.name), hex: c.hex, rgb, sections: [], abbrev: letterLabel(key - 1), symbolId: '', nameAuto: false,
        ...(c.yarn ? { yarn: structuredClone(c.yarn) } : {}),
      });
    }
    colors[key - 1]!.sections.push(id);
    keyOfSection[id] = key;
  }
  return { colors, keyOfSection };
}
