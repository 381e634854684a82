import { describe, expect, it } from 'vitest';
import {
  formatShortcut, isBrowserKey, isRedoChord, isUndoChord, matchesShortcut, spokenShortcut, type KeyPress, type Shortcut,
} from '../../../src/commands';

function press(key: string, code: string, mods: Partial<KeyPress> & { altGraph?: boolean } = {}): KeyPress {
  const { altGraph, ...rest } = mods;
  return {
    key, code, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...rest,
    getModifierState: (k: string) => k === 'AltGraph' && !!altGraph,
  };
}

describe('shortcut matching on Linux', () => {
  const cases: [string, KeyPress, Shortcut, boolean][] = [
    ['Ctrl+S is mod+S', press('s', 'KeyS', { ctrlKey: true }), { key: 's', mod: true }, true],
    ['Meta held never matches', press('s', 'KeyS', { ctrlKey: true, metaKey: true }), { key: 's', mod: true }, false],
    ['ctrl flag also wants Control', press('Tab', 'Tab', { ctrlKey: true }), { key: 'Tab', ctrl: true }, true],
    ['Shift must match exactly', press('S', 'KeyS', { ctrlKey: true, shiftKey: true }), { key: 's', mod: true }, false],
    ['Alt must match exactly', press('s', 'KeyS', { ctrlKey: true, altKey: true }), { key: 's', mod: true }, false],
    ['a shifted letter matches case-insensitively', press('Z', 'KeyZ', { ctrlKey: true, shiftKey: true }), { key: 'z', mod: true, shift: true }, true],
    ['AltGraph never matches', press('e', 'KeyE', { ctrlKey: true, altKey: true, altGraph: true }), { key: 'e', mod: true, alt: true }, false],
    ['a digit on the keypad', press('1', 'Numpad1', { ctrlKey: true }), { key: '1', mod: true }, true],
    ['a digit by its row code under another layout', press('&', 'Digit1', { ctrlKey: true }), { key: '1', mod: true }, true],
    ['"=" is also the keypad plus', press('+', 'NumpadAdd', { ctrlKey: true }), { key: '=', mod: true }, true],
    ['"/" by its code whatever is typed', press(':', 'Slash', { ctrlKey: true }), { key: '/', mod: true }, true],
    ['"[" by BracketLeft', press('ü', 'BracketLeft'), { key: '[' }, true],
    ['"-" is also the keypad minus', press('-', 'NumpadSubtract', { ctrlKey: true }), { key: '-', mod: true }, true],
    ['"+" by its character', press('+', 'Equal', { shiftKey: true }), { key: '+', shift: true }, true],
    ['Space by name', press(' ', 'Space'), { key: 'Space' }, true],
    ['a named key case-insensitively', press('F6', 'F6', { shiftKey: true }), { key: 'f6', shift: true }, true],
    ['a windows-only shortcut does not apply', press('F4', 'F4', { ctrlKey: true }), { key: 'F4', ctrl: true, platforms: ['windows'] }, false],
    ['Ctrl+F4 on Linux', press('F4', 'F4', { ctrlKey: true }), { key: 'F4', ctrl: true, platforms: ['windows', 'linux'] }, true],
    ['plain letter with Control held is not the letter', press('d', 'KeyD', { ctrlKey: true }), { key: 'd' }, false],
  ];
  it.each(cases)('%s', (_name, event, shortcut, expected) => {
    expect(matchesShortcut(event, shortcut, 'linux')).toBe(expected);
  });

  it('on macOS Command is mod and Option keeps the physical letter', () => {
    expect(matchesShortcut(press('s', 'KeyS', { metaKey: true }), { key: 's', mod: true }, 'macos')).toBe(true);
    expect(matchesShortcut(press('s', 'KeyS', { ctrlKey: true }), { key: 's', mod: true }, 'macos')).toBe(false);
    expect(matchesShortcut(press('ß', 'KeyS', { altKey: true }), { key: 's', alt: true }, 'macos')).toBe(true);
    expect(matchesShortcut(press('ß', 'KeyS', { altKey: true }), { key: 's', alt: true }, 'linux')).toBe(false);
  });

  it('knows undo and redo, with Ctrl+Y as redo outside macOS', () => {
    expect(isUndoChord(press('z', 'KeyZ', { ctrlKey: true }), 'linux')).toBe(true);
    expect(isRedoChord(press('Z', 'KeyZ', { ctrlKey: true, shiftKey: true }), 'linux')).toBe(true);
    expect(isRedoChord(press('y', 'KeyY', { ctrlKey: true }), 'linux')).toBe(true);
    expect(isRedoChord(press('y', 'KeyY', { metaKey: true }), 'macos')).toBe(false);
  });
});

describe('shortcut text', () => {
  const cases: [Shortcut, string, string, string][] = [
    [{ key: 'z', mod: true, shift: true }, 'Ctrl+Shift+Z', '⇧⌘Z', 'Control+Shift+Z'],
    [{ key: 'F4', ctrl: true }, 'Ctrl+F4', '⌃F4', 'Control+F4'],
    [{ key: 'Delete', alt: true }, 'Alt+Del', '⌥⌦', 'Alt+Delete'],
    [{ key: 'ArrowLeft', mod: true, alt: true, ctrl: true, shift: true }, 'Ctrl+Alt+Shift+←', '⌃⌥⇧⌘←', 'Control+Alt+Shift+ArrowLeft'],
    [{ key: 'Backspace' }, 'Backspace', '⌫', 'Backspace'],
    [{ key: 'Enter', mod: true }, 'Ctrl+Enter', '⌘↩', 'Control+Enter'],
    [{ key: 'Escape' }, 'Esc', 'Esc', 'Escape'],
    [{ key: 'Tab', ctrl: true }, 'Ctrl+Tab', '⌃⇥', 'Control+Tab'],
    [{ key: ' ' }, 'Space', 'Space', 'Space'],
    [{ key: 'PageDown' }, 'PgDn', 'PgDn', 'PageDown'],
    [{ key: 'ContextMenu' }, 'Menu', 'Menu', 'ContextMenu'],
    [{ key: '/', mod: true }, 'Ctrl+/', '⌘/', 'Control+/'],
  ];
  it.each(cases)('%j', (shortcut, linux, mac, spoken) => {
    expect(formatShortcut(shortcut, 'linux')).toBe(linux);
    expect(formatShortcut(shortcut, 'macos')).toBe(mac);
    expect(spokenShortcut(shortcut, 'linux')).toBe(spoken);
  });
  it('speaks the macOS Command key as Meta', () => {
    expect(spokenShortcut({ key: 'k', mod: true }, 'macos')).toBe('Meta+K');
  });
});

describe('browser keys on Linux', () => {
  const cases: [string, KeyPress, boolean][] = [
    ['Ctrl+R', press('r', 'KeyR', { ctrlKey: true }), true],
    ['F5', press('F5', 'F5'), true],
    ['Ctrl+Shift+I', press('I', 'KeyI', { ctrlKey: true, shiftKey: true }), true],
    ['Ctrl+Shift+Delete', press('Delete', 'Delete', { ctrlKey: true, shiftKey: true }), true],
    ['Alt+Left', press('ArrowLeft', 'ArrowLeft', { altKey: true }), true],
    ['Ctrl+=', press('=', 'Equal', { ctrlKey: true }), true],
    ['Ctrl+keypad minus', press('-', 'NumpadSubtract', { ctrlKey: true }), true],
    ['Ctrl+0', press('0', 'Digit0', { ctrlKey: true }), true],
    ['BrowserBack', press('BrowserBack', ''), true],
    ['Ctrl+Alt+R is not', press('r', 'KeyR', { ctrlKey: true, altKey: true }), false],
    ['Ctrl+Z is not', press('z', 'KeyZ', { ctrlKey: true }), false],
    ['plain r is not', press('r', 'KeyR'), false],
  ];
  it.each(cases)('%s', (_n, event, expected) => expect(isBrowserKey(event, 'linux')).toBe(expected));
  it('on macOS only Command with R, P, F or D', () => {
    expect(isBrowserKey(press('r', 'KeyR', { metaKey: true }), 'macos')).toBe(true);
    expect(isBrowserKey(press('F5', 'F5'), 'macos')).toBe(false);
  });
});
