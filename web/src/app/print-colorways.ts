// The chart's colorways for the print dialog, loaded with the print area: the
// colorway reader brings the chart renderer, which the start screen does without.
import type { PaletteEntry, Pattern } from '../core';
import { COLORWAY_FIELDS, readColorways } from '../editor/colorways';
import type { PrintColorway } from '../print';

/**
 * The chart's own colorways as print takes them: the one in use is the chart
 * as it is (its stored colours may be older than the palette); every other
 * gives each colour of the same key that colorway's fields. None when the
 * chart keeps no colorway record.
 */
export function printColorways(pattern: Pattern, originalName: string): PrintColorway[] {
  const state = readColorways(pattern, originalName);
  if (state.implicit) return [];
  return state.colorways.map((colorway) => {
    const active = colorway.id === state.activeId;
    if (active) return { id: colorway.id, name: colorway.name, pattern, active };
    const palette = pattern.palette.map((entry) => {
      if (!Object.hasOwn(colorway.colors, String(entry.key))) return entry;
      const colour = colorway.colors[String(entry.key)] as unknown as Record<string, unknown>;
      const next: Record<string, unknown> = { ...entry };
      for (const field of COLORWAY_FIELDS) {
        if (colour[field] === undefined) delete next[field];
        else next[field] = structuredClone(colour[field]);
      }
      return next as unknown as PaletteEntry;
    });
    return { id: colorway.id, name: colorway.name, pattern: { ...pattern, palette }, active };
  });
}
