// Focus helpers shared by dialogs, menus and the palette.

const FOCUSABLE =
  'a[href],button,input,select,textarea,[tabindex],[contenteditable="true"],audio[controls],video[controls],summary';

function isVisible(element: HTMLElement): boolean {
  if (element.closest('[hidden],[inert]')) return false;
  const style = element.ownerDocument.defaultView?.getComputedStyle(element);
  return !style || (style.display !== 'none' && style.visibility !== 'hidden');
}

/** The enabled, visible controls inside a container, in tab order. */
export function tabbables(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled && el.getAttribute('aria-hidden') !== 'true' && isVisible(el),
  );
}

/** Moves focus back, only when the element is still in the document. */
export function restoreFocus(element: Element | null | undefined): void {
  if (element instanceof HTMLElement && element.isConnected) element.focus({ preventScroll: true });
}
