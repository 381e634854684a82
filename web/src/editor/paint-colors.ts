/** Which colour erasing and clearing leave behind, by layer and craft. */
import { layerStackOf, type Pattern } from '../core';

export const BACKGROUND_KEY = 'quillora.editor.backgroundKey';
export const PLAIN_FILL_KEY = 'quillora.editor.plainFill';

/** Cross stitch has no background colour: the fabric is the background. */
export const hasBackgroundColor = (pattern: Pattern): boolean => pattern.craft !== 'crossStitch';

/** The stored background key when it is in the palette, else the smallest key; 0 with an empty palette. */
export function backgroundCandidate(pattern: Pattern): number {
  const stored = pattern.extensions[BACKGROUND_KEY];
  if (typeof stored === 'number' && pattern.palette.some((e) => e.key === stored)) return stored;
  let smallest = 0;
  for (const e of pattern.palette) if (smallest === 0 || e.key < smallest) smallest = e.key;
  return smallest;
}

/** The chart's background colour, or 0 when it has none. */
export function backgroundKeyOf(pattern: Pattern): number {
  return hasBackgroundColor(pattern) ? backgroundCandidate(pattern) : 0;
}

/** Whether the layer is above the bottom stitch layer of a chart with two or more layers. */
export function isUpperLayer(pattern: Pattern, layerId: string | null): boolean {
  const stack = layerStackOf(pattern);
  if (!stack || stack.layers.length < 2 || !layerId) return false;
  const bottom = stack.layers.findIndex((l) => l.kind === 'stitch');
  const at = stack.indexOf(layerId);
  return bottom >= 0 && at > bottom;
}

export interface EraseOptions {
  eraseTo: 'auto' | 'background' | 'noStitch';
  advanced: boolean;
  activeLayerId: string | null;
}

/** What an erase stroke paints: transparent on upper layers, else the background where the chart has one. */
export function eraseColorOf(pattern: Pattern, options: EraseOptions): number {
  if (isUpperLayer(pattern, options.activeLayerId)) return 0;
  if (options.advanced && options.eraseTo === 'noStitch') return 0;
  if (options.advanced && options.eraseTo === 'background') return backgroundCandidate(pattern);
  return backgroundKeyOf(pattern);
}

/** What cut, clear, resize and insert leave. */
export function clearColorOf(pattern: Pattern, activeLayerId: string | null): number {
  if (isUpperLayer(pattern, activeLayerId)) return 0;
  return backgroundKeyOf(pattern);
}
