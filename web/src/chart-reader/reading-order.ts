/** Found boxes in reading order: rows top to bottom, left to right within a row. */

export function readingOrder<T extends { x: number; y: number }>(items: readonly T[], side: number): T[] {
  const byY = items.map((item, i) => ({ item, i })).sort((a, b) => a.item.y - b.item.y || a.i - b.i).map((e) => e.item);
  const rows: T[][] = [];
  for (const item of byY) {
    const row = rows[rows.length - 1];
    if (row && Math.abs(item.y - row[0].y) <= side / 2) row.push(item); else rows.push([item]);
  }
  return rows.flatMap((row) => row.map((item, i) => ({ item, i })).sort((a, b) => a.item.x - b.item.x || a.i - b.i).map((e) => e.item));
}
