// The first text the web view lays out loads its font system (the fonts
// matched for the interface's families and weights, and a fallback font for
// any character those lack). Left to the start screen's first layout, that
// load sat between the render and the first paint; done on words nobody sees
// while boot waits for the native side's answers, it costs the start screen
// nothing.

/** Symbols the start screen shows that the interface's own font may lack (each looked up once). */
const SYMBOLS = '×·⚙…—“”’';

/**
 * Lays out hidden words in the body's font (regular, semibold and bold), a button's and the
 * monospace font, and the symbols, and takes them away again.
 */
export function warmTextLayout(doc: Document): void {
  const body = doc.body;
  if (!body) return;
  const probe = doc.createElement('div');
  probe.setAttribute('aria-hidden', 'true');
  probe.style.cssText = 'position:absolute;left:-10000px;top:0;visibility:hidden;white-space:nowrap';
  const semibold = doc.createElement('span');
  semibold.style.fontWeight = '600';
  semibold.textContent = 'Aa';
  const bold = doc.createElement('b');
  bold.textContent = 'Aa';
  const button = doc.createElement('button');
  button.tabIndex = -1;
  button.textContent = 'Aa';
  const code = doc.createElement('code');
  code.textContent = 'Aa';
  probe.append(`Aa 0 ${SYMBOLS}`, semibold, bold, button, code);
  body.appendChild(probe);
  // Reading a size makes the layout happen now.
  void probe.offsetWidth;
  probe.remove();
}
