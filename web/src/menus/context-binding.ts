// Gives a view its context menu: right click, the Menu key (through the
// dispatcher's synthetic event), a touch long press, or a "more" button.
import { useMemo, useRef } from 'react';
import { runCommand, currentMode } from '../commands';
import type { Core } from '../core-record/core';
import { LONG_PRESS_MS, LONG_PRESS_SLOP_PX } from '../overlays/tooltip-rules';
import { tabbables } from '../overlays';
import { resolveEntries, type ResolveContext } from './resolve';
import type { MenuSourceEntry } from './types';

/** How menus of this window resolve their entries: the registry, the strings and the mode-aware runner. */
export function contextResolveContext(core: Core): ResolveContext {
  return {
    registry: core.registry,
    t: core.t,
    platform: core.platform,
    mode: () => currentMode(core),
    run: (id, args) => void runCommand(core, id, args),
    place: 'context',
  };
}

/** The element to refocus: the focused element inside the view, else the view, else its first control. */
function returnFocusFor(view: HTMLElement): HTMLElement | null {
  const active = view.ownerDocument.activeElement;
  if (active instanceof HTMLElement && view.contains(active)) return active;
  if (view.tabIndex >= 0 || view.hasAttribute('tabindex')) return view;
  return tabbables(view)[0] ?? null;
}

/** Opens resolved entries at a point; a menu with nothing available does not open. */
export function openContextMenu(core: Core, entries: readonly MenuSourceEntry[], at: { x: number; y: number }, label: string, returnFocus: HTMLElement | null): boolean {
  const items = resolveEntries(entries, contextResolveContext(core));
  if (!items.some((i) => (i.type === 'item' || i.type === 'submenu') && !i.disabled)) return false;
  core.overlays.showContextMenu({ x: at.x, y: at.y, entries: items, label, returnFocus });
  return true;
}

export function useContextMenu(core: Core, build: () => readonly MenuSourceEntry[], label: string) {
  const buildRef = useRef(build);
  buildRef.current = build;
  const press = useRef<{ x: number; y: number; timer: ReturnType<typeof setTimeout>; fired: boolean } | null>(null);
  const swallow = useRef(false);
  return useMemo(() => {
    const open = (view: HTMLElement, x: number, y: number) => openContextMenu(core, buildRef.current(), { x, y }, label, returnFocusFor(view));
    const cancel = () => {
      if (press.current) clearTimeout(press.current.timer);
      press.current = null;
    };
    return {
      onContextMenu: (e: React.MouseEvent<HTMLElement>) => {
        e.preventDefault();
        e.stopPropagation();
        open(e.currentTarget, e.clientX, e.clientY);
      },
      onPointerDown: (e: React.PointerEvent<HTMLElement>) => {
        if (e.pointerType !== 'touch') return;
        const view = e.currentTarget;
        const { clientX: x, clientY: y } = e;
        cancel();
        press.current = {
          x, y, fired: false,
          timer: setTimeout(() => {
            swallow.current = true;
            open(view, x, y);
          }, LONG_PRESS_MS),
        };
      },
      onPointerMove: (e: React.PointerEvent<HTMLElement>) => {
        if (press.current && Math.hypot(e.clientX - press.current.x, e.clientY - press.current.y) >= LONG_PRESS_SLOP_PX) cancel();
      },
      onPointerUp: cancel,
      onPointerCancel: cancel,
      onClickCapture: (e: React.MouseEvent<HTMLElement>) => {
        if (!swallow.current) return;
        swallow.current = false;
        e.preventDefault();
        e.stopPropagation();
      },
    };
  }, [core, label]);
}

/** A "more" button's menu opens at its left edge, 4 px below it. */
export function openMoreMenu(core: Core, button: HTMLElement, entries: readonly MenuSourceEntry[], label: string): boolean {
  const r = button.getBoundingClientRect();
  return openContextMenu(core, entries, { x: r.left, y: r.bottom + 4 }, label, button);
}
