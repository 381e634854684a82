// The in-window menu bar: one button per application menu, roving focus,
// Alt and F10 from the dispatcher, Alt plus a mnemonic letter.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { MenuApi } from '../core-record/core';
import { useCore } from '../core-record/core-context';
import { focusRegion, isTextField } from '../commands';
import { restoreFocus } from '../overlays';
import { buildAppMenus, type AppMenuContext } from './app-menus';
import { contextResolveContext } from './context-binding';
import { useDismissOutside } from './ContextMenuHost';
import { MenuLabel } from './MenuLabel';
import { MenuPopup, type MenuCloseReason } from './MenuPopup';
import type { AppMenu } from './types';

export function MenuBar({ menuApi }: { menuApi: MenuApi }) {
  const core = useCore();
  const version = useSyncExternalStore(
    (l) => core.registry.subscribe(l),
    () => core.registry.version,
  );
  const [open, setOpen] = useState<{ index: number; fromKeyboard: boolean; menus: AppMenu[] } | null>(null);
  const [focusIndex, setFocusIndex] = useState(0);
  const [keyboard, setKeyboard] = useState(false);
  const barRef = useRef<HTMLDivElement | null>(null);
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const returnTo = useRef<Element | null>(null);

  const ctx: AppMenuContext = useMemo(
    () => ({
      ...contextResolveContext(core),
      place: 'menu',
      settings: core.settings,
      zoomPercent: () => null,
      hasChart: () => false,
      ownedTemplates: () => core.templates?.ownedByLastUse() ?? [],
      openTemplate: (templateId) => core.overlays.openDialog({ kind: 'newFromTemplate', templateId }),
      recentCharts: () => core.recents.list(),
      openRecent: (path) => void core.documents.openPath(path, { source: 'recent' }),
      textHooks: {
        t: core.t,
        toast: (message) => void core.overlays.showToast({ message }),
        readText: () => navigator.clipboard.readText(),
      },
    }),
    [core],
  );
  const field = () => (isTextField(returnTo.current) ? (returnTo.current as HTMLElement) : null);
  // The bar's buttons follow the registry; an open menu is rebuilt from scratch when it opens.
  const menus = useMemo(() => buildAppMenus(ctx, null), [ctx, version]); // eslint-disable-line react-hooks/exhaustive-deps

  const inBar = () => !!barRef.current && barRef.current.contains(document.activeElement);
  const remember = () => {
    if (!inBar() && !document.activeElement?.closest('[role="menu"]')) returnTo.current = document.activeElement;
  };
  // Focus goes back where it was; with nothing to go back to, into the workspace,
  // so the keyboard is never left on a bar that no longer answers.
  const leave = useCallback(() => {
    setOpen(null);
    setKeyboard(false);
    const back = returnTo.current;
    returnTo.current = null;
    if (back !== document.body) restoreFocus(back);
    if (!back || document.activeElement !== back) focusRegion(document, 'workspace');
  }, []);
  const openMenu = useCallback(
    (index: number, fromKeyboard: boolean) => {
      const fresh = buildAppMenus(ctx, field());
      const id = menus[index]?.menuId;
      const at = Math.max(0, fresh.findIndex((m) => m.menuId === id));
      if (!fresh.length) return;
      setFocusIndex(at);
      setOpen({ index: at, fromKeyboard, menus: fresh });
    },
    [ctx, menus],
  );

  useEffect(() => {
    menuApi.activate = () => {
      if (inBar() || open) {
        leave();
        return;
      }
      remember();
      setKeyboard(true);
      setFocusIndex(0);
      buttons.current[0]?.focus();
    };
    menuApi.openByMnemonic = (letter) => {
      const index = menus.findIndex((m) => m.mnemonic === letter.toLowerCase());
      if (index < 0) return false;
      remember();
      setKeyboard(true);
      openMenu(index, true);
      return true;
    };
    return () => {
      menuApi.activate = undefined;
      menuApi.openByMnemonic = undefined;
    };
  });

  useDismissOutside(!!open, leave);

  const move = (step: 1 | -1) => {
    const next = (focusIndex + step + menus.length) % menus.length;
    setFocusIndex(next);
    buttons.current[next]?.focus();
  };

  const onButtonKey = (e: React.KeyboardEvent, index: number) => {
    if (e.nativeEvent.isComposing) return;
    const stop = () => {
      e.preventDefault();
      e.stopPropagation();
    };
    if (e.key === 'ArrowRight') return stop(), move(1);
    if (e.key === 'ArrowLeft') return stop(), move(-1);
    if (e.key === 'ArrowDown' || e.key === 'Enter' || e.key === ' ') {
      stop();
      setKeyboard(true);
      openMenu(index, true);
      return;
    }
    if (e.key === 'Escape') return stop(), leave();
    if (e.key.length === 1 && !e.ctrlKey && !e.metaKey) {
      const target = menus.findIndex((m) => m.mnemonic === e.key.toLowerCase());
      if (target >= 0) {
        stop();
        setKeyboard(true);
        openMenu(target, true);
      }
    }
  };

  const onMenuClose = (reason: MenuCloseReason) => {
    if (reason === 'all') {
      leave();
      return;
    }
    const index = open?.index ?? 0;
    setOpen(null);
    buttons.current[index]?.focus();
  };

  if (!menus.length) return null;
  const openMenuEntry = open ? open.menus[open.index] : null;
  const openButton = open ? buttons.current[menus.findIndex((m) => m.menuId === openMenuEntry?.menuId)] : null;
  return (
    <div
      ref={barRef}
      role="menubar"
      aria-label={core.t('menu.bar')}
      className="ql-menubar"
      data-mnemonics={keyboard ? 'on' : 'off'}
      onBlur={(e) => {
        const next = e.relatedTarget;
        if (next instanceof Node && (barRef.current?.contains(next) || (next instanceof Element && next.closest('[role="menu"]')))) return;
        if (!open) setKeyboard(false);
      }}
    >
      {menus.map((menu, index) => (
        <button
          key={menu.menuId}
          ref={(el) => {
            buttons.current[index] = el;
          }}
          type="button"
          role="menuitem"
          aria-haspopup="menu"
          aria-expanded={openMenuEntry?.menuId === menu.menuId}
          tabIndex={index === focusIndex ? 0 : -1}
          className={`ql-menubar__button${openMenuEntry?.menuId === menu.menuId ? ' ql-menubar__button--open' : ''}`}
          onKeyDown={(e) => onButtonKey(e, index)}
          onMouseDown={(e) => {
            // Keep focus where it was until the menu opens, so text-field items can find it.
            remember();
            e.preventDefault();
          }}
          onClick={() => {
            if (openMenuEntry?.menuId === menu.menuId) leave();
            else {
              remember();
              openMenu(index, false);
            }
          }}
          onPointerEnter={(e) => {
            if (open && e.pointerType === 'mouse' && openMenuEntry?.menuId !== menu.menuId) openMenu(index, false);
          }}
        >
          <MenuLabel label={menu.label} index={menu.mnemonicIndex} />
        </button>
      ))}
      {open && openMenuEntry && openButton && (
        <MenuPopup
          key={`${openMenuEntry.menuId}:${open.fromKeyboard}`}
          items={openMenuEntry.items}
          anchor={{ kind: 'below', rect: openButton.getBoundingClientRect() }}
          label={openMenuEntry.label}
          fromKeyboard={open.fromKeyboard}
          onClose={onMenuClose}
          onNeighbour={(step) => {
            const next = (open.index + step + open.menus.length) % open.menus.length;
            const nextId = open.menus[next].menuId;
            openMenu(menus.findIndex((m) => m.menuId === nextId), true);
          }}
        />
      )}
    </div>
  );
}
