/** The effects block's rules: its summary, and the colours an effect takes when it is switched on without one. */
import type { PaletteEntry } from '../core';
import { DEFAULT_INNER_SHADING, DEFAULT_OUTLINE, DEFAULT_SHADOW, type ObjectEffects } from '../lettering';

const lightness = (e: PaletteEntry) => 0.2126 * e.rgb.r + 0.7152 * e.rgb.g + 0.0722 * e.rgb.b;

export function darkestOther(palette: readonly PaletteEntry[], fillKey: number): number {
  const others = palette.filter((e) => e.key !== fillKey);
  return others.length ? others.reduce((a, b) => (lightness(b) < lightness(a) ? b : a)).key : 0;
}

export function lightest(palette: readonly PaletteEntry[]): number {
  return palette.length ? palette.reduce((a, b) => (lightness(b) > lightness(a) ? b : a)).key : 0;
}

/** The summary key and its values: one effect by name, two or more counted, none. */
export function effectsSummary(effects: ObjectEffects | null | undefined): { key: string; vars?: Record<string, number> } {
  const on = [
    effects?.fill ? 'objects.effects.summary.fill' : null,
    effects?.outline?.enabled ? 'objects.effects.summary.outline' : null,
    effects?.shadow?.enabled ? 'objects.effects.summary.shadow' : null,
    effects?.innerShading?.enabled ? 'objects.effects.summary.shading' : null,
  ].filter((k): k is string => k !== null);
  if (on.length === 0) return { key: 'objects.effects.summary.none' };
  if (on.length === 1) return { key: on[0]! };
  return { key: 'objects.effects.summary.count', vars: { count: on.length } };
}

export type EffectSwitch = 'outline' | 'shadow' | 'innerShading';

/** The record with one effect switched on or off; switched on without a colour, it takes the usual one. */
export function switchEffect(effects: ObjectEffects | null | undefined, which: EffectSwitch, on: boolean, palette: readonly PaletteEntry[], fillKey: number): ObjectEffects {
  const next: ObjectEffects = { ...(effects ?? {}) };
  if (which === 'outline') {
    const o = { ...DEFAULT_OUTLINE, ...next.outline, enabled: on };
    if (on && !o.key) o.key = darkestOther(palette, fillKey);
    next.outline = o;
  } else if (which === 'shadow') {
    const s = { ...DEFAULT_SHADOW, ...next.shadow, enabled: on };
    if (on && !s.key) s.key = darkestOther(palette, fillKey);
    next.shadow = s;
  } else {
    const i = { ...DEFAULT_INNER_SHADING, ...next.innerShading, enabled: on };
    if (on && !i.highlightKey) i.highlightKey = lightest(palette);
    if (on && !i.shadeKey) i.shadeKey = darkestOther(palette, fillKey);
    next.innerShading = i;
  }
  return next;
}
