/** What the editor's own modal dialogs share: focus in on opening and back on closing, their keys, and Tab kept inside. */
import { useEffect, useId, useRef, type KeyboardEvent, type RefObject } from 'react';
import { cycleTab, restoreFocus } from '../overlays/focus';

/** Focuses the dialog's `[data-autofocus]` control (else the dialog) on opening; gives focus back on closing. */
export function useDialogFocus(ref: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const had = document.activeElement;
    const dialog = ref.current;
    (dialog?.querySelector<HTMLElement>('[data-autofocus]') ?? dialog)?.focus({ preventScroll: true });
    return () => restoreFocus(had);
  }, []);
}

/** Tab and Shift+Tab cycle through the dialog's controls and never leave it. */
export function keepTabInside(ev: KeyboardEvent, dialog: HTMLElement): void {
  cycleTab(ev, dialog);
}

export interface ModalKeys {
  /** Escape. */
  escape: () => void;
  /** Enter outside a button (a button's Enter clicks it); the dialog lets Enter through when absent. */
  enter?: () => void;
}

/**
 * An editor modal dialog's element: focus handled as `useDialogFocus` does, Escape and Enter
 * answered by the handlers of the latest render, Tab kept inside, and a key still being composed
 * left to the input method. Spread `dialog` on the element with role="dialog"; `titleId` names
 * its heading.
 */
export function useModalDialog(keys: ModalKeys) {
  const ref = useRef<HTMLDivElement | null>(null);
  const titleId = useId();
  const latest = useRef(keys);
  latest.current = keys;

  useDialogFocus(ref);

  const onKeyDown = (ev: KeyboardEvent<HTMLDivElement>) => {
    if (ev.nativeEvent.isComposing) return;
    const { escape, enter } = latest.current;
    if (ev.key === 'Escape') {
      ev.preventDefault();
      ev.stopPropagation();
      escape();
    } else if (ev.key === 'Enter' && enter && !(ev.target instanceof HTMLButtonElement)) {
      ev.preventDefault();
      ev.stopPropagation();
      enter();
    } else if (ev.key === 'Tab' && ref.current) {
      keepTabInside(ev, ref.current);
    }
  };

  return {
    ref,
    titleId,
    dialog: { ref, role: 'dialog', 'aria-modal': true, 'aria-labelledby': titleId, tabIndex: -1, onKeyDown } as const,
  };
}
