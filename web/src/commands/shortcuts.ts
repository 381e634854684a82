// Shortcut matching per platform, the undo and redo chords, and how a
// shortcut is written for people and for assistive technology.
import type { CommandRecord, PlatformWord, Shortcut } from './types';

/** The part of a keyboard event that matching reads. */
export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  repeat?: boolean;
  getModifierState?(key: string): boolean;
}

// Punctuation keys match where they sit on the keyboard, whatever the layout types.
const PUNCTUATION_CODES: Readonly<Record<string, readonly string[]>> = {
  '[': ['BracketLeft'],
  ']': ['BracketRight'],
  '=': ['Equal', 'NumpadAdd'],
  '-': ['Minus', 'NumpadSubtract'],
  ',': ['Comma'],
  '.': ['Period'],
  '/': ['Slash', 'NumpadDivide'],
  '\\': ['Backslash'],
  ';': ['Semicolon'],
  "'": ['Quote'],
  '`': ['Backquote'],
};

export function appliesTo(shortcut: Shortcut, platform: PlatformWord): boolean {
  return !shortcut.platforms || shortcut.platforms.includes(platform);
}

function keyMatches(event: KeyPress, key: string, platform: PlatformWord): boolean {
  if (/^[a-z]$/i.test(key)) {
    if (event.key.toLowerCase() === key.toLowerCase()) return true;
    // Option changes the typed character on macOS; the physical key still counts.
    return platform === 'macos' && event.altKey && event.code === `Key${key.toUpperCase()}`;
  }
  if (/^[0-9]$/.test(key)) return event.code === `Digit${key}` || event.code === `Numpad${key}`;
  const codes = Object.prototype.hasOwnProperty.call(PUNCTUATION_CODES, key) ? PUNCTUATION_CODES[key] : undefined;
  if (codes) return codes.includes(event.code);
  if (key === '+') return event.key === '+' || event.code === 'NumpadAdd';
  if (key === ' ' || key === 'Space') return event.code === 'Space' || event.key === ' ';
  return event.key.toLowerCase() === key.toLowerCase();
}

export function matchesShortcut(event: KeyPress, shortcut: Shortcut, platform: PlatformWord): boolean {
  if (!appliesTo(shortcut, platform)) return false;
  if (event.getModifierState?.('AltGraph')) return false;
  if (platform === 'macos') {
    if (event.metaKey !== !!shortcut.mod || event.ctrlKey !== !!shortcut.ctrl) return false;
  } else {
    if (event.metaKey) return false;
    if (event.ctrlKey !== (!!shortcut.mod || !!shortcut.ctrl)) return false;
  }
  if (event.shiftKey !== !!shortcut.shift || event.altKey !== !!shortcut.alt) return false;
  return keyMatches(event, shortcut.key, platform);
}

export function isUndoChord(event: KeyPress, platform: PlatformWord): boolean {
  return matchesShortcut(event, { key: 'z', mod: true }, platform);
}

export function isRedoChord(event: KeyPress, platform: PlatformWord): boolean {
  return (
    matchesShortcut(event, { key: 'z', mod: true, shift: true }, platform) ||
    (platform !== 'macos' && matchesShortcut(event, { key: 'y', mod: true }, platform))
  );
}

/** The first shortcut that applies to the platform: the one shown. */
export function shortcutFor(record: CommandRecord, platform: PlatformWord): Shortcut | null {
  return record.shortcuts?.find((s) => appliesTo(s, platform)) ?? null;
}

const MAC_KEY_NAMES: Readonly<Record<string, string>> = {
  Delete: '⌦', Backspace: '⌫', Enter: '↩', Escape: 'Esc', Tab: '⇥',
};
const OTHER_KEY_NAMES: Readonly<Record<string, string>> = {
  Delete: 'Del', Backspace: 'Backspace', Enter: 'Enter', Escape: 'Esc', Tab: 'Tab',
};
const SHARED_KEY_NAMES: Readonly<Record<string, string>> = {
  ArrowLeft: '←', ArrowRight: '→', ArrowUp: '↑', ArrowDown: '↓', ' ': 'Space', Space: 'Space',
  PageUp: 'PgUp', PageDown: 'PgDn', Home: 'Home', End: 'End', ContextMenu: 'Menu',
};

function own(table: Readonly<Record<string, string>>, key: string): string | undefined {
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

export function keyName(key: string, platform: PlatformWord): string {
  const named = own(platform === 'macos' ? MAC_KEY_NAMES : OTHER_KEY_NAMES, key) ?? own(SHARED_KEY_NAMES, key);
  if (named) return named;
  return key.length === 1 ? key.toUpperCase() : key;
}

/** "Ctrl+Shift+Z" elsewhere, "⇧⌘Z" on macOS. */
export function formatShortcut(shortcut: Shortcut, platform: PlatformWord): string {
  const key = keyName(shortcut.key, platform);
  if (platform === 'macos') {
    return `${shortcut.ctrl ? '⌃' : ''}${shortcut.alt ? '⌥' : ''}${shortcut.shift ? '⇧' : ''}${shortcut.mod ? '⌘' : ''}${key}`;
  }
  const parts: string[] = [];
  if (shortcut.mod || shortcut.ctrl) parts.push('Ctrl');
  if (shortcut.alt) parts.push('Alt');
  if (shortcut.shift) parts.push('Shift');
  parts.push(key);
  return parts.join('+');
}

/** The same shortcut spelled for assistive technology ("Control+Shift+Z"). */
export function spokenShortcut(shortcut: Shortcut, platform: PlatformWord): string {
  const parts: string[] = [];
  if (shortcut.ctrl || (shortcut.mod && platform !== 'macos')) parts.push('Control');
  if (shortcut.mod && platform === 'macos') parts.push('Meta');
  if (shortcut.alt) parts.push('Alt');
  if (shortcut.shift) parts.push('Shift');
  const key = shortcut.key === ' ' ? 'Space' : shortcut.key.length === 1 ? shortcut.key.toUpperCase() : shortcut.key;
  parts.push(key);
  return parts.join('+');
}

/** The modifier names strings use for {mod}, {alt}, {shift} and {ctrl}. */
export function modifierSymbols(platform: PlatformWord): { mod: string; alt: string; shift: string; ctrl: string } {
  return platform === 'macos'
    ? { mod: '⌘', alt: '⌥', shift: '⇧', ctrl: '⌃' }
    : { mod: 'Ctrl', alt: 'Alt', shift: 'Shift', ctrl: 'Ctrl' };
}
