export { shellStrings } from './en';
export { editorStrings } from './en-editor';
export { createLookup, mergeTables, modifierNames, PRODUCT_NAME, CHART_EXTENSION } from './lookup';
export type { Lookup, LookupOptions, ModifierNames } from './lookup';
export { resolveMessage } from './resolve';
export type { MessageVars, MessageValue } from './resolve';
export { stripMnemonic } from './mnemonic';
export type { PlainLabel } from './mnemonic';
export { wordList } from './word-list';
