// Roving focus over a wrapped grid of cards: the arrows move by one card or
// one row, Home and End go to the ends, and a move stops at the edges.

/** The index the key moves the focus to from `at` in `count` cards laid out `columns` a row; null for another key. */
export function gridMove(key: string, at: number, count: number, columns: number): number | null {
  if (count === 0) return null;
  const moves: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns, Home: -count, End: count };
  if (!Object.hasOwn(moves, key)) return null;
  return Math.max(0, Math.min(count - 1, at + moves[key]!));
}

/** The cards on the first row of a rendered grid: its column count. */
export function gridColumns(grid: HTMLElement | null): number {
  const cards = [...(grid?.querySelectorAll<HTMLElement>('[role="option"]') ?? [])];
  const top = cards[0]?.offsetTop;
  return Math.max(1, cards.filter((c) => c.offsetTop === top).length);
}

/**
 * A grid's keys: the arrows, Home and End move the focus to another card (`focusTo`, then the
 * card itself); Enter or Space opens the card at `at`.
 */
export function handleGridKey<T>(
  event: { key: string; preventDefault(): void },
  grid: HTMLElement | null,
  items: readonly T[],
  at: number,
  focusTo: (index: number) => void,
  open: (item: T) => void,
): void {
  const to = gridMove(event.key, at, items.length, gridColumns(grid));
  if (to !== null) {
    event.preventDefault();
    focusTo(to);
    grid?.querySelectorAll<HTMLElement>('[role="option"]')[to]?.focus();
  } else if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    if (items[at]) open(items[at]!);
  }
}
