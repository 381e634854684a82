// Space taps while reading: a short, clean press of Space anywhere the
// keys are not someone else's steps the reader on, so a maker can keep
// their hands on the work and tap the big key.
import { isTextField } from '../commands';

/** A tap is released within this long. */
export const TAP_MS = 250;

/** Controls and places that keep Space for themselves. */
const KEEPS_SPACE = [
  'button', 'a[href]', 'input', 'select', 'textarea',
  ...['button', 'checkbox', 'menuitem', 'option', 'tab', 'dialog', 'alertdialog', 'menu', 'menubar'].map((r) => `[role="${r}"]`),
  '[contenteditable]:not([contenteditable="false"])',
  '[data-keys="local"]',
  '[role="listbox"]:not([data-space-taps])',
].join(',');

/** The marker a list box wears when Space taps may pass through it. */
export const SPACE_TAPS_ATTRIBUTE = 'data-space-taps';

/** Whether Space on this target may count as a tap. */
export function spaceTapTarget(target: EventTarget | null): boolean {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return true;
  if (isTextField(target)) return false;
  return target.closest(KEEPS_SPACE) === null;
}

export interface TapKey {
  key: string;
  code?: string;
  repeat: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  target: EventTarget | null;
  preventDefault(): void;
}

export interface SpaceTapOptions {
  /** Taps count only while this holds (the reader is on). */
  active: () => boolean;
  onTap: () => void;
  /** A narrower host accepts only some targets. */
  accepts?: (target: EventTarget | null) => boolean;
  now?: () => number;
}

const isSpace = (e: Pick<TapKey, 'key' | 'code'>) => e.key === ' ' || e.key === 'Spacebar' || (e.code === 'Space' && e.key !== 'Unidentified' && e.key.length <= 1);

/** Follows one Space press from down to up; anything else in between spoils it. */
export class SpaceTaps {
  private pressedAt: number | null = null;
  private spoiled = false;
  private readonly now: () => number;

  constructor(private readonly options: SpaceTapOptions) {
    this.now = options.now ?? (() => performance.now());
  }

  keydown(e: TapKey): void {
    if (!isSpace(e)) return;
    if (e.repeat) {
      if (this.pressedAt !== null) {
        this.spoiled = true;
        e.preventDefault();
      }
      return;
    }
    this.pressedAt = null;
    if (!this.options.active() || e.ctrlKey || e.altKey || e.metaKey) return;
    if (!spaceTapTarget(e.target) || (this.options.accepts && !this.options.accepts(e.target))) return;
    this.pressedAt = this.now();
    this.spoiled = false;
    e.preventDefault();
  }

  keyup(e: TapKey): void {
    if (!isSpace(e) || this.pressedAt === null) return;
    const quick = this.now() - this.pressedAt <= TAP_MS;
    const clean = !this.spoiled && !e.ctrlKey && !e.altKey && !e.metaKey;
    this.pressedAt = null;
    e.preventDefault();
    if (quick && clean && this.options.active()) this.options.onTap();
  }

  pointerdown(): void {
    if (this.pressedAt !== null) this.spoiled = true;
  }

  /** Listens on the window (capture, so a view's own Space handling comes after). */
  attach(win: Pick<Window, 'addEventListener' | 'removeEventListener'>): () => void {
    const down = (e: Event) => this.keydown(e as KeyboardEvent);
    const up = (e: Event) => this.keyup(e as KeyboardEvent);
    const pointer = () => this.pointerdown();
    win.addEventListener('keydown', down, true);
    win.addEventListener('keyup', up, true);
    win.addEventListener('pointerdown', pointer, true);
    return () => {
      win.removeEventListener('keydown', down, true);
      win.removeEventListener('keyup', up, true);
      win.removeEventListener('pointerdown', pointer, true);
    };
  }
}
