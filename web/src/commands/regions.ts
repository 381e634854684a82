// The window's areas (tabs, workspace, status), each marked data-region by
// the one view that owns it: F6 and Shift+F6 move between them, and focus
// that has nowhere else to go lands in the workspace.
import { tabbables } from '../overlays/focus';

export type RegionName = 'tabs' | 'workspace' | 'status';

function visible(el: HTMLElement): boolean {
  return !el.closest('[hidden],[inert]') && el.getAttribute('aria-hidden') !== 'true';
}

function visibleRegions(doc: Document): HTMLElement[] {
  return Array.from(doc.querySelectorAll<HTMLElement>('[data-region]')).filter(visible);
}

/** Focuses the area's first focusable element, or the area itself. */
function focusInside(region: HTMLElement): void {
  const target = tabbables(region)[0];
  if (target) target.focus();
  else {
    if (!region.hasAttribute('tabindex')) region.tabIndex = -1;
    region.focus();
  }
}

export function moveToRegion(doc: Document, step: 1 | -1): boolean {
  const regions = visibleRegions(doc);
  if (!regions.length) return false;
  const active = doc.activeElement;
  const at = regions.findIndex((r) => active instanceof Node && r.contains(active));
  focusInside(regions[at < 0 ? (step > 0 ? 0 : regions.length - 1) : (at + step + regions.length) % regions.length]);
  return true;
}

/** Moves focus into the named visible area; answers whether there was one. */
export function focusRegion(doc: Document, name: RegionName): boolean {
  const region = visibleRegions(doc).find((r) => r.dataset.region === name);
  if (!region) return false;
  focusInside(region);
  return true;
}
