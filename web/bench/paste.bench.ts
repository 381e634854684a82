// A 2000 × 2000 block pasted over the whole of a 2000 × 2000 chart with five
// layers, and the paste undone, each against writing the same squares into a
// typed array in the same run.
import { bench, describe } from 'vitest';
import { pasteBlock } from '../src/core';
import { layeredCheckerboard, palette, SIZE } from './layered-checkerboard';
import { pairedMedians, reportRatio } from './anchor';

const doc = layeredCheckerboard();
// Two blocks of 30 colours in stripes, pasted in turns so every paste changes every square.
const blocks = [1, 2].map((shift) => {
  const cells = new Uint16Array(SIZE * SIZE);
  for (let i = 0; i < cells.length; i++) cells[i] = shift + ((i >> 5) % 30);
  return { cols: SIZE, rows: SIZE, cells, palette: palette.slice(0, 32) };
});
let turn = 0;
const plain = new Uint16Array(SIZE * SIZE);
const writeSquares = () => {
  const cells = blocks[turn % 2]!.cells;
  for (let k = 0; k < cells.length; k++) plain[k] = cells[k]!;
};
const paste = () => {
  turn++;
  if (!doc.execute(pasteBlock(blocks[turn % 2]!, { col: 0, row: 0 }))) throw new Error('the paste changed nothing');
};

{
  const pasted = pairedMedians(() => {
    paste();
    doc.undo();
  }, writeSquares, 5);
  const undoTimes: number[] = [];
  const undone = pairedMedians(() => {
    paste();
    const t0 = performance.now();
    doc.undo();
    undoTimes.push(performance.now() - t0);
  }, writeSquares, 5);
  const undo = undoTimes.sort((a, b) => a - b)[Math.floor(undoTimes.length / 2)]!;
  reportRatio(`paste of ${(SIZE * SIZE).toLocaleString('en')} squares and its undo (5 layers)`, pasted.figureMs, 'typed-array write of the same squares', pasted.anchorMs, 3);
  reportRatio('undo of that paste', undo, 'typed-array write of the same squares', undone.anchorMs, 3);
}

describe('paste on 2000 × 2000 with 5 layers', () => {
  bench('paste 4,000,000 squares and undo', () => {
    paste();
    doc.undo();
  }, { iterations: 3, warmupIterations: 0, time: 0 });
});
