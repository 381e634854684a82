import { shellStrings as baseStrings } from './en';
import { commandStrings } from './en-commands';
import { menuStrings } from './en-menus';
import { overlayStrings } from './en-overlays';
import { paletteStrings } from './en-palette';

/** The shell's table: the base strings joined with each area's own file. */
export const shellStrings: Readonly<Record<string, string>> = Object.freeze({
  ...baseStrings,
  ...commandStrings,
  ...overlayStrings,
  ...menuStrings,
  ...paletteStrings,
});
export { createLookup, mergeTables, modifierNames, PRODUCT_NAME, CHART_EXTENSION } from './lookup';
export type { Lookup, LookupOptions, ModifierNames } from './lookup';
export { resolveMessage } from './resolve';
export type { MessageVars, MessageValue } from './resolve';
export { stripMnemonic } from './mnemonic';
export type { PlainLabel } from './mnemonic';
