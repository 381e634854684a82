// The in-window menu bar: one button per application menu, roving focus,
// Alt and F10 from the dispatcher, Alt plus a mnemonic letter.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { MenuApi } from '../core-record/core';
import { useCore } from '../core-record/core-context';
import { focusRegion, isTextField } from '../commands';
import { restoreFocus } from '../overlays';
import { appMenuTitles, buildAppMenu, type AppMenuContext, type AppMenuTitle } from './app-menus';
import { contextResolveContext } from './context-binding';
import { useDismissOutside } from './ContextMenuHost';
import { MenuLabel } from './MenuLabel';
import { MenuPopup, type MenuCloseReason } from './MenuPopup';
import type { AppMenu } from './types';

/** Runs `run` once at the next frame however often it is asked before then; answers the cancel. */
function frameCoalescer(run: () => void): { ask: () => void; cancel: () => void } {
  let handle: number | ReturnType<typeof setTimeout> | null = null;
  const hasFrames = typeof requestAnimationFrame === 'function';
  return {
    ask: () => {
      if (handle !== null) return;
      const fire = () => {
        handle = null;
        run();
      };
      handle = hasFrames ? requestAnimationFrame(fire) : setTimeout(fire, 16);
    },
    cancel: () => {
      if (handle === null) return;
      if (hasFrames) cancelAnimationFrame(handle as number);
      else clearTimeout(handle as ReturnType<typeof setTimeout>);
      handle = null;
    },
  };
}

const sameTitles = (a: readonly AppMenuTitle[], b: readonly AppMenuTitle[]) =>
  a.length === b.length &&
  a.every((m, i) => m.menuId === b[i].menuId && m.label === b[i].label && m.mnemonicIndex === b[i].mnemonicIndex && m.mnemonic === b[i].mnemonic);

interface OpenMenu {
  menuId: string;
  fromKeyboard: boolean;
  menu: AppMenu;
}

export function MenuBar({ menuApi }: { menuApi: MenuApi }) {
  const core = useCore();
  const [open, setOpenState] = useState<OpenMenu | null>(null);
  const openRef = useRef<OpenMenu | null>(null);
  // The frame callback reads the open menu through the ref, not a stale render.
  const setOpen = useCallback((next: OpenMenu | null) => {
    openRef.current = next;
    setOpenState(next);
  }, []);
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

  // The bar holds only the titles; a menu's items are built when it opens, and
  // again while it is open if the commands change. Registrations come in groups
  // at boot and state changes after every edit, so the titles are looked at
  // again at most once a frame, and at once whenever the keyboard reaches for them.
  const titlesVersion = useRef(core.registry.version);
  const [titles, setTitles] = useState<AppMenuTitle[]>(() => appMenuTitles(ctx));
  const titlesRef = useRef(titles);
  const refreshTitles = useCallback((): AppMenuTitle[] => {
    titlesVersion.current = core.registry.version;
    const fresh = appMenuTitles(ctx);
    if (sameTitles(fresh, titlesRef.current)) return titlesRef.current;
    titlesRef.current = fresh;
    setTitles(fresh);
    return fresh;
  }, [core, ctx]);
  const menus = titles;

  const openMenu = useCallback(
    (menuId: string | undefined, fromKeyboard: boolean) => {
      const current = refreshTitles();
      const at = Math.max(0, current.findIndex((m) => m.menuId === menuId));
      const target = current[at];
      if (!target) return;
      const menu = buildAppMenu(ctx, target.menuId, field());
      if (!menu) return;
      setFocusIndex(at);
      setOpen({ menuId: target.menuId, fromKeyboard, menu });
    },
    [ctx, refreshTitles, setOpen],
  );

  useEffect(() => {
    const frame = frameCoalescer(() => {
      refreshTitles();
      const shown = openRef.current;
      if (!shown) return;
      const menu = buildAppMenu(ctx, shown.menuId, field());
      if (menu) setOpen({ ...shown, menu });
      else setOpen(null);
    });
    const stop = core.registry.subscribe(frame.ask);
    // Anything registered between the titles' first look and this subscription.
    if (core.registry.version !== titlesVersion.current) frame.ask();
    return () => {
      stop();
      frame.cancel();
    };
  }, [core, ctx, refreshTitles, setOpen]);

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
  }, [setOpen]);

  useEffect(() => {
    menuApi.activate = () => {
      if (inBar() || open) {
        leave();
        return;
      }
      remember();
      refreshTitles();
      setKeyboard(true);
      setFocusIndex(0);
      buttons.current[0]?.focus();
    };
    menuApi.openByMnemonic = (letter) => {
      const target = refreshTitles().find((m) => m.mnemonic === letter.toLowerCase());
      if (!target) return false;
      remember();
      setKeyboard(true);
      openMenu(target.menuId, true);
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
      openMenu(menus[index]?.menuId, true);
      return;
    }
    if (e.key === 'Escape') return stop(), leave();
    if (e.key.length === 1 && !e.ctrlKey && !e.metaKey) {
      const target = menus.find((m) => m.mnemonic === e.key.toLowerCase());
      if (target) {
        stop();
        setKeyboard(true);
        openMenu(target.menuId, true);
      }
    }
  };

  const onMenuClose = (reason: MenuCloseReason) => {
    if (reason === 'all') {
      leave();
      return;
    }
    const index = Math.max(0, menus.findIndex((m) => m.menuId === open?.menuId));
    setOpen(null);
    buttons.current[index]?.focus();
  };

  if (!menus.length) return null;
  const openMenuEntry = open ? open.menu : null;
  const openIndex = open ? menus.findIndex((m) => m.menuId === open.menuId) : -1;
  const openButton = openIndex >= 0 ? buttons.current[openIndex] : null;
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
              openMenu(menu.menuId, false);
            }
          }}
          onPointerEnter={(e) => {
            if (open && e.pointerType === 'mouse' && openMenuEntry?.menuId !== menu.menuId) openMenu(menu.menuId, false);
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
            const next = (openIndex + step + menus.length) % menus.length;
            openMenu(menus[next]?.menuId, true);
          }}
        />
      )}
    </div>
  );
}
