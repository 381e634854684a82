// The first text the web view lays out loads its font system (the fonts
// matched for the interface's families, regular and bold). Left to the start
// screen's first layout, that load sat between the render and the first paint;
// done on a word nobody sees while boot waits for the native side's answers,
// it costs the start screen nothing.

/** Lays out a hidden word in the body's font, regular and bold, and takes it away again. */
export function warmTextLayout(doc: Document): void {
  const body = doc.body;
  if (!body) return;
  const probe = doc.createElement('div');
  probe.setAttribute('aria-hidden', 'true');
  probe.style.cssText = 'position:absolute;left:-10000px;top:0;visibility:hidden;white-space:nowrap';
  const bold = doc.createElement('b');
  bold.textContent = 'Aa';
  probe.append('Aa 0', bold);
  body.appendChild(probe);
  // Reading a size makes the layout happen now.
  void probe.offsetWidth;
  probe.remove();
}
