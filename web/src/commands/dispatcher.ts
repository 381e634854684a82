// The window's keyboard dispatcher: key presses become command runs, Alt and
// F10 reach the menu bar, and the web view's own shortcuts are kept away.
import { isBrowserKey } from './browser-keys';
import { inLocalKeysPlace, isTextField } from './focus-places';
import { type CommandRegistry, isCommandEnabled } from './registry';
import { matchesShortcut, type KeyPress } from './shortcuts';
import type { CommandRecord, PlatformWord, Shortcut } from './types';

export interface DispatcherOptions {
  registry: CommandRegistry;
  platform: PlatformWord;
  /** The current interface mode. */
  mode: () => 'simple' | 'advanced';
  /** An advanced-only command pressed in simple mode. */
  onAdvancedOnly: (record: CommandRecord) => void;
  activateMenuBar: () => void;
  /** Opens the menu with that mnemonic letter; answers whether there was one. */
  openMenuByMnemonic: (letter: string) => boolean;
  guardBrowserKeys: boolean;
}

/** What the dispatcher reads of a key-down event. */
export interface KeyDownEvent extends KeyPress {
  defaultPrevented: boolean;
  isComposing?: boolean;
  target: EventTarget | null;
  preventDefault(): void;
}

const CONTEXT_MENU_OFFSET_MAX = 24;
const KEPT_CHORDS = new Set(['z', 'y', 'x', 'c', 'v', 'a']);
const KEPT_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'Backspace', 'Delete']);

export function isFunctionKey(key: string): boolean {
  return /^F([1-9]|1[0-9]|2[0-4])$/.test(key);
}

/** Shortcuts a text field keeps for its own editing. */
function keptByTextField(shortcut: Shortcut): boolean {
  if (isFunctionKey(shortcut.key)) return false;
  if (!shortcut.mod && !shortcut.ctrl) return true;
  return KEPT_CHORDS.has(shortcut.key.toLowerCase()) || KEPT_KEYS.has(shortcut.key);
}

function keptByLocalPlace(shortcut: Shortcut): boolean {
  return !shortcut.mod && !shortcut.ctrl && !isFunctionKey(shortcut.key);
}

function focusedElement(event: KeyDownEvent): Element | null {
  const target = event.target;
  if (typeof Element !== 'undefined' && target instanceof Element) return target;
  return typeof document !== 'undefined' ? document.activeElement : null;
}

/** A context-menu event at the element's top-left corner plus half its size, at most 24 px each way. */
export function openContextMenuOf(element: Element): void {
  const rect = element.getBoundingClientRect();
  const x = rect.left + Math.min(rect.width / 2, CONTEXT_MENU_OFFSET_MAX);
  const y = rect.top + Math.min(rect.height / 2, CONTEXT_MENU_OFFSET_MAX);
  element.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 2 }));
}

const CONTROL_SELECTOR = 'button,a[href],summary,[role="button"],[role="link"],[role="menuitem"],[role="tab"],[role="checkbox"],[role="radio"],[role="option"]';

function pressesFocusedControl(event: KeyDownEvent): boolean {
  if (event.key !== 'Enter' && event.key !== ' ') return false;
  if (event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) return false;
  const element = focusedElement(event);
  return !!element && typeof element.matches === 'function' && element.matches(CONTROL_SELECTOR);
}

export class KeyboardDispatcher {
  private suspensions = 0;
  private altArmed = false;
  private readonly removers: (() => void)[] = [];

  constructor(private readonly options: DispatcherOptions, target?: Window) {
    if (!target) return;
    const onKeyDown = (e: KeyboardEvent) => void this.handleKeyDown(e);
    // Seen before any view can stop it: a key pressed with Alt down (say a menu
    // button taking Alt+F itself) must still disarm the bare-Alt activation.
    const onKeyDownFirst = (e: KeyboardEvent) => this.trackAlt(e);
    const onKeyUp = (e: KeyboardEvent) => this.handleKeyUp(e);
    // The mouse's back and forward buttons would leave the page.
    const onMouseUp = (e: MouseEvent) => {
      if (e.button === 3 || e.button === 4) e.preventDefault();
    };
    target.addEventListener('keydown', onKeyDownFirst, true);
    target.addEventListener('keydown', onKeyDown);
    target.addEventListener('keyup', onKeyUp);
    target.addEventListener('mouseup', onMouseUp);
    this.removers.push(
      () => target.removeEventListener('keydown', onKeyDownFirst, true),
      () => target.removeEventListener('keydown', onKeyDown),
      () => target.removeEventListener('keyup', onKeyUp),
      () => target.removeEventListener('mouseup', onMouseUp),
    );
  }

  get suspended(): boolean {
    return this.suspensions > 0;
  }

  /** Suspensions nest; while any is active only the browser-key guard works. */
  suspend(): () => void {
    this.suspensions++;
    this.altArmed = false;
    let resumed = false;
    return () => {
      if (resumed) return;
      resumed = true;
      this.suspensions--;
    };
  }

  dispose(): void {
    for (const remove of this.removers.splice(0)) remove();
  }

  handleKeyDown(event: KeyDownEvent): boolean {
    if (event.defaultPrevented || event.isComposing) return false;
    const { platform } = this.options;
    if (this.trackAlt(event)) return false;
    if (this.suspended) return this.guard(event);

    if ((event.key === 'F10' && event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey) || event.key === 'ContextMenu') {
      const element = focusedElement(event);
      event.preventDefault();
      if (element) openContextMenuOf(element);
      return true;
    }
    if (platform !== 'macos') {
      if (event.key === 'F10' && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey) {
        event.preventDefault();
        this.options.activateMenuBar();
        return true;
      }
      if (event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey && /^Key[A-Z]$/.test(event.code)) {
        if (this.options.openMenuByMnemonic(event.code.slice(3).toLowerCase())) {
          event.preventDefault();
          return true;
        }
      }
    }

    const record = this.pick(event);
    // A disabled command must not take Enter or Space from the button that has the focus.
    if (record && !isCommandEnabled(record) && pressesFocusedControl(event)) return false;
    if (record) {
      event.preventDefault();
      if (record.advanced && this.options.mode() === 'simple') this.options.onAdvancedOnly(record);
      else if (isCommandEnabled(record)) void this.options.registry.execute(record.id);
      return true;
    }
    return this.guard(event);
  }

  /** Alt alone arms the menu bar; anything pressed in between disarms it. Answers whether it armed. */
  private trackAlt(event: Pick<KeyDownEvent, 'key' | 'repeat' | 'ctrlKey' | 'metaKey' | 'shiftKey'>): boolean {
    const bare = event.key === 'Alt' && !event.repeat && !event.ctrlKey && !event.metaKey && !event.shiftKey;
    this.altArmed = bare && this.options.platform !== 'macos';
    return this.altArmed;
  }

  handleKeyUp(event: KeyDownEvent): void {
    if (event.key !== 'Alt' || this.options.platform === 'macos') return;
    const armed = this.altArmed;
    this.altArmed = false;
    // A bare Alt would otherwise move focus to the web view's own menu handling.
    event.preventDefault();
    if (armed && !this.suspended) this.options.activateMenuBar();
  }

  /** The command a key press runs: enabled ones first, then the newest registration. */
  private pick(event: KeyDownEvent): CommandRecord | null {
    const { registry, platform } = this.options;
    const focus = focusedElement(event);
    const inText = isTextField(focus);
    const inLocal = inLocalKeysPlace(focus);
    let best: { record: CommandRecord; enabled: boolean; serial: number } | null = null;
    for (const record of registry.list()) {
      if (event.repeat && !record.repeat) continue;
      const hit = record.shortcuts?.some(
        (s) => matchesShortcut(event, s, platform) && !(inText && keptByTextField(s)) && !(inLocal && keptByLocalPlace(s)),
      );
      if (!hit) continue;
      const candidate = { record, enabled: isCommandEnabled(record), serial: registry.serialOf(record.id) };
      if (
        !best ||
        (candidate.enabled && !best.enabled) ||
        (candidate.enabled === best.enabled && candidate.serial > best.serial)
      )
        best = candidate;
    }
    return best?.record ?? null;
  }

  private guard(event: KeyDownEvent): boolean {
    if (!this.options.guardBrowserKeys || !isBrowserKey(event, this.options.platform)) return false;
    event.preventDefault();
    return true;
  }
}
