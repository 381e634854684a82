/** A drawing in one colour: no defs, no opacities, every fill and stroke but "none" in the given colour. */
export function silhouetteSvg(svg: string, colour = 'currentColor'): string {
  const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
  const root = doc.documentElement;
  for (const defs of [...root.querySelectorAll('defs')]) defs.remove();
  if (root.localName === 'defs') return svg;
  const paint = (value: string) => (value.trim() === 'none' ? value : colour);
  for (const el of [root, ...root.querySelectorAll('*')]) {
    for (const name of ['opacity', 'fill-opacity', 'stroke-opacity']) el.removeAttribute(name);
    for (const name of ['fill', 'stroke']) {
      const value = el.getAttribute(name);
      if (value !== null) el.setAttribute(name, paint(value));
    }
    const style = el.getAttribute('style');
    if (style !== null) el.setAttribute('style', style.replace(/(^|;)(\s*)(fill|stroke)(\s*):([^;]*)/gi, (_m, lead: string, sp: string, prop: string, sp2: string, value: string) => `${lead}${sp}${prop}${sp2}:${paint(value)}`));
  }
  for (const styleEl of [...root.querySelectorAll('style')]) {
    styleEl.textContent = (styleEl.textContent ?? '').replace(/(fill|stroke)(\s*):([^;}]*)/gi, (_m, prop: string, sp: string, value: string) => `${prop}${sp}:${paint(value)}`);
  }
  return new XMLSerializer().serializeToString(doc);
}
