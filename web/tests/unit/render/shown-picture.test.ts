import { describe, expect, it } from 'vitest';
import { packRgba } from '../../../src/render/color-table';
import { fillShown } from '../../../src/render/shown-picture';

const RED = packRgba({ r: 200, g: 0, b: 0 }), BLUE = packRgba({ r: 0, g: 0, b: 100 });
const rgba = (p: number) => Array.from(new Uint8Array(Uint32Array.of(p).buffer));

/** A picture of a row of squares (0 clear) stretched over `x0…x1`, pixels `px0…px1` of it, one row high. */
function shown(squares: number[], x0: number, x1: number, px0: number, px1: number, smooth: boolean): number[][] {
  const out = new Uint32Array(px1 - px0);
  fillShown(out, { x0, y0: 0, x1, y1: 1, px0, py0: 0, px1, py1: 1 }, { cols: squares.length, rows: 1, pixelOf: (k) => squares[k]!, smooth });
  return Array.from(out, rgba);
}

describe('a block pictured at the size shown', () => {
  it.each([
    // Squares of a pixel or more: the square under each pixel's centre, as a nearest-neighbour stretch lands.
    { what: 'three squares over 7 px', squares: [RED, BLUE, 0], x: [10, 17, 10, 17], smooth: false, want: [RED, RED, BLUE, BLUE, BLUE, 0, 0].map(rgba) },
    { what: 'the part in view of them', squares: [RED, BLUE, 0], x: [10, 17, 12, 15], smooth: false, want: [BLUE, BLUE, BLUE].map(rgba) },
    // Smaller squares: the two either side of each pixel's centre, blended by nearness, clear ones thinning it out.
    { what: 'red and blue alternating, two squares a pixel', squares: [RED, BLUE, RED, BLUE], x: [0, 2, 0, 2], smooth: true, want: [[100, 0, 50, 255], [100, 0, 50, 255]] },
    { what: 'red and clear', squares: [RED, 0, RED, 0], x: [0, 2, 0, 2], smooth: true, want: [[200, 0, 0, 128], [200, 0, 0, 128]] },
    { what: 'one colour', squares: [BLUE, BLUE, BLUE, BLUE, BLUE, BLUE], x: [5, 7, 5, 7], smooth: true, want: [BLUE, BLUE].map(rgba) },
  ])('$what', ({ squares, x, smooth, want }) => {
    expect(shown(squares, x[0]!, x[1]!, x[2]!, x[3]!, smooth)).toEqual(want);
  });
});
