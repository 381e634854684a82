// Commands: the registry of named actions, shortcuts, the keyboard dispatcher,
// the mode-aware runner and the shell's own commands.
export * from './types';
export { CommandRegistry, isCommandEnabled, isCommandChecked, disabledReasonOf } from './registry';
export type { RegistryHooks } from './registry';
export {
  matchesShortcut, isUndoChord, isRedoChord, shortcutFor, formatShortcut, spokenShortcut, keyName, modifierSymbols, appliesTo,
} from './shortcuts';
export type { KeyPress } from './shortcuts';
export { isBrowserKey } from './browser-keys';
export { KeyboardDispatcher, isFunctionKey, openContextMenuOf } from './dispatcher';
export type { DispatcherOptions, KeyDownEvent } from './dispatcher';
export { isTextField, inLocalKeysPlace } from './focus-places';
export { commandView, isCommandShown, labelOf, plainLabelOf } from './command-view';
export type { CommandView } from './command-view';
export { currentMode, setMode, runCommand } from './mode';
export type { ModeContext } from './mode';
export { shellCommands, PRIVACY_ADDRESS, OPEN_SOURCE_ADDRESS } from './shell-commands';
export type { ShellCommandDeps } from './shell-commands';
export { focusRegion, moveToRegion, type RegionName } from './regions';
export { pieceCommands, steppedPiece, type GarmentPieceSource } from './piece-commands';
