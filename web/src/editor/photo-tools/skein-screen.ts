/**
 * The skein screen's choices, apart from its view: which colour is offered,
 * what a tap marks next, and the notes' texts.
 */
import type { Rgb } from '../../core';
import type { SkeinSnapshot } from '../../vision';

export type TapTarget = 'yarn' | 'paper';

/**
 * The colour "Set this color" takes: a chosen cluster of a many-coloured
 * yarn; the colour as photographed when asked for or when nothing could be
 * corrected; else the corrected colour.
 */
export function offeredColour(snapshot: SkeinSnapshot | null, cluster: number | null, asPhotographed: boolean): Rgb | null {
  const result = snapshot?.result;
  if (!result) return null;
  if (result.variegated && cluster !== null && result.colors[cluster]) return result.colors[cluster]!.rgb;
  if (asPhotographed || result.correction === 'none') return result.asPhotographed;
  return result.corrected;
}

/** What the next tap marks: the yarn at first, the paper when none was found, the yarn again after a paper tap. */
export function tapTargetAfter(snapshot: SkeinSnapshot, tapped: TapTarget | null, current: TapTarget): TapTarget {
  if (tapped === 'paper') return 'yarn';
  if (tapped === null) return snapshot.paper ? 'yarn' : 'paper';
  return current;
}

const NOTE_KEYS = new Set(['noPaper', 'paperBlown', 'paperShadow', 'paperUneven', 'paperBlue', 'noYarn', 'variegated']);

/** The string keys of the snapshot's notes, in order; unknown words are left out. */
export const noteKeys = (snapshot: SkeinSnapshot | null): string[] =>
  (snapshot?.notes ?? []).filter((n) => NOTE_KEYS.has(n)).map((n) => `skein.note.${n}`);

export const rgbCss = (c: Rgb) => `rgb(${c.r}, ${c.g}, ${c.b})`;
export const rgbHex = (c: Rgb) => `#${[c.r, c.g, c.b].map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase()}`;
