import { bench, describe } from 'vitest';
import { designShape, planAroundAllShapes, planAroundShape } from '../src/core';

/** A 2000 × 2000 chart holding a 1000 × 1000 square design in its middle. */
const SIZE = 2000;
const cells = new Uint16Array(SIZE * SIZE);
for (let r = 500; r < 1500; r++) cells.fill(2, r * SIZE + 500, r * SIZE + 1500);
const grid = { cols: SIZE, rows: SIZE, cells };
const shape = designShape(grid, {});

describe('outline planning on 4,000,000 squares', () => {
  bench('the design shape', () => void designShape(grid, {}), { iterations: 3 });
  bench('a rounded band 10 wide outside', () => void planAroundShape({ grid, shape, key: 3, width: 10, side: 'outside', corners: 'rounded' }), { iterations: 3 });
  bench('a 10 × 15 band inside by rows and columns', () => void planAroundShape({ grid, shape, key: 3, width: 10, widthRows: 15, side: 'inside', corners: 'square' }), { iterations: 3 });
  bench('bands around every shape', () => void planAroundAllShapes({ grid, key: 3, width: 3, corners: 'square', minArea: 4 }), { iterations: 3 });
});
