// The printed-pattern workload of the PDF benchmarks: pages of recorded
// drawing operations, as a chart sheet paints them (a 50 × 60 block of
// squares in 60 colours with their symbols, rulers, grid lines, a header,
// a footer and the colour key's rows), replayed on each page.
import type { PageSurface, PrintPage } from '../src/print/page-surface';

export const COLOURS = 60;
const COLS = 50;
const ROWS = 60;
const CELL = 9;

type Op = (s: PageSurface) => void;

function recordedOps(): Op[] {
  const ops: Op[] = [];
  const ink = { r: 20, g: 20, b: 20 };
  const grey = { r: 160, g: 160, b: 160 };
  ops.push((s) => s.text('Autumn Fox — Chart 1 of 4', 36, 40, 'sansBold', 14, ink));
  for (let r = 0; r < ROWS; r++) {
    for (let c = 0; c < COLS; c++) {
      const k = (r * 7 + c * 13 + ((r * c) % 5)) % COLOURS;
      const colour = { r: (k * 53) % 256, g: (k * 97) % 256, b: (k * 181) % 256 };
      const x = 60 + c * CELL;
      const y = 70 + r * CELL;
      ops.push((s) => s.fillRect(x, y, CELL, CELL, colour));
      ops.push((s) => s.symbol(k, x + 1, y + 1, CELL - 2, ink));
    }
  }
  for (let c = 0; c <= COLS; c++) ops.push((s) => s.line(60 + c * CELL, 70, 60 + c * CELL, 70 + ROWS * CELL, grey, c % 10 === 0 ? 1 : 0.25));
  for (let r = 0; r <= ROWS; r++) ops.push((s) => s.line(60, 70 + r * CELL, 60 + COLS * CELL, 70 + r * CELL, grey, r % 10 === 0 ? 1 : 0.25));
  for (let c = 0; c < COLS; c += 10) ops.push((s) => s.text(String(c + 1), 60 + c * CELL, 66, 'mono', 6, ink));
  for (let k = 0; k < 12; k++) ops.push((s) => s.text(`Colour ${k + 1} · DMC ${300 + k} · 2 skeins · 14 yd – ½`, 60, 640 + k * 10, 'sans', 8, ink));
  ops.push((s) => s.hiddenText!('Autumn Fox chart 1', 36, 40, 14));
  ops.push((s) => s.text('Page 1 of 40', 500, 770, 'sans', 8, ink));
  return ops;
}

const OPS = recordedOps();

export function workloadPages(count: number): PrintPage[] {
  return Array.from({ length: count }, () => ({ width: 612, height: 792, draw: (s: PageSurface) => { for (const op of OPS) op(s); } }));
}

export const PAGE_COUNTS = [10, 20, 40] as const;
