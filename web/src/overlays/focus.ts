// Focus helpers shared by dialogs, menus and the palette.

const FOCUSABLE =
  'a[href],button,input,select,textarea,[tabindex],[contenteditable="true"],audio[controls],video[controls],summary';

/** A closed disclosure renders only its own summary; anything else inside it cannot take focus. */
function insideClosedDetails(element: HTMLElement): boolean {
  for (let details = element.parentElement?.closest('details'); details; details = details.parentElement?.closest('details')) {
    if (details.open) continue;
    const summary = details.querySelector(':scope > summary');
    if (!summary || !summary.contains(element)) return true;
  }
  return false;
}

function isVisible(element: HTMLElement): boolean {
  if (element.closest('[hidden],[inert]')) return false;
  if (insideClosedDetails(element)) return false;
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

/**
 * Tab and Shift+Tab cycle through the container's controls and never leave it; with no control
 * the container itself keeps focus.
 */
export function cycleTab(event: { shiftKey: boolean; preventDefault(): void }, container: HTMLElement): void {
  const controls = tabbables(container);
  event.preventDefault();
  if (!controls.length) {
    container.focus();
    return;
  }
  const at = controls.indexOf(container.ownerDocument.activeElement as HTMLElement);
  const next = event.shiftKey ? (at <= 0 ? controls.length - 1 : at - 1) : at < 0 || at === controls.length - 1 ? 0 : at + 1;
  controls[next]!.focus();
}
