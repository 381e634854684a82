// Draws the overlays store's context menu and gives focus back when it closes.
import { useEffect } from 'react';
import { useCore, useStore } from '../core-record/core-context';
import { restoreFocus } from '../overlays';
import { MenuPopup } from './MenuPopup';
import type { ResolvedMenuEntry } from './types';

/** Closes a menu on a press outside every menu or when the window loses focus. */
export function useDismissOutside(open: boolean, close: () => void): void {
  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => {
      if (e.target instanceof Element && e.target.closest('[role="menu"],[role="menubar"]')) return;
      close();
    };
    const onBlur = () => close();
    document.addEventListener('pointerdown', onDown, true);
    window.addEventListener('blur', onBlur);
    return () => {
      document.removeEventListener('pointerdown', onDown, true);
      window.removeEventListener('blur', onBlur);
    };
  }, [open, close]);
}

export function ContextMenuHost() {
  const core = useCore();
  const { contextMenu } = useStore(core.overlays);
  const close = () => {
    const back = core.overlays.get().contextMenu?.returnFocus;
    core.overlays.closeContextMenu();
    restoreFocus(back);
  };
  useDismissOutside(!!contextMenu, close);
  if (!contextMenu) return null;
  return (
    <MenuPopup
      key={contextMenu.id}
      items={contextMenu.entries as ResolvedMenuEntry[]}
      anchor={{ kind: 'point', x: contextMenu.x, y: contextMenu.y }}
      label={contextMenu.label}
      fromKeyboard={false}
      onClose={close}
    />
  );
}
