// The interface's locale: the page's language, else the system's. The window's own copy, so that
// naming it does not load the editor.
export function interfaceLocale(): string {
  return (typeof document !== 'undefined' && document.documentElement.lang) || (typeof navigator !== 'undefined' && navigator.language) || 'en-US';
}
