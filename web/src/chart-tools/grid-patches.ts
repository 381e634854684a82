/**
 * Patches of one colour and worked lines: the shapes the chart tools measure
 * and the order in which a maker works the squares.
 */
export type OffsetLayout = 'none' | 'rows' | 'columns';
export type StartCorner = 'bottomRight' | 'bottomLeft' | 'topRight' | 'topLeft';

/** Extra (row, column) neighbours a cell has on an offset grid, besides its four edge neighbours. */
export function offsetExtras(offset: OffsetLayout | undefined | null, r: number, c: number): readonly (readonly [number, number])[] {
  if (offset === 'rows') return r % 2 === 0 ? [[-1, -1], [1, -1]] : [[-1, 1], [1, 1]];
  if (offset === 'columns') return c % 2 === 0 ? [[-1, -1], [-1, 1]] : [[1, -1], [1, 1]];
  return [];
}

/** Calls back with the index of each neighbour of a cell: four edges, plus the offset grid's extras. */
export function forEachNeighbour(i: number, cols: number, rows: number, offset: OffsetLayout | undefined | null, visit: (j: number) => void): void {
  const r = (i / cols) | 0;
  const c = i - r * cols;
  if (r > 0) visit(i - cols);
  if (r < rows - 1) visit(i + cols);
  if (c > 0) visit(i - 1);
  if (c < cols - 1) visit(i + 1);
  for (const [dr, dc] of offsetExtras(offset, r, c)) {
    const rr = r + dr;
    const cc = c + dc;
    if (rr >= 0 && cc >= 0 && rr < rows && cc < cols) visit(rr * cols + cc);
  }
}

/** Labels connected patches of one non-empty key (from 1; 0 = empty); returns the labels and the patch sizes (index = label). */
export function labelPatches(cells: ArrayLike<number>, cols: number, rows: number, offset: OffsetLayout | null = null): { labels: Int32Array; sizes: Int32Array; count: number } {
  const n = cols * rows;
  const labels = new Int32Array(n);
  const stack = new Int32Array(n);
  const sizes: number[] = [0];
  for (let s = 0; s < n; s++) {
    const key = cells[s]!;
    if (!key || labels[s]) continue;
    const id = sizes.length;
    let top = 0;
    let size = 0;
    labels[s] = id;
    stack[top++] = s;
    while (top) {
      const i = stack[--top]!;
      size++;
      forEachNeighbour(i, cols, rows, offset, (j) => {
        if (!labels[j] && cells[j] === key) {
          labels[j] = id;
          stack[top++] = j;
        }
      });
    }
    sizes.push(size);
  }
  return { labels, sizes: Int32Array.from(sizes), count: sizes.length - 1 };
}

/**
 * The worked lines as one index list with line starts: rows (bottom up when
 * starting at the bottom, each left to right) or, for corner-to-corner,
 * diagonals by distance from the start corner.
 */
export function workedLines(cols: number, rows: number, shape: 'rows' | 'diagonals', startCorner: StartCorner = 'bottomRight'): { order: Int32Array; starts: Int32Array } {
  const bottom = startCorner === 'bottomRight' || startCorner === 'bottomLeft';
  const right = startCorner === 'bottomRight' || startCorner === 'topRight';
  const order = new Int32Array(cols * rows);
  let at = 0;
  if (shape === 'rows') {
    const starts = new Int32Array(rows + 1);
    for (let k = 0; k < rows; k++) {
      const r = bottom ? rows - 1 - k : k;
      starts[k] = at;
      for (let c = 0; c < cols; c++) order[at++] = r * cols + c;
    }
    starts[rows] = at;
    return { order, starts };
  }
  const lines = rows + cols - 1;
  const starts = new Int32Array(lines + 1);
  for (let n = 0; n < lines; n++) {
    starts[n] = at;
    for (let o = Math.max(0, n - (cols - 1)); o <= Math.min(n, rows - 1); o++) {
      const rr = n - o;
      const row = bottom ? rows - 1 - o : o;
      const col = right ? cols - 1 - rr : rr;
      order[at++] = row * cols + col;
    }
  }
  starts[lines] = at;
  return { order, starts };
}
