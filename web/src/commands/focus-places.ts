// Where keyboard focus is, as the dispatcher and the menus need to know it.

const NON_TEXT_INPUTS = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file', 'image']);

/** An element that types text: text inputs, text areas and editable content. */
export function isTextField(element: Element | null | undefined): element is HTMLElement {
  if (!element || typeof HTMLElement === 'undefined' || !(element instanceof HTMLElement)) return false;
  if (element.isContentEditable) return true;
  if (element instanceof HTMLTextAreaElement) return !element.readOnly;
  return element instanceof HTMLInputElement && !NON_TEXT_INPUTS.has(element.type) && !element.readOnly;
}

/** Places that keep plain keys for themselves. */
export const LOCAL_KEYS_SELECTOR =
  '[role="dialog"],[role="alertdialog"],[role="menu"],[role="menubar"],[role="listbox"],[data-keys="local"]';

export function inLocalKeysPlace(element: Element | null | undefined): boolean {
  return !!element && typeof element.closest === 'function' && element.closest(LOCAL_KEYS_SELECTOR) !== null;
}
