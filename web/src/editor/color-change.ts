/**
 * Changing one colour of a hard pair: shades close to it that stay easy to
 * tell from its partner and from every colour it touches, and how it fares
 * next to the partner right now.
 */
import { paletteEntry, type Rgb } from '../core';
import { shownCells } from './color-check-state';
import {
  colorCheckSettings, pairVerdict, suggestShades, touchingKeys, type OffsetLayout, type PairVerdict, type ShadeCandidate,
} from '../chart-tools';
import type { YarnLine, YarnShade } from '../yarn';
import type { EditorController } from './canvas/controller';
import { libraryOf, linkToShade } from './yarn-ops';
import { setColorRgb } from './palette-ops';

export interface ShadeSuggestion {
  id: string;
  rgb: Rgb;
  /** The library shade offered, when the colour's line gives the candidates. */
  shade: YarnShade | null;
  shift: number;
}

export interface ChangeAdvice {
  verdict: PairVerdict;
  suggestions: ShadeSuggestion[];
  /** The line the shades come from, or null when no line is chosen (lighter and darker versions are offered). */
  line: YarnLine | null;
}

/** The library line the colour was chosen from, if the maker still sees it and it has shades with a screen colour. */
export function chosenLine(ctl: EditorController, key: number): YarnLine | null {
  const id = paletteEntry(ctl.doc.pattern, key)?.yarn?.lineId;
  const line = id ? libraryOf(ctl).findLine(id) ?? null : null;
  return line && line.shades.some((s) => s.rgb) ? line : null;
}

export function changeAdvice(ctl: EditorController, key: number, partner: number): ChangeAdvice | null {
  const pattern = ctl.doc.pattern;
  const target = paletteEntry(pattern, key);
  const other = paletteEntry(pattern, partner);
  if (!target || !other) return null;
  const settings = colorCheckSettings(ctl.props.colorCheck);
  const { cols, rows } = pattern.grid;
  const neighbours = touchingKeys(shownCells(pattern), cols, rows, key, (pattern.grid.offset ?? null) as OffsetLayout | null)
    .filter((k) => k !== partner)
    .map((k) => paletteEntry(pattern, k)?.rgb)
    .filter((rgb): rgb is Rgb => !!rgb);
  const line = chosenLine(ctl, key);
  const shades = new Map<string, YarnShade>();
  const candidates: ShadeCandidate[] | null = line
    ? line.shades.filter((s) => s.rgb).map((s) => {
      const id = `${line.id}/${s.code}`;
      shades.set(id, s);
      return { id, rgb: s.rgb! };
    })
    : null;
  const suggestions = suggestShades(target.rgb, other.rgb, neighbours, candidates, settings)
    .map((c) => ({ id: c.id, rgb: c.rgb, shade: shades.get(c.id) ?? null, shift: c.shift }));
  return { verdict: pairVerdict(target.rgb, other.rgb, settings), suggestions, line };
}

/** Takes a suggestion: a line's shade links the colour to it, a lighter or darker version sets its colour. */
export function takeSuggestion(ctl: EditorController, key: number, line: YarnLine | null, suggestion: ShadeSuggestion): boolean {
  if (line && suggestion.shade) return linkToShade(ctl, key, line, suggestion.shade);
  return setColorRgb(ctl, key, suggestion.rgb);
}
