// One tooltip for the whole window. Controls opt in with data-tip (the
// label), data-tip-hint and data-tip-shortcut.
import { useEffect, useRef, useState } from 'react';
import { stripMnemonic } from '../strings';
import { LONG_PRESS_MS, LONG_PRESS_SLOP_PX, placeTooltip, tooltipDelay, type TooltipPlace } from './tooltip-rules';

interface Shown {
  label: string;
  hint: string | null;
  shortcut: string | null;
  place: TooltipPlace;
}

function tipOf(target: EventTarget | null): HTMLElement | null {
  return target instanceof Element ? target.closest<HTMLElement>('[data-tip]') : null;
}

export function Tooltip() {
  const [shown, setShown] = useState<Shown | null>(null);
  const state = useRef({ timer: 0 as ReturnType<typeof setTimeout> | 0, current: null as HTMLElement | null, lastHiddenAt: null as number | null, swallowClick: false });

  useEffect(() => {
    const s = state.current;
    const clear = () => {
      if (s.timer) clearTimeout(s.timer);
      s.timer = 0;
    };
    const show = (el: HTMLElement) => {
      const label = el.dataset.tip;
      if (!label || !el.isConnected) return;
      const r = el.getBoundingClientRect();
      setShown({
        label: stripMnemonic(label).text,
        hint: el.dataset.tipHint || null,
        shortcut: el.dataset.tipShortcut || null,
        place: placeTooltip(r, window.innerWidth, window.innerHeight),
      });
    };
    const hide = () => {
      clear();
      if (s.current) s.lastHiddenAt = Date.now();
      s.current = null;
      setShown(null);
    };
    const schedule = (el: HTMLElement, delay: number) => {
      clear();
      s.current = el;
      if (delay <= 0) show(el);
      else s.timer = setTimeout(() => show(el), delay);
    };
    let press: { x: number; y: number; el: HTMLElement } | null = null;
    const onOver = (e: PointerEvent) => {
      if (e.pointerType === 'touch') return;
      const el = tipOf(e.target);
      if (!el || el === s.current) return;
      if (s.current) hide();
      schedule(el, tooltipDelay(Date.now(), s.lastHiddenAt));
    };
    const onOut = (e: PointerEvent) => {
      if (!s.current || e.pointerType === 'touch') return;
      if (e.relatedTarget instanceof Node && s.current.contains(e.relatedTarget)) return;
      hide();
    };
    const onDown = (e: PointerEvent) => {
      hide();
      const el = tipOf(e.target);
      if (e.pointerType === 'touch' && el) {
        press = { x: e.clientX, y: e.clientY, el };
        s.timer = setTimeout(() => {
          s.current = el;
          s.swallowClick = true;
          show(el);
        }, LONG_PRESS_MS);
      }
    };
    const onMove = (e: PointerEvent) => {
      if (press && Math.hypot(e.clientX - press.x, e.clientY - press.y) >= LONG_PRESS_SLOP_PX) {
        press = null;
        clear();
      }
    };
    const onUp = () => {
      if (press && !s.swallowClick) clear();
      press = null;
    };
    const onClick = (e: MouseEvent) => {
      if (!s.swallowClick) return;
      s.swallowClick = false;
      e.preventDefault();
      e.stopPropagation();
    };
    const onFocusIn = (e: FocusEvent) => {
      const el = tipOf(e.target);
      if (!el || el !== e.target) return;
      // Only focus that shows a ring, that is focus from the keyboard.
      let ring = false;
      try {
        ring = el.matches(':focus-visible');
      } catch {
        ring = false;
      }
      if (ring) schedule(el, 0);
    };
    const onFocusOut = () => {
      if (s.current) hide();
    };
    const listeners: [string, (e: never) => void, boolean][] = [
      ['pointerover', onOver, false],
      ['pointerout', onOut, false],
      ['pointerdown', onDown, true],
      ['pointermove', onMove, false],
      ['pointerup', onUp, false],
      ['pointercancel', onUp, false],
      ['click', onClick, true],
      ['focusin', onFocusIn, false],
      ['focusout', onFocusOut, false],
    ];
    for (const [type, fn, capture] of listeners) document.addEventListener(type, fn as EventListener, capture);
    return () => {
      clear();
      for (const [type, fn, capture] of listeners) document.removeEventListener(type, fn as EventListener, capture);
    };
  }, []);

  if (!shown) return null;
  const { place } = shown;
  return (
    <div
      className="ql-tooltip"
      role="tooltip"
      style={place.below ? { left: place.left, top: place.top } : { left: place.left, bottom: window.innerHeight - place.top }}
    >
      <span className="ql-tooltip__label">{shown.label}</span>
      {shown.shortcut && <kbd className="ql-tooltip__key">{shown.shortcut}</kbd>}
      {shown.hint && <span className="ql-tooltip__hint">{shown.hint}</span>}
    </div>
  );
}
