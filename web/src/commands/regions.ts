// F6 and Shift+F6 move between the window's areas (tabs, workspace, status).
import { tabbables } from '../overlays/focus';

function visible(el: HTMLElement): boolean {
  return !el.closest('[hidden],[inert]') && el.getAttribute('aria-hidden') !== 'true';
}

export function moveToRegion(doc: Document, step: 1 | -1): boolean {
  const regions = Array.from(doc.querySelectorAll<HTMLElement>('[data-region]')).filter(visible);
  if (!regions.length) return false;
  const active = doc.activeElement;
  const at = regions.findIndex((r) => active instanceof Node && r.contains(active));
  const next = regions[at < 0 ? (step > 0 ? 0 : regions.length - 1) : (at + step + regions.length) % regions.length];
  const target = tabbables(next)[0];
  if (target) target.focus();
  else {
    if (!next.hasAttribute('tabindex')) next.tabIndex = -1;
    next.focus();
  }
  return true;
}
