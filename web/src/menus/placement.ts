// Where a menu opens: at a point, under a button, or beside its parent item;
// always kept 4 px inside the window.

const EDGE = 4;

export type MenuAnchor =
  | { kind: 'point'; x: number; y: number }
  | { kind: 'below'; rect: { left: number; top: number; bottom: number } }
  | { kind: 'beside'; rect: { left: number; right: number; top: number } };

export function placeMenu(anchor: MenuAnchor, size: { width: number; height: number }, win: { width: number; height: number }): { left: number; top: number } {
  let left: number;
  let top: number;
  if (anchor.kind === 'point') {
    left = anchor.x + size.width > win.width - EDGE ? anchor.x - size.width : anchor.x;
    top = anchor.y + size.height > win.height - EDGE ? anchor.y - size.height : anchor.y;
  } else if (anchor.kind === 'below') {
    left = anchor.rect.left;
    top = anchor.rect.bottom + 4;
    if (top + size.height > win.height - EDGE) top = anchor.rect.top - 4 - size.height;
  } else {
    left = anchor.rect.right;
    top = anchor.rect.top - 4;
    if (left + size.width > win.width - EDGE) left = anchor.rect.left - size.width;
  }
  left = Math.max(EDGE, Math.min(left, win.width - EDGE - size.width));
  top = Math.max(EDGE, Math.min(top, win.height - EDGE - size.height));
  return { left, top };
}
