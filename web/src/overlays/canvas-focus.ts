// The hand-over of keyboard focus to a tab's chart canvas once nothing
// modal stands in the way.
import { useEffect, type RefObject } from 'react';
import type { OverlaysStore } from './store';

const BLOCKING = '[role="dialog"],[role="alertdialog"],[role="menu"]';

/** True when no modal dialog, alert dialog or menu (other than the menu bar's own bar) is visible. */
export function nothingModalOpen(doc: Document): boolean {
  return Array.from(doc.querySelectorAll<HTMLElement>(BLOCKING)).every((el) => el.closest('[hidden],[inert]') !== null);
}

/**
 * Used by a tab's view: when the store asks to focus this tab's canvas, wait
 * (at every document change, once per frame) until nothing modal is open,
 * then focus the view's focusable canvas without scrolling.
 */
export function useCanvasFocus(overlays: OverlaysStore, tabId: string, active: boolean, view: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    let frame = 0;
    let observer: MutationObserver | null = null;
    const stopWaiting = () => {
      observer?.disconnect();
      observer = null;
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
    };
    const attempt = () => {
      frame = 0;
      const request = overlays.get().canvasFocus;
      if (!request || request.tabId !== tabId) return;
      if (!nothingModalOpen(document)) return;
      const canvas = view.current?.querySelector<HTMLElement>('canvas[tabindex], [data-canvas][tabindex]');
      canvas?.focus({ preventScroll: true });
      overlays.consumeCanvasFocus(request.seq);
      stopWaiting();
    };
    const check = () => {
      const request = overlays.get().canvasFocus;
      if (!request) return;
      // A request for a tab that is not showing is consumed without moving focus.
      if (request.tabId === tabId && !active) {
        overlays.consumeCanvasFocus(request.seq);
        return;
      }
      if (request.tabId !== tabId) return;
      if (!observer) {
        observer = new MutationObserver(() => {
          if (!frame) frame = requestAnimationFrame(attempt);
        });
        observer.observe(document.body, { childList: true, subtree: true, attributes: true });
      }
      if (!frame) frame = requestAnimationFrame(attempt);
    };
    check();
    const unsubscribe = overlays.subscribe(check);
    return () => {
      unsubscribe();
      stopWaiting();
    };
  }, [overlays, tabId, active, view]);
}
