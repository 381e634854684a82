// The product's mark and wordmark, drawn from squares like a stitched chart.
// One source serves the SVG pictures and the splash animation.

/** 9 × 9 mark: a heart stitched inside a frame with one open corner. */
export const MARK_ROWS = [
  '#######..',
  '#.......#',
  '#.##.##.#',
  '#.#####.#',
  '#.#####.#',
  '#..###..#',
  '#...#...#',
  '#.......#',
  '..#######',
];

/** 5 × 7 block letters of the wordmark. */
const LETTERS: Record<string, string[]> = {
  Q: ['.###.', '#...#', '#...#', '#...#', '#.#.#', '#..#.', '.##.#'],
  u: ['.....', '.....', '#...#', '#...#', '#...#', '#..##', '.##.#'],
  i: ['..#..', '.....', '.##..', '..#..', '..#..', '..#..', '.###.'],
  l: ['.##..', '..#..', '..#..', '..#..', '..#..', '..#..', '.###.'],
  o: ['.....', '.....', '.###.', '#...#', '#...#', '#...#', '.###.'],
  r: ['.....', '.....', '#.##.', '##..#', '#....', '#....', '#....'],
  a: ['.....', '.....', '.###.', '....#', '.####', '#...#', '.####'],
};

export const WORDMARK = 'Quillora';

export function letterRows(ch: string): string[] {
  return LETTERS[ch] ?? LETTERS.o;
}

export interface Cell {
  col: number;
  row: number;
}

/** Filled cells of a pattern. */
export function cellsOf(rows: string[]): Cell[] {
  const out: Cell[] = [];
  rows.forEach((line, row) => [...line].forEach((c, col) => c === '#' && out.push({ col, row })));
  return out;
}

/** Cells in stitching order: along diagonals, alternating direction (serpentine). */
export function stitchOrder(rows: string[]): Cell[] {
  const cells = cellsOf(rows);
  const byDiagonal = new Map<number, Cell[]>();
  for (const cell of cells) {
    const d = cell.col + cell.row;
    if (!byDiagonal.has(d)) byDiagonal.set(d, []);
    byDiagonal.get(d)!.push(cell);
  }
  return [...byDiagonal.keys()]
    .sort((a, b) => a - b)
    .flatMap((d, i) => {
      const diag = byDiagonal.get(d)!.sort((a, b) => a.row - b.row);
      return i % 2 === 0 ? diag : diag.reverse();
    });
}

function rects(rows: string[], ox: number, oy: number, size: number): string {
  return cellsOf(rows)
    .map((c) => `<rect x="${ox + c.col * size}" y="${oy + c.row * size}" width="${size}" height="${size}"/>`)
    .join('');
}

export const BRAND = {
  ink: '#211C17',
  linen: '#F2ECE1',
  deepLinen: '#E8DFD0',
  accent: '#B23A26',
  mutedInk: '#BDB3A4',
  white: '#FFFFFF',
};

export type MarkVariant = 'color' | 'reversed' | 'black';

function fillFor(variant: MarkVariant): string {
  return variant === 'black' ? '#000000' : variant === 'reversed' ? BRAND.linen : BRAND.accent;
}

export function markSvg(variant: MarkVariant = 'color', size = 90): string {
  const cell = size / 9;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}" width="${size}" height="${size}" role="img" aria-label="Quillora"><g fill="${fillFor(variant)}">${rects(MARK_ROWS, 0, 0, cell)}</g></svg>`;
}

export function wordmarkSvg(variant: MarkVariant = 'color', cell = 4): string {
  const letterWidth = 6 * cell;
  const width = WORDMARK.length * letterWidth - cell;
  const height = 7 * cell;
  const ink = variant === 'reversed' ? BRAND.linen : variant === 'black' ? '#000000' : BRAND.ink;
  const body = [...WORDMARK].map((ch, i) => rects(letterRows(ch), i * letterWidth, 0, cell)).join('');
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" width="${width}" height="${height}" role="img" aria-label="Quillora"><g fill="${ink}">${body}</g></svg>`;
}
