import { describe, expect, it } from 'vitest';
import {
  type GreyImage, type Mask, type Point, type Quad,
  applyHomography, boxMeans, convexHull, dilateBinary, homographyFromRect, invertHomography, labelComponents, lineRuns,
  medianCellSize, multiplyHomographies, orderCorners, otsuThreshold, quadFromHull, readingOrder, refineQuadSides,
  twoMeansColours, warpGrey, boxBlur, adaptiveInk, boundaryPoints, insideQuad, padQuad, growQuad, downscaledGrey,
} from '../../../src/chart-reader';

const grey = (width: number, height: number, f: (x: number, y: number) => number): GreyImage => {
  const v = new Float32Array(width * height);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) v[y * width + x] = f(x, y);
  return { width, height, v };
};
const mask = (rows: string[]): Mask => {
  const width = rows[0].length, height = rows.length;
  const m = new Uint8Array(width * height);
  rows.forEach((r, y) => [...r].forEach((c, x) => { m[y * width + x] = c === '#' ? 1 : 0; }));
  return { width, height, m };
};
const rowsOf = (k: Mask) => Array.from({ length: k.height }, (_, y) => Array.from(k.m.subarray(y * k.width, (y + 1) * k.width), (v) => (v ? '#' : '.')).join(''));
/** A picture whose pixel values are the given grey function (R = G = B). */
const picture = (width: number, height: number, f: (x: number, y: number) => number) => {
  const data = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.fill(f(x, y), (y * width + x) * 4, (y * width + x) * 4 + 3);
  return { width, height, data };
};

describe('geometry', () => {
  const quad: Quad = [[10, 20], [110, 25], [120, 140], [5, 130]];

  it('maps the rectangle onto the quad, and inverts and composes', () => {
    const H = homographyFromRect(50, 40, quad)!;
    const corners: Point[] = [[0, 0], [50, 0], [50, 40], [0, 40]];
    corners.forEach((c, i) => {
      const [x, y] = applyHomography(H, ...c);
      expect(x).toBeCloseTo(quad[i][0], 9);
      expect(y).toBeCloseTo(quad[i][1], 9);
    });
    const round = multiplyHomographies(invertHomography(H)!, H)!;
    expect(Array.from(round).map((v) => Math.round(v * 1e9) / 1e9 + 0)).toEqual([1, 0, 0, 0, 1, 0, 0, 0, 1]);
  });

  it.each([
    ['three collinear corners', [[0, 0], [10, 0], [20, 0], [0, 10]]],
    ['all corners on one point', [[5, 5], [5, 5], [5, 5], [5, 5]]],
    ['a NaN corner', [[0, 0], [10, 0], [NaN, 10], [0, 10]]],
    ['an infinite corner', [[0, 0], [Infinity, 0], [10, 10], [0, 10]]],
  ])('gives no homography for %s', (_, q) => {
    expect(homographyFromRect(10, 10, q as Quad)).toBeNull();
  });

  it('gives no homography for an empty rectangle', () => {
    expect(homographyFromRect(0, 10, quad)).toBeNull();
  });

  it('orders the corners of a rectangle given in any order', () => {
    const tl: Point = [2, 3], tr: Point = [30, 3], br: Point = [30, 20], bl: Point = [2, 20];
    for (const order of [[tl, tr, br, bl], [br, tl, bl, tr], [bl, br, tr, tl], [tr, bl, tl, br]]) {
      expect(orderCorners(order)).toEqual([tl, tr, br, bl]);
    }
  });

  it('finds the best quad of a hull, reducing a round hull to forty points first', () => {
    const circle: Point[] = Array.from({ length: 400 }, (_, i) => [100 + 50 * Math.cos((i * Math.PI) / 200), 100 + 50 * Math.sin((i * Math.PI) / 200)]);
    const q = quadFromHull(convexHull(circle))!;
    const area = Math.abs((q[2][0] - q[0][0]) * (q[3][1] - q[1][1]) - (q[3][0] - q[1][0]) * (q[2][1] - q[0][1])) / 2;
    expect(area).toBeGreaterThan(0.95 * 2 * 50 * 50);
    expect(quadFromHull([[0, 0], [1, 0], [0, 1]])).toBeNull();
  });

  it('keeps only strictly convex hull points', () => {
    const hull = convexHull([[0, 0], [5, 0], [10, 0], [10, 10], [0, 10], [5, 5], [0, 5], [10, 10]]);
    expect([...hull].sort((a, b) => a[0] - b[0] || a[1] - b[1])).toEqual([[0, 0], [0, 10], [10, 0], [10, 10]]);
  });

  const along = (a: Point, b: Point, n: number, shift = 0): Point[] => {
    const len = Math.hypot(b[0] - a[0], b[1] - a[1]), nx = (b[1] - a[1]) / len, ny = -(b[0] - a[0]) / len;
    return Array.from({ length: n }, (_, i) => [a[0] + ((b[0] - a[0]) * i) / (n - 1) + shift * nx, a[1] + ((b[1] - a[1]) * i) / (n - 1) + shift * ny]);
  };

  it('refines each side to the points along it', () => {
    const truth: Quad = [[10, 10], [90, 10], [90, 70], [10, 70]];
    const points = truth.flatMap((c, i) => along(c, truth[(i + 1) % 4], 60));
    const rough: Quad = [[11, 11], [89, 11], [91, 69], [11, 69]];
    refineQuadSides(rough, points, 2).forEach((c, i) => {
      expect(c[0]).toBeCloseTo(truth[i][0], 6);
      expect(c[1]).toBeCloseTo(truth[i][1], 6);
    });
  });

  it('keeps the input quad when a refitted corner moves more than four tolerances, or a side is under a pixel', () => {
    // A slanted quad: its right side meets the top at 10°, so shifting that side moves the corner far along the top.
    const q: Quad = [[0, 0], [100, 0], [128.36, 5], [28.36, 5]];
    const points = (shift: number) => [
      ...along(q[0], q[1], 60), ...along(q[1], q[2], 60, shift), ...along(q[2], q[3], 60), ...along(q[3], q[0], 60),
    ];
    expect(refineQuadSides(q, points(0.9), 1)).toBe(q);
    const near = refineQuadSides(q, points(0.5), 1);
    expect(near).not.toBe(q);
    expect(Math.hypot(near[1][0] - 100, near[1][1])).toBeGreaterThan(2);
    const tiny: Quad = [[0, 0], [0.5, 0], [0.5, 0.5], [0, 0.5]];
    expect(refineQuadSides(tiny, points(0), 4)).toBe(tiny);
  });

  it('grows, pads and tests points against a quad', () => {
    const sq: Quad = [[0, 0], [10, 0], [10, 10], [0, 10]];
    expect(growQuad(sq, 0.1)[0]).toEqual([-0.5, -0.5]);
    expect(padQuad(sq, 5)[2]).toEqual([15, 15]);
    expect([insideQuad(sq, 5, 5), insideQuad(sq, 10, 5), insideQuad(sq, 10.01, 5)]).toEqual([true, true, false]);
  });
});

describe('warps and copies', () => {
  it.each([[0.4, 1], [1, 1], [2.4, 2], [7, 3]])('warpGrey at supersampling %s samples %i per axis', (s, n) => {
    // A picture in which every pixel column has its own value: the warp's mean shows where it sampled.
    const p = picture(64, 4, (x) => x * 4);
    const H = new Float64Array([1, 0, 0, 0, 1, 0, 0, 0, 1]);
    const out = warpGrey(p, H, 1, 1, s);
    const expected = Array.from({ length: n }, (_, i) => {
      const sx = Math.max(0, (i + 0.5) / n - 0.5);
      return 0 * (1 - sx) + 4 * sx;
    }).reduce((a, b) => a + b, 0) / n;
    expect(out.v[0]).toBeCloseTo(expected, 4);
  });

  it('calls the check before every 64th row', () => {
    const rows: number[] = [];
    let calls = 0;
    warpGrey(picture(4, 4, () => 9), new Float64Array([1, 0, 0, 0, 1, 0, 0, 0, 1]), 3, 130, 1, () => { rows.push(calls++); });
    expect(calls).toBe(3);
  });

  it('samples a 1 × 1 picture anywhere, NaN included', () => {
    const p = picture(1, 1, () => 77);
    const H = new Float64Array([NaN, 0, 0, 0, 1, 0, 0, 0, 1]);
    expect(Array.from(warpGrey(p, H, 2, 2, 1).v)).toEqual([77, 77, 77, 77].map((v) => Math.fround(v * 0.299 + v * 0.587 + v * 0.114)));
  });

  it('makes a downscaled copy by box means and remembers its scale', () => {
    const copy = downscaledGrey(picture(1800, 900, (x) => (x < 900 ? 0 : 200)), 900);
    expect([copy.width, copy.height, copy.scale]).toEqual([900, 450, 2]);
    expect(copy.v[449]).toBeCloseTo(0, 4);
    expect(copy.v[450]).toBeCloseTo(200, 3);
  });
});

describe('grey and binary operations', () => {
  it('keeps box means exact over a wide white picture with 64-bit sums', () => {
    // 14.4 million pixels of 255: the sum is far beyond what 32-bit floats hold exactly.
    const g = grey(12000, 1200, () => 255);
    const means = boxMeans(g);
    expect(means.mean(0, 0, 12000, 1200)).toBe(255);
    expect(means.mean(11999, 1199, 12000, 1200)).toBe(255);
    expect(means.mean(-50, -50, 20000, 20000)).toBe(255);
    expect(means.mean(10, 10, 10, 20)).toBe(0);
  });

  it('Otsu: a constant image gives 128; two levels split between them', () => {
    expect(otsuThreshold(grey(8, 8, () => 17))).toBe(128);
    expect(otsuThreshold(grey(8, 8, (x) => (x < 4 ? 40 : 200)))).toBe(40.5);
  });

  it('blurs with repeated edges and leaves r < 1 alone', () => {
    const g = grey(5, 1, (x) => (x === 0 ? 30 : 0));
    boxBlur(g, 0.5);
    expect(g.v[0]).toBe(30);
    boxBlur(g, 1);
    expect(Array.from(g.v)).toEqual([20, 10, 0, 0, 0]);
  });

  it('marks ink darker than its window by more than the margin', () => {
    const g = grey(9, 9, (x, y) => (x === 4 && y === 4 ? 100 : 200));
    const ink = adaptiveInk(g, 5, 10);
    expect(ink.m.reduce((a, b) => a + b, 0)).toBe(1);
    expect(ink.m[4 * 9 + 4]).toBe(1);
  });

  it('dilates along rows, then along columns', () => {
    expect(rowsOf(dilateBinary(mask(['.....', '..#..', '.....']), 1, 1))).toEqual(['.###.', '.###.', '.###.']);
    expect(rowsOf(dilateBinary(mask(['.....', '..#..', '.....']), 2, 0))).toEqual(['.....', '#####', '.....']);
  });

  it('lineRuns bridges a gap of 2 missing pixels but not of 3', () => {
    const two = mask(['#####..#####', '............', '............']);
    const three = mask(['####...#####', '............', '............']);
    expect(rowsOf(lineRuns(two, 12, 2, false))[0]).toBe('#####..#####');
    expect(rowsOf(lineRuns(three, 12, 2, false))[0]).toBe('............');
    const column = mask(['#', '#', '.', '.', '#', '#']);
    expect(lineRuns(column, 6, 2, true).m.reduce((a, b) => a + b, 0)).toBe(4);
  });

  it('joins pixels touching at a corner, labels in raster order and lists by area', () => {
    const { labels, components } = labelComponents(mask(['#...##', '.#..##', '......', '....#.']));
    expect(components.map((c) => [c.label, c.area])).toEqual([[2, 4], [1, 2], [3, 1]]);
    expect(labels[0]).toBe(labels[7]);
    expect(components[0]).toMatchObject({ x0: 4, y0: 0, x1: 5, y1: 1, cx: 4.5, cy: 0.5 });
  });

  it('joins a U shape whose arms meet late (union of provisional labels)', () => {
    const { components } = labelComponents(mask(['#.#', '#.#', '###']));
    expect(components.length).toBe(1);
  });

  it('lists boundary pixels by their centres', () => {
    const m = mask(['.....', '.###.', '.###.', '.###.', '.....']);
    const { labels, components } = labelComponents(m);
    const pts = boundaryPoints(labels, 5, 5, components[0]);
    expect(pts.length).toBe(8);
    expect(pts).not.toContainEqual([2.5, 2.5]);
  });
});

describe('meshes, order and colours', () => {
  it('medianCellSize of a regular mesh is its cell size; an empty mesh gives 1', () => {
    const nodes = new Float64Array(11 * 21 * 2);
    for (let r = 0; r <= 10; r++) for (let c = 0; c <= 20; c++) { nodes[2 * (r * 21 + c)] = c * 7; nodes[2 * (r * 21 + c) + 1] = r * 7; }
    expect(medianCellSize({ cols: 20, rows: 10, nodes })).toBeCloseTo(7, 9);
    expect(medianCellSize({ cols: 0, rows: 0, nodes: new Float64Array(2) })).toBe(1);
  });

  it('reads boxes row by row, left to right', () => {
    const boxes = [{ x: 50, y: 12, id: 'c' }, { x: 10, y: 10, id: 'a' }, { x: 30, y: 14, id: 'b' }, { x: 5, y: 40, id: 'd' }];
    expect(readingOrder(boxes, 10).map((b) => b.id)).toEqual(['a', 'b', 'c', 'd']);
  });

  it('splits two colours, and calls close colours uniform', () => {
    const split = twoMeansColours([10, 10, 10, 12, 12, 12, 200, 0, 0, 11, 11, 11], 4);
    expect(split).toMatchObject({ uniform: false, majority: 'dark', darkCount: 3, brightCount: 1 });
    expect(split.dark[0]).toBeCloseTo(11, 9);
    expect(Array.from(split.members)).toEqual([0, 0, 1, 0]);
    const even = twoMeansColours([0, 0, 0, 255, 255, 255], 2);
    expect(even.majority).toBe('dark');
    expect(twoMeansColours([100, 100, 100, 110, 110, 110], 3).uniform).toBe(true);
  });
});
