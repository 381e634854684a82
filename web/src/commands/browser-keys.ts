// Keys the web view would act on by itself (reload, print, find, history,
// zoom, developer tools): the page is an application, not a web page.
import type { KeyPress } from './shortcuts';
import type { PlatformWord } from './types';

const EVERYWHERE = new Set(['BrowserBack', 'BrowserForward', 'BrowserRefresh']);
const MAC_COMMAND_LETTERS = new Set(['r', 'p', 'f', 'd']);
const FUNCTION_KEYS = new Set(['F3', 'F5', 'F7', 'F12']);
const CONTROL_LETTERS = new Set(['p', 'f', 'r', 'g', 'u', 'j', 'h', 'd', 'l', 'e', 'n', 't', 'o', 's']);
const CONTROL_SHIFT_LETTERS = new Set(['i', 'c', 'j', 'r', 'n', 't', 'o']);

/** The letter of a key press, by its physical key when it has one. */
function letterOf(event: KeyPress): string {
  if (/^Key[A-Z]$/.test(event.code)) return event.code.slice(3).toLowerCase();
  return event.key.length === 1 ? event.key.toLowerCase() : '';
}

export function isBrowserKey(event: KeyPress, platform: PlatformWord): boolean {
  if (EVERYWHERE.has(event.key)) return true;
  if (platform === 'macos') {
    return event.metaKey && !event.altKey && !event.ctrlKey && MAC_COMMAND_LETTERS.has(letterOf(event));
  }
  if (FUNCTION_KEYS.has(event.key)) return true;
  if (event.altKey && !event.ctrlKey && !event.metaKey && ['ArrowLeft', 'ArrowRight', 'Home'].includes(event.key)) return true;
  if (!event.ctrlKey || event.altKey || event.metaKey) return false;
  const letter = letterOf(event);
  if (CONTROL_LETTERS.has(letter)) return true;
  if (event.shiftKey && (event.key === 'Delete' || CONTROL_SHIFT_LETTERS.has(letter))) return true;
  return ['=', '+', '-', '0'].includes(event.key) || ['NumpadAdd', 'NumpadSubtract'].includes(event.code);
}
