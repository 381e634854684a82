/**
 * The built-in motifs and borders, written as rows of characters:
 * "#" the main colour, "o" the second, "." empty.
 */

export const BUILT_IN_DATE = '2026-09-19T00:00:00.000Z';

export interface MotifSwatch { name: string; rgb: { r: number; g: number; b: number } }

/** What every entry of the motif library has. */
export interface LibraryItemBase {
  id: string;
  name: string;
  category: string;
  tags: string[];
  createdAt: string;
  updatedAt: string;
  builtIn: boolean;
}

export interface MotifRecord extends LibraryItemBase {
  kind: 'motif';
  cols: number;
  rows: number;
  swatches: MotifSwatch[];
  /** Row-major: 0 empty, 1 the first swatch, 2 the second. */
  cells: number[];
}

export interface BorderRecord {
  id: string;
  name: string;
  description: string;
  /** Thickness in squares. */
  width: number;
  /** Repeat length along the edge. */
  period: number;
  side: string[];
  corner: string[];
  /** Whether the side reads the same reversed. */
  symmetric: boolean;
}

const MOTIF_SWATCHES: readonly MotifSwatch[] = [
  { name: 'Motif', rgb: { r: 47, g: 60, b: 86 } },
  { name: 'Accent', rgb: { r: 178, g: 74, b: 62 } },
];

interface MotifRows { id: string; name: string; category: string; tags: string[]; rows: string[] }

const CELL_OF: Readonly<Record<string, number>> = { '#': 1, o: 2, '.': 0 };

/** A motif from its rows; rows of unequal width are refused. */
export function motifFromRows(m: MotifRows): MotifRecord {
  const width = m.rows[0]?.length ?? 0;
  const cells: number[] = [];
  for (const row of m.rows) {
    if (row.length !== width) throw new Error(`motif ${m.id}: row "${row}" is ${row.length} wide, expected ${width}`);
    for (const ch of row) cells.push(CELL_OF[ch] ?? 0);
  }
  return {
    id: m.id, kind: 'motif', name: m.name, category: m.category, tags: [...m.tags], createdAt: BUILT_IN_DATE, updatedAt: BUILT_IN_DATE,
    builtIn: true, cols: width, rows: m.rows.length, swatches: MOTIF_SWATCHES.map((s) => ({ name: s.name, rgb: { ...s.rgb } })), cells,
  };
}

const MOTIF_ROWS: readonly MotifRows[] = [
  { id: 'ql.motif.heart', name: "Heart", category: "Shapes", tags: ["heart", "love"], rows: [".##.##.", "#######", "#######", ".#####.", "..###..", "...#..."] },
  { id: 'ql.motif.star', name: "Star", category: "Shapes", tags: ["star"], rows: ["...#...", "...#...", "#######", ".#####.", "..###..", ".##.##.", "#.....#"] },
  { id: 'ql.motif.snowflake', name: "Snowflake", category: "Seasonal", tags: ["winter", "snow"], rows: ["#..#..#", ".#.#.#.", "..###..", "#######", "..###..", ".#.#.#.", "#..#..#"] },
  { id: 'ql.motif.leaf', name: "Leaf", category: "Nature", tags: ["plant", "leaf"], rows: ["...oo..", "..oooo.", ".oo#ooo", "oo#ooo.", ".#ooo..", "#.oo...", "#......"] },
  { id: 'ql.motif.tulip', name: "Tulip", category: "Nature", tags: ["flower", "spring"], rows: [".o.o.o.", "ooo.ooo", "ooooooo", ".ooooo.", "...#...", ".#.#...", "..##..."] },
  { id: 'ql.motif.check', name: "Checker square", category: "Fills", tags: ["fill", "geometric"], rows: ["#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#"] },
  { id: 'ql.motif.plume', name: "Plume mark", category: "Shapes", tags: ["plume", "brand"], rows: ["#......", "##.....", "#o#....", "#oo#...", "#ooo#..", "#oooo#.", "#######"] },
  { id: 'ql.motif.border-corner', name: "Diamond knot", category: "Shapes", tags: ["diamond", "knot"], rows: ["..#..", ".#o#.", "#o#o#", ".#o#.", "..#.."] },
];

export const builtInMotifs: readonly MotifRecord[] = MOTIF_ROWS.map(motifFromRows);

export const builtInBorders: readonly BorderRecord[] = [
  { id: 'ql.picot-rule', name: "Picot Rule", description: "2 cells thick · a plain rule with a bump every 4", width: 2, period: 4, side: ["####", "o..."], corner: ["##", "#."], symmetric: false },
  { id: 'ql.chain-link', name: "Chain Link", description: "3 cells thick · linked squares, repeat of 4", width: 3, period: 4, side: [".##.", "#..#", ".##."], corner: ["###", "#.#", "###"], symmetric: true },
  { id: 'ql.sawtooth', name: "Sawtooth", description: "3 cells thick · triangles, repeat of 6", width: 3, period: 6, side: ["..##..", ".####.", "######"], corner: ["###", ".##", "..#"], symmetric: true },
  { id: 'ql.plume-step', name: "Plume Step", description: "4 cells thick · stepped fret, repeat of 8", width: 4, period: 8, side: ["########", "#..#..#.", "#..#..#.", "####..##"], corner: ["####", "#...", "#.##", "#.#."], symmetric: false },
  { id: 'ql.open-diamond', name: "Open Diamond", description: "5 cells thick · outlined diamonds, repeat of 8", width: 5, period: 8, side: ["...##...", "..#..#..", ".#....#.", "..#..#..", "...##..."], corner: ["#####", "#...#", "#.o.#", "#...#", "#####"], symmetric: true },
  { id: 'ql.vine-and-leaf', name: "Vine & Leaf", description: "5 cells thick · two colours, repeat of 8", width: 5, period: 8, side: ["..oo....", ".oo.....", "########", ".....oo.", "....oo.."], corner: ["#####", "#..oo", "#.oo.", "#o...", "#...."], symmetric: false },
];

export function findBorder(id: string): BorderRecord | undefined {
  return builtInBorders.find((b) => b.id === id);
}
