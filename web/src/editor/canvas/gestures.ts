/**
 * The canvas gesture adapter: turns the page's pointer, wheel and key events
 * into a few calls on the editor controller (contacts, hover, pan, zoom, pinch,
 * multi-finger taps, context menus). Mouse, pen and touch follow their own
 * rules: palm rejection, a pen cancelling a young finger stroke, tentative
 * touches, pinch, two- and three-finger taps, long press.
 */
import { wheelZoomFactor } from '../../render';
import type { Contact, PointerKind } from './session';

export const GESTURE_CONSTANTS = Object.freeze({
  longPressMs: 500,
  longPressSlopPx: 10,
  tapStartWindowMs: 150,
  tapLiftWindowMs: 300,
  tapSlopPx: 10,
  tapScaleTolerance: 0.05,
  tentativeMs: 120,
  tentativePx: 8,
  penCancelsTouchMs: 300,
  menuSlopPx: 5,
});
const MENU_AFTER_TOUCH_MS = 1000;
const LINE_PX = 16;

/** What the adapter calls; the editor controller implements it. */
export interface GestureTarget {
  contactStart(contact: Contact): boolean;
  contactSample(clientX: number, clientY: number, predicted: boolean): void;
  contactFrame(): void;
  contactEnd(): void;
  contactCancel(): void;
  hover(clientX: number, clientY: number, type: PointerKind, alt: boolean): void;
  hoverEnd(): void;
  panBy(dx: number, dy: number): void;
  zoomAt(factor: number, x: number, y: number): void;
  pinchStart(): void;
  pinch(start: PinchPoint, current: PinchPoint): void;
  pinchEnd(): void;
  multiTap(count: number): void;
  contextMenu(clientX: number, clientY: number, kind?: 'touch' | 'pen' | 'mouse'): void;
  keyboardContextMenu(): void;
  penSeen(): void;
  panModeChanged(held: boolean): void;
  panDragChanged(dragging: boolean): void;
  fingerMode(): 'draw' | 'navigate';
  wheelMode(): 'zoom' | 'scroll';
}

export interface PinchPoint { center: { x: number; y: number }; distance: number }

/** The parts of a pointer event the adapter reads. */
export interface PointerLike {
  pointerId: number;
  pointerType: string;
  clientX: number;
  clientY: number;
  button: number;
  buttons: number;
  shiftKey: boolean;
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  getCoalescedEvents?(): PointerLike[];
  getPredictedEvents?(): PointerLike[];
  preventDefault(): void;
}

export interface WheelLike {
  deltaX: number;
  deltaY: number;
  deltaMode: number;
  clientX: number;
  clientY: number;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  preventDefault(): void;
}

export interface GestureElement {
  getBoundingClientRect(): { left: number; top: number; width: number; height: number };
  setPointerCapture?(id: number): void;
  focus?(options?: { preventScroll?: boolean }): void;
}

export interface GestureClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

type Role = 'tool' | 'pan' | 'menu' | 'touch' | 'ignored';

interface ContactRecord {
  id: number;
  type: PointerKind;
  startX: number;
  startY: number;
  x: number;
  y: number;
  landedAt: number;
  moved: number;
  role: Role;
  tentative: boolean;
}

const kindOf = (type: string): PointerKind => (type === 'pen' || type === 'touch' ? type : 'mouse');

export class CanvasGestures {
  private readonly contacts = new Map<number, ContactRecord>();
  private owner: ContactRecord | null = null;
  private touches: ContactRecord[] = [];
  private pinchFrom: PinchPoint | null = null;
  private tap: { firstAt: number; count: number; valid: boolean } | null = null;
  private longPress: { timer: unknown; contact: ContactRecord } | null = null;
  private spaceHeld = false;
  private lastTouchOrPenAt = -Infinity;
  private altUsed = false;
  private mouseHovers = false;
  private focused = false;

  constructor(
    private readonly target: GestureTarget,
    private readonly element: GestureElement,
    private readonly clock: GestureClock = {
      now: () => performance.now(),
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    },
  ) {}

  get panHeld(): boolean {
    return this.spaceHeld;
  }

  // ---- pointer down --------------------------------------------------------

  pointerDown(ev: PointerLike): void {
    const type = kindOf(ev.pointerType);
    const now = this.clock.now();
    if (type !== 'mouse') this.lastTouchOrPenAt = now;
    if (this.contacts.has(ev.pointerId)) return;
    if (ev.altKey) this.altUsed = true;
    const c: ContactRecord = {
      id: ev.pointerId, type, startX: ev.clientX, startY: ev.clientY, x: ev.clientX, y: ev.clientY,
      landedAt: now, moved: 0, role: 'ignored', tentative: false,
    };
    this.contacts.set(c.id, c);
    if (type === 'mouse') this.mouseDown(c, ev);
    else if (type === 'pen') this.penDown(c, ev);
    else this.touchDown(c, ev);
  }

  private mouseDown(c: ContactRecord, ev: PointerLike): void {
    if (ev.button === 1 || (ev.button === 0 && this.spaceHeld)) {
      c.role = 'pan';
      if (!this.owner) this.owner = c;
      ev.preventDefault();
      this.target.panDragChanged(true);
      this.capture(c);
      return;
    }
    if (ev.button === 2) {
      c.role = 'menu';
      return;
    }
    if (ev.button === 0 && !this.owner) this.startTool(c, ev, false);
  }

  private penDown(c: ContactRecord, ev: PointerLike): void {
    this.target.penSeen();
    const o = this.owner;
    if (o && o.type === 'touch' && o.role === 'tool' && (o.tentative || this.clock.now() - o.landedAt < GESTURE_CONSTANTS.penCancelsTouchMs)) {
      this.target.contactCancel();
      o.role = 'ignored';
      this.owner = null;
    }
    if (ev.button === 2 || (ev.buttons & 2) !== 0) {
      c.role = 'menu';
      return;
    }
    if (!this.owner) this.startTool(c, ev, false);
  }

  private touchDown(c: ContactRecord, ev: PointerLike): void {
    if (this.owner && this.owner.type === 'pen') {
      c.role = 'ignored';
      return;
    }
    const now = this.clock.now();
    if (this.touches.length === 0) {
      this.touches.push(c);
      this.tap = { firstAt: now, count: 1, valid: true };
      if (this.target.fingerMode() === 'navigate' || this.spaceHeld) {
        c.role = 'pan';
        if (!this.owner) this.owner = c;
        this.capture(c);
      } else {
        this.startTool(c, ev, true);
        if (c.role !== 'tool') c.role = 'touch';
      }
      this.armLongPress(c);
      return;
    }
    this.touches.push(c);
    this.cancelLongPress();
    const o = this.owner;
    if (o && o.type === 'touch' && o.role === 'tool') {
      if (o.tentative || o.moved < GESTURE_CONSTANTS.tapSlopPx) this.target.contactCancel();
      else this.target.contactEnd();
    }
    if (o && o.type === 'touch') this.owner = null;
    for (const t of this.touches) t.role = 'touch';
    if (this.tap) {
      if (now - this.tap.firstAt <= GESTURE_CONSTANTS.tapStartWindowMs) this.tap.count++;
      else this.tap.valid = false;
    }
    if (this.touches.length === 2) {
      this.pinchFrom = this.pinchPoint();
      this.target.pinchStart();
    }
  }

  private startTool(c: ContactRecord, ev: PointerLike, tentative: boolean): void {
    const contact: Contact = {
      pointerId: c.id, type: c.type, clientX: ev.clientX, clientY: ev.clientY, button: ev.button, buttons: ev.buttons,
      eraser: c.type === 'pen' && (ev.button === 5 || (ev.buttons & 32) !== 0),
      shift: ev.shiftKey, alt: ev.altKey, ctrl: ev.ctrlKey, meta: ev.metaKey, tentative,
    };
    if (!this.target.contactStart(contact)) {
      c.role = 'ignored';
      return;
    }
    c.role = 'tool';
    c.tentative = tentative;
    this.owner = c;
    this.target.hoverEnd();
    this.capture(c);
  }

  private capture(c: ContactRecord): void {
    try {
      this.element.setPointerCapture?.(c.id);
    } catch {
      // The pointer may already be gone; capture is only a convenience.
    }
    this.element.focus?.({ preventScroll: true });
  }

  // ---- pointer move --------------------------------------------------------

  pointerMove(ev: PointerLike): void {
    const c = this.contacts.get(ev.pointerId);
    const type = kindOf(ev.pointerType);
    if (!c) {
      if (type !== 'touch' && ev.buttons === 0) this.target.hover(ev.clientX, ev.clientY, type, ev.altKey);
      return;
    }
    const px = c.x, py = c.y;
    c.x = ev.clientX;
    c.y = ev.clientY;
    c.moved = Math.max(c.moved, Math.hypot(c.x - c.startX, c.y - c.startY));
    if (this.longPress?.contact === c && c.moved >= GESTURE_CONSTANTS.longPressSlopPx) this.cancelLongPress();
    if (this.owner === c && c.role === 'tool') {
      if (c.tentative && (c.moved >= GESTURE_CONSTANTS.tentativePx || this.clock.now() - c.landedAt >= GESTURE_CONSTANTS.tentativeMs)) c.tentative = false;
      const samples = ev.getCoalescedEvents?.() ?? [];
      for (const s of samples.length ? samples : [ev]) this.target.contactSample(s.clientX, s.clientY, false);
      const predicted = ev.getPredictedEvents?.() ?? [];
      const last = predicted[predicted.length - 1];
      if (last) this.target.contactSample(last.clientX, last.clientY, true);
      this.target.contactFrame();
      return;
    }
    if (this.owner === c && c.role === 'pan') {
      this.target.panBy(c.x - px, c.y - py);
      return;
    }
    if (c.type === 'touch' && this.touches.length === 2 && this.pinchFrom) {
      const now = this.pinchPoint();
      const scale = this.pinchFrom.distance > 0 ? now.distance / this.pinchFrom.distance : 1;
      if (this.tap && (Math.abs(scale - 1) > GESTURE_CONSTANTS.tapScaleTolerance || this.touches.some((t) => t.moved >= GESTURE_CONSTANTS.tapSlopPx))) {
        this.tap.valid = false;
      }
      this.target.pinch(this.pinchFrom, now);
    }
  }

  private pinchPoint(): PinchPoint {
    const [a, b] = this.touches as [ContactRecord, ContactRecord];
    const r = this.element.getBoundingClientRect();
    return { center: { x: (a.x + b.x) / 2 - r.left, y: (a.y + b.y) / 2 - r.top }, distance: Math.hypot(a.x - b.x, a.y - b.y) };
  }

  // ---- pointer up, cancel, lost capture -----------------------------------

  pointerUp(ev: PointerLike): void {
    this.release(ev, false);
  }
  pointerCancel(ev: PointerLike): void {
    this.release(ev, true);
  }

  private release(ev: PointerLike, cancelled: boolean): void {
    const c = this.contacts.get(ev.pointerId);
    if (!c) return;
    this.contacts.delete(c.id);
    if (this.longPress?.contact === c) this.cancelLongPress();
    if (c.type === 'mouse' && c.role === 'pan') this.target.panDragChanged(false);
    if (c.type === 'pen' && c.role === 'menu' && !cancelled && c.moved < GESTURE_CONSTANTS.menuSlopPx) this.target.contextMenu(c.x, c.y, 'pen');
    if (this.owner === c) {
      if (c.role === 'tool') {
        if (cancelled && c.tentative) this.target.contactCancel();
        else this.target.contactEnd();
      }
      this.owner = null;
    }
    if (c.type !== 'touch') return;
    const at = this.touches.indexOf(c);
    if (at >= 0) this.touches.splice(at, 1);
    if (cancelled && this.tap) this.tap.valid = false;
    if (this.touches.length < 2 && this.pinchFrom) {
      this.pinchFrom = null;
      this.target.pinchEnd();
    }
    if (this.touches.length === 0 && this.tap) {
      const tap = this.tap;
      this.tap = null;
      if (tap.valid && (tap.count === 2 || tap.count === 3) && this.clock.now() - tap.firstAt <= GESTURE_CONSTANTS.tapLiftWindowMs) {
        this.target.multiTap(tap.count);
      }
    }
  }

  // ---- long press, context menu --------------------------------------------

  private armLongPress(c: ContactRecord): void {
    this.cancelLongPress();
    const timer = this.clock.setTimeout(() => this.longPressFired(c), GESTURE_CONSTANTS.longPressMs);
    this.longPress = { timer, contact: c };
  }
  private cancelLongPress(): void {
    if (!this.longPress) return;
    this.clock.clearTimeout(this.longPress.timer);
    this.longPress = null;
  }
  private longPressFired(c: ContactRecord): void {
    this.longPress = null;
    if (!this.contacts.has(c.id) || c.moved >= GESTURE_CONSTANTS.longPressSlopPx || this.touches.length !== 1) return;
    if (this.owner === c && c.role === 'tool') this.target.contactCancel();
    if (this.owner === c) this.owner = null;
    c.role = 'menu';
    if (this.tap) this.tap.valid = false;
    this.target.contextMenu(c.x, c.y, 'touch');
  }

  contextMenu(ev: { clientX: number; clientY: number; detail?: number; preventDefault(): void }): void {
    ev.preventDefault();
    if (ev.detail === -1) {
      this.target.keyboardContextMenu();
      return;
    }
    if (this.clock.now() - this.lastTouchOrPenAt < MENU_AFTER_TOUCH_MS) return;
    const o = this.owner;
    if (o && o.type === 'mouse' && o.role === 'tool') {
      this.target.contactCancel();
      o.role = 'ignored';
      this.owner = null;
    }
    this.target.contextMenu(ev.clientX, ev.clientY, 'mouse');
  }

  // ---- wheel ---------------------------------------------------------------

  wheel(ev: WheelLike): void {
    ev.preventDefault();
    const zooms = ev.ctrlKey || ev.metaKey || (this.target.wheelMode() === 'zoom' && !ev.shiftKey);
    const r = this.element.getBoundingClientRect();
    if (zooms) {
      this.target.zoomAt(wheelZoomFactor(ev.deltaY, ev.deltaMode, ev.ctrlKey || ev.metaKey), ev.clientX - r.left, ev.clientY - r.top);
      return;
    }
    const unit = ev.deltaMode === 1 ? LINE_PX : ev.deltaMode === 2 ? r.height : 1;
    let dx = ev.deltaX * unit, dy = ev.deltaY * unit;
    if (ev.shiftKey && ev.deltaX === 0) {
      dx = dy;
      dy = 0;
    }
    this.target.panBy(-dx, -dy);
  }

  // ---- keys and focus --------------------------------------------------------

  keyDown(ev: { key: string; code?: string; target?: unknown; repeat?: boolean; preventDefault(): void }): void {
    if (ev.key === 'Alt') return;
    if (ev.key !== ' ' && ev.code !== 'Space') return;
    if (isTextField(ev.target)) return;
    if (!this.focused && !this.mouseHovers) return;
    if (this.focused) ev.preventDefault();
    if (this.spaceHeld) return;
    this.spaceHeld = true;
    this.target.panModeChanged(true);
  }

  keyUp(ev: { key: string; code?: string; preventDefault(): void }): void {
    if (ev.key === 'Alt' && this.altUsed) {
      this.altUsed = false;
      ev.preventDefault();
      return;
    }
    if ((ev.key === ' ' || ev.code === 'Space') && this.spaceHeld) {
      this.spaceHeld = false;
      this.target.panModeChanged(false);
    }
  }

  focusChanged(focused: boolean): void {
    this.focused = focused;
  }
  mouseEnter(): void {
    this.mouseHovers = true;
  }
  mouseLeave(): void {
    this.mouseHovers = false;
    this.target.hoverEnd();
  }
  windowBlur(): void {
    if (this.spaceHeld) {
      this.spaceHeld = false;
      this.target.panModeChanged(false);
    }
    this.mouseHovers = false;
    this.target.hoverEnd();
  }

  /** Wires the adapter to a canvas element; answers the removal. */
  attach(element: HTMLElement, win: Window = window): () => void {
    const on = <K extends keyof HTMLElementEventMap>(type: K, fn: (ev: HTMLElementEventMap[K]) => void, options?: AddEventListenerOptions) => {
      element.addEventListener(type, fn, options);
      return () => element.removeEventListener(type, fn, options);
    };
    const onWin = <K extends keyof WindowEventMap>(type: K, fn: (ev: WindowEventMap[K]) => void) => {
      win.addEventListener(type, fn);
      return () => win.removeEventListener(type, fn);
    };
    const offs = [
      on('pointerdown', (e) => this.pointerDown(e)),
      on('pointermove', (e) => this.pointerMove(e)),
      on('pointerup', (e) => this.pointerUp(e)),
      on('pointercancel', (e) => this.pointerCancel(e)),
      on('lostpointercapture', (e) => this.pointerCancel(e)),
      on('pointerenter', (e) => { if (e.pointerType === 'mouse') this.mouseEnter(); }),
      on('pointerleave', (e) => { if (e.pointerType !== 'touch') this.mouseLeave(); }),
      on('contextmenu', (e) => this.contextMenu(e)),
      on('wheel', (e) => this.wheel(e), { passive: false }),
      on('focus', () => this.focusChanged(true)),
      on('blur', () => this.focusChanged(false)),
      onWin('keydown', (e) => this.keyDown(e)),
      onWin('keyup', (e) => this.keyUp(e)),
      onWin('blur', () => this.windowBlur()),
    ];
    return () => {
      this.cancelLongPress();
      for (const off of offs) off();
    };
  }
}

function isTextField(target: unknown): boolean {
  if (!target || typeof target !== 'object') return false;
  const el = target as { tagName?: string; isContentEditable?: boolean };
  return el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.tagName === 'SELECT' || el.isContentEditable === true;
}
