// A template's starting colours: the nearest shade of the house yarn line to
// each section's default, when the library carries that line, else the default itself.
import { hexToRgb, type ColourChoice, type GarmentTemplate } from '../garment';
import { nearestShades, type YarnLibrary } from '../yarn';
import type { YarnInfo } from '../core';

export const HOUSE_LINE = 'red-heart-super-saver';

export function yarnRecordOf(line: { id: string; brand: string; line: string; weight: number; yards: number | null; grams: number | null }, shade: { name: string; code: string }): YarnInfo {
  return {
    brand: line.brand, line: line.line, colorName: shade.name, colorCode: shade.code, weight: String(line.weight), lineId: line.id,
    ...(line.yards ? { yardsPerSkein: line.yards } : {}), ...(line.grams ? { gramsPerSkein: line.grams } : {}),
  };
}

export function defaultColours(template: GarmentTemplate, library: YarnLibrary | null): Record<string, ColourChoice> {
  const out: Record<string, ColourChoice> = Object.create(null) as Record<string, ColourChoice>;
  const line = library?.findLine(HOUSE_LINE);
  for (const section of template.sections) {
    if (!section.default) continue;
    const rgb = hexToRgb(section.default.hex);
    const hit = line && rgb ? nearestShades(rgb, line.id, line.weight, 1, library!)[0] : undefined;
    out[section.id] = hit
      ? { name: hit.shade.name, hex: hit.shade.hex ?? section.default.hex, yarn: yarnRecordOf(hit.line, hit.shade) }
      : { name: section.default.name, hex: section.default.hex };
  }
  return out;
}
