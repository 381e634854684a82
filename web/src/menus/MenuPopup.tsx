// One menu level: keyboard, pointer, submenus and placement. Application
// menus, their submenus and context menus all draw with it.
import { useEffect, useId, useLayoutEffect, useRef, useState } from 'react';
import { Check, ChevronRight } from 'lucide-react';
import './menus.css';
import { MenuLabel } from './MenuLabel';
import { placeMenu, type MenuAnchor } from './placement';
import type { MenuItem, MenuSubmenu, ResolvedMenuEntry } from './types';

export const SUBMENU_OPEN_MS = 150;
export const SUBMENU_CLOSE_MS = 250;

export type MenuCloseReason = 'escape' | 'all';

export interface MenuPopupProps {
  items: readonly ResolvedMenuEntry[];
  anchor: MenuAnchor;
  label?: string;
  /** Opened from the keyboard: mnemonics show and the first item is active. */
  fromKeyboard: boolean;
  onClose: (reason: MenuCloseReason) => void;
  /** In the menu bar, ArrowLeft and ArrowRight move to the neighbouring menu. */
  onNeighbour?: (step: 1 | -1) => void;
  /** A submenu closes itself with ArrowLeft. */
  isSubmenu?: boolean;
}

type Actionable = MenuItem | MenuSubmenu;

function actionable(entry: ResolvedMenuEntry | undefined): entry is Actionable {
  return !!entry && (entry.type === 'item' || entry.type === 'submenu') && !entry.disabled;
}

/** The next choosable index from `from` in direction `step`, wrapping. */
export function nextIndex(items: readonly ResolvedMenuEntry[], from: number, step: 1 | -1): number {
  const n = items.length;
  for (let k = 1; k <= n; k++) {
    const i = (((from + step * k) % n) + n) % n;
    if (actionable(items[i])) return i;
  }
  return -1;
}

/** What a typed letter does: choose the only item with that mnemonic, else move to the next match. */
export function letterTarget(items: readonly ResolvedMenuEntry[], active: number, letter: string): { choose: boolean; index: number } | null {
  const lower = letter.toLowerCase();
  const byMnemonic: number[] = [];
  items.forEach((item, i) => {
    if (actionable(item) && item.mnemonicIndex >= 0 && item.label[item.mnemonicIndex]?.toLowerCase() === lower) byMnemonic.push(i);
  });
  if (byMnemonic.length === 1) return { choose: true, index: byMnemonic[0] };
  const pool = byMnemonic.length
    ? byMnemonic
    : items.flatMap((item, i) => (actionable(item) && item.label.toLowerCase().startsWith(lower) ? [i] : []));
  if (!pool.length) return null;
  return { choose: false, index: pool.find((i) => i > active) ?? pool[0] };
}

export function MenuPopup(props: MenuPopupProps) {
  const { items, fromKeyboard } = props;
  const ref = useRef<HTMLDivElement | null>(null);
  const itemRefs = useRef<(HTMLDivElement | null)[]>([]);
  const [active, setActive] = useState(() => (fromKeyboard ? nextIndex(items, -1, 1) : -1));
  const [sub, setSub] = useState<{ index: number; fromKeyboard: boolean } | null>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const timers = useRef<{ open: ReturnType<typeof setTimeout> | 0; close: ReturnType<typeof setTimeout> | 0 }>({ open: 0, close: 0 });
  const previewed = useRef<MenuItem | null>(null);
  const baseId = useId();

  // The items can be rebuilt while the menu is open (the commands changed):
  // the active item and an open submenu stay on the same entries, found by id.
  const [shownItems, setShownItems] = useState(items);
  if (shownItems !== items) {
    setShownItems(items);
    const same = (index: number) => {
      const id = index >= 0 ? shownItems[index]?.id : undefined;
      const at = id === undefined ? -1 : items.findIndex((entry) => entry.id === id);
      return at >= 0 && actionable(items[at]) ? at : -1;
    };
    if (active >= 0) setActive(same(active) >= 0 ? same(active) : nextIndex(items, -1, 1));
    if (sub) {
      const at = same(sub.index);
      setSub(at >= 0 && items[at].type === 'submenu' ? { ...sub, index: at } : null);
    }
  }

  // Placement follows the menu's size and the window's.
  useLayoutEffect(() => {
    const measure = () => {
      const el = ref.current;
      if (!el) return;
      const r = el.getBoundingClientRect();
      setPlace(placeMenu(props.anchor, { width: r.width, height: r.height }, { width: window.innerWidth, height: window.innerHeight }));
    };
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [props.anchor, items]);

  // Focus follows the active item; with none, the menu itself holds focus.
  // Keys typed ahead while a menu is rebuilt land in it too.
  useLayoutEffect(() => {
    if (sub) return;
    const el = active >= 0 ? itemRefs.current[active] : ref.current;
    el?.focus({ preventScroll: true });
  }, [active, sub, items]);

  // An item with a preview is told when it becomes, and stops being, the active enabled item.
  useEffect(() => {
    const entry = items[active];
    const now = entry && entry.type === 'item' && !entry.disabled && entry.onPreview ? entry : null;
    if (previewed.current !== now) {
      previewed.current?.onPreview?.(false);
      now?.onPreview?.(true);
      previewed.current = now;
    }
  }, [active, items]);
  useEffect(() => () => previewed.current?.onPreview?.(false), []);

  useEffect(() => {
    const t = timers.current;
    return () => {
      if (t.open) clearTimeout(t.open);
      if (t.close) clearTimeout(t.close);
    };
  }, []);

  const clearTimers = () => {
    const t = timers.current;
    if (t.open) clearTimeout(t.open);
    if (t.close) clearTimeout(t.close);
    t.open = 0;
    t.close = 0;
  };

  const choose = (index: number, viaKeyboard: boolean) => {
    const entry = items[index];
    if (!actionable(entry)) return;
    if (entry.type === 'submenu') {
      setActive(index);
      setSub({ index, fromKeyboard: viaKeyboard });
      return;
    }
    props.onClose('all');
    // The action runs once the menu is gone, so focus is back where it was.
    queueMicrotask(entry.onSelect);
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.nativeEvent.isComposing) return;
    const stop = () => {
      e.preventDefault();
      e.stopPropagation();
    };
    switch (e.key) {
      case 'ArrowDown':
        stop();
        setActive((a) => nextIndex(items, a, 1));
        return;
      case 'ArrowUp':
        stop();
        setActive((a) => nextIndex(items, a < 0 ? items.length : a, -1));
        return;
      case 'Home':
        stop();
        setActive(nextIndex(items, -1, 1));
        return;
      case 'End':
        stop();
        setActive(nextIndex(items, items.length, -1));
        return;
      case 'Enter':
      case ' ':
        stop();
        if (active >= 0) choose(active, true);
        return;
      case 'ArrowRight': {
        stop();
        const entry = items[active];
        if (actionable(entry) && entry.type === 'submenu') setSub({ index: active, fromKeyboard: true });
        else props.onNeighbour?.(1);
        return;
      }
      case 'ArrowLeft':
        stop();
        if (props.isSubmenu) props.onClose('escape');
        else props.onNeighbour?.(-1);
        return;
      case 'Escape':
        stop();
        props.onClose('escape');
        return;
      case 'Tab':
        stop();
        props.onClose('all');
        return;
    }
    if (e.key.length === 1 && /\S/.test(e.key) && !e.ctrlKey && !e.metaKey && !e.altKey) {
      const target = letterTarget(items, active, e.key);
      stop();
      if (!target) return;
      if (target.choose) choose(target.index, true);
      else setActive(target.index);
    }
  };

  const hover = (index: number, pointerType: string) => {
    const entry = items[index];
    if (pointerType === 'touch') return;
    if (!actionable(entry)) return;
    setActive(index);
    clearTimers();
    if (entry.type === 'submenu' && sub?.index !== index) {
      timers.current.open = setTimeout(() => setSub({ index, fromKeyboard: false }), SUBMENU_OPEN_MS);
    } else if (sub && sub.index !== index) {
      timers.current.close = setTimeout(() => setSub(null), SUBMENU_CLOSE_MS);
    }
  };

  const subEntry = sub ? items[sub.index] : undefined;
  const subRect = sub ? itemRefs.current[sub.index]?.getBoundingClientRect() : undefined;
  return (
    <>
      <div
        ref={ref}
        role="menu"
        aria-label={props.label}
        className="ql-menu"
        tabIndex={-1}
        data-mnemonics={fromKeyboard ? 'on' : 'off'}
        // Unplaced, the menu is transparent rather than hidden, so it can take focus at once.
        style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, opacity: 0 }}
        onKeyDown={onKeyDown}
        onContextMenu={(e) => e.preventDefault()}
      >
        {items.map((entry, index) => {
          if (entry.type === 'separator') return <div key={entry.id} role="separator" className="ql-menu__separator" />;
          if (entry.type === 'heading')
            return (
              <div key={entry.id} role="presentation" className="ql-menu__heading">
                {entry.label}
              </div>
            );
          const reasonId = entry.reason ? `${baseId}-r${index}` : undefined;
          const checkable = entry.type === 'item' && entry.checked !== undefined;
          return (
            <div
              key={entry.id}
              ref={(el) => {
                itemRefs.current[index] = el;
              }}
              role={checkable ? 'menuitemcheckbox' : 'menuitem'}
              aria-checked={checkable ? !!(entry as MenuItem).checked : undefined}
              aria-disabled={entry.disabled || undefined}
              aria-haspopup={entry.type === 'submenu' ? 'menu' : undefined}
              aria-expanded={entry.type === 'submenu' ? sub?.index === index : undefined}
              aria-describedby={reasonId}
              aria-keyshortcuts={entry.type === 'item' ? (entry.shortcutSpoken ?? undefined) : undefined}
              tabIndex={-1}
              className={`ql-menu__item${index === active ? ' ql-menu__item--active' : ''}${entry.type === 'item' && entry.danger ? ' ql-menu__item--danger' : ''}`}
              onPointerMove={(e) => hover(index, e.pointerType)}
              onClick={() => choose(index, false)}
            >
              <span className="ql-menu__check" aria-hidden="true">
                {checkable && (entry as MenuItem).checked && <Check size={14} />}
              </span>
              {entry.swatch && <span className="ql-menu__swatch" style={{ background: entry.swatch }} aria-hidden="true" />}
              <span className="ql-menu__label">
                <MenuLabel label={entry.label} index={entry.mnemonicIndex} />
                {entry.type === 'item' && entry.note && <span className="ql-menu__note"> {entry.note}</span>}
              </span>
              {entry.type === 'item' && entry.shortcut && <span className="ql-menu__shortcut">{entry.shortcut}</span>}
              {entry.type === 'submenu' && <ChevronRight size={14} aria-hidden="true" />}
              {reasonId && (
                <span id={reasonId} hidden>
                  {entry.reason}
                </span>
              )}
            </div>
          );
        })}
      </div>
      {sub && subEntry?.type === 'submenu' && subRect && (
        <MenuPopup
          items={subEntry.items}
          anchor={{ kind: 'beside', rect: subRect }}
          label={subEntry.label}
          fromKeyboard={sub.fromKeyboard}
          isSubmenu
          onClose={(reason) => {
            setSub(null);
            if (reason === 'all') props.onClose('all');
            else itemRefs.current[sub.index]?.focus();
          }}
        />
      )}
    </>
  );
}
