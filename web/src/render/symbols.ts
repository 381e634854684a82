/**
 * The chart symbol set: 120 single-colour symbols drawn in a 100 × 100 box
 * (filled even-odd), each with an id, an English name, a family and the share
 * of the box it inks; the pairs that look alike in print; the provider the
 * renderer reads drawings from; and the chooser of easy-to-tell-apart symbols.
 */
import {
  arms, bar, circle, clip, diamond, halfDiscUp, inset, mirrorX, poly, quadrantPane, rect, regular,
  rotate, scalePts, solve, square, star, threeQuarterDisc, toPath, area, type Pt, type Shape,
} from './symbol-geometry';

export type SymbolFamily =
  | 'circle' | 'square' | 'triangle' | 'cross' | 'diamond' | 'heart' | 'star' | 'dot-pattern' | 'half-fill'
  | 'bar' | 'arrow' | 'wave' | 'composite' | 'semicircle' | 'checker' | 'drop' | 'polygon' | 'wedge';

export interface ChartSymbol {
  readonly id: string;
  readonly name: string;
  readonly family: SymbolFamily;
  readonly density: number;
  readonly d: string;
}

export type LookAlikeReason = 'rotation-45' | 'mirror' | 'weight' | 'detail' | 'silhouette';

export interface SymbolProvider { getPath(id: string): { d: string; viewBox: 100 } | null }

// ---- shapes shared by several symbols -------------------------------------------------

const TRI_UP: Pt[] = [[50, 14], [88, 82], [12, 82]];
const HEART = (k: number): string => {
  // The heart outline, scaled about its middle; k = 1 is the full-size heart.
  const f = (x: number, y: number) => `${r2(50 + (x - 50) * k)} ${r2(55 + (y - 55) * k)}`;
  const rr = r2(19 * k);
  return `M${f(50, 27.5)}A${rr} ${rr} 0 1 1 ${f(81.2, 48.6)}L${f(50, 84)}L${f(18.8, 48.6)}A${rr} ${rr} 0 1 1 ${f(50, 27.5)}Z`;
};
function r2(v: number): string { return String(Math.round(v * 100) / 100); }

const P = poly;
const ring = (r: number, ri: number): Shape => [circle(50, 50, r), circle(50, 50, ri)];
const hollow = (pts: Pt[], t: number): Shape => [P(pts), P(inset(pts, t))];
/** Hollow polygon whose stroke is solved so that it inks `density` of the box. */
const hollowTo = (pts: Pt[], density: number): Shape => {
  const outer = area(pts);
  const t = solve((t) => outer - area(inset(pts, t)), density * 10000, 0, 30);
  return hollow(pts, t);
};
const dots = (r: number, centres: Pt[]): Shape => centres.map(([x, y]) => circle(x, y, r));
const frame = (half: number, t: number): Shape => [square(half), square(half - t)];
const plusArms = (r: number, h: number) => arms(4, r, h, 0);
const xArms = (r: number, h: number) => arms(4, r, h, 45);

function chevronRight(): Shape {
  const w = 17.6, a = 50 - (w + 34) / 2;
  return [P([[a, 16], [a + w, 16], [a + w + 34, 50], [a + w, 84], [a, 84], [a + 34, 50]])];
}
function arrowRight(): Shape {
  return [P([[14, 41], [50, 41], [50, 18], [86, 50], [50, 82], [50, 59], [14, 59]])];
}
function arrowDouble(): Shape {
  return [P([[14, 50], [38, 28], [38, 43], [62, 43], [62, 28], [86, 50], [62, 72], [62, 57], [38, 57], [38, 72]])];
}
function wave(): Shape {
  const top: Pt[] = [], bottom: Pt[] = [], t = 13.9, amp = 11;
  for (let x = 14; x <= 86.001; x += 3) {
    const y = 50 + amp * Math.sin(((x - 14) / 36) * 2 * Math.PI);
    top.push([x, y - t / 2]);
    bottom.unshift([x, y + t / 2]);
  }
  return [P([...top, ...bottom])];
}
/** Disc outline with one half (left) filled. */
function circleHalfLeft(): Shape {
  const r = 26.9;
  return [circle(50, 50, 38), { start: [50, 50 - r], segs: [{ to: [50, 50 + r], arc: { r, large: 0, sweep: 1 } }] }];
}
/** Square outline with its left half filled. */
function squareHalfLeft(): Shape {
  const t = 10.3;
  return [square(34), rect(50, 16 + t, 34 - t, 68 - 2 * t)];
}
/** Square outline with the lower-left triangle below the falling diagonal filled. */
function squareHalfDiagonal(): Shape {
  const t = 8, L = Math.sqrt(2 * (4624 - 3800));
  return [square(34), P([[84 - t - L, 16 + t], [84 - t, 16 + t], [84 - t, 16 + t + L]])];
}
function cornerTriangleBL(): Shape { return [P([[16, 16], [84, 84], [16, 84]])]; }
function semicircleUp(): Shape {
  const r = Math.sqrt((2 * 2300) / Math.PI);
  return [halfDiscUp(50, 50 + r / 2, r)];
}
function diamondHalfLeft(): Shape {
  const a = 36, inner = a - 6 * Math.SQRT2, side = Math.sqrt(392), g = inner - side;
  return [P(diamond(a)), P([[50 + g, 50 - side], [50 + inner, 50], [50 + g, 50 + side]])];
}
function checkerTwo(): Shape {
  const s = Math.sqrt(1000);
  return [rect(50 - s, 50 - s, s, s), rect(50, 50, s, s)];
}
/** Frame of a square (16…84) with stroke t and panes cut by dividers of width t. */
function panes(t: number, which: ('tl' | 'tr' | 'bl' | 'br')[]): Shape {
  const p = (68 - 3 * t) / 2;
  const at = { tl: [16 + t, 16 + t], tr: [50 + t / 2, 16 + t], bl: [16 + t, 50 + t / 2], br: [50 + t / 2, 50 + t / 2] } as const;
  return [square(34), ...which.map((k) => rect(at[k][0], at[k][1], p, p))];
}
function squareX(): Shape {
  const t = 10, h = 5, d = h * Math.SQRT2, lo = 16 + t, hi = 84 - t;
  // Four triangular panes between the frame and the two diagonals.
  const top: Pt[] = [[lo + d, lo], [hi - d, lo], [50, 50 - d]];
  return [square(34), ...[0, 90, 180, 270].map((deg) => rotate([P(top)], deg)[0])];
}
function drop(): Shape {
  const r = 25.5, cy = 61, ty = 12, d = cy - ty;
  const beta = Math.acos(r / d);
  const pl: Pt = [50 - r * Math.sin(beta), cy - r * Math.cos(beta)], pr: Pt = [50 + r * Math.sin(beta), cy - r * Math.cos(beta)];
  return [{ start: [50, ty], segs: [{ to: pr }, { to: pl, arc: { r, large: 1, sweep: 1 } }] }];
}
function hash(): Shape {
  const h = 4.95, a = 36 - h, b = 36 + h, c = 64 - h, d = 64 + h, e0 = 16, e1 = 84;
  return [
    P([[a, e0], [b, e0], [b, a], [c, a], [c, e0], [d, e0], [d, a], [e1, a], [e1, b], [d, b], [d, c], [e1, c], [e1, d], [d, d],
      [d, e1], [c, e1], [c, d], [b, d], [b, e1], [a, e1], [a, d], [e0, d], [e0, c], [a, c], [a, b], [e0, b], [e0, a], [a, a]]),
    P([[b, b], [c, b], [c, c], [b, c]]),
  ];
}
function hourglass(): Shape {
  return [P([[14, 14], [86, 14], [52, 50], [86, 86], [14, 86], [48, 50]])];
}
function circleCross(): Shape {
  return [circle(50, 50, 38), quadrantPane(28, 5, 1, 1), quadrantPane(28, 5, -1, 1), quadrantPane(28, 5, -1, -1), quadrantPane(28, 5, 1, -1)];
}
function circleQuartered(): Shape {
  return [circle(50, 50, 38), quadrantPane(28, 5, 1, -1), quadrantPane(28, 5, -1, 1)];
}
function triangleUpHalfLeft(): Shape {
  const inner = inset(TRI_UP, 6);
  const g = solve((g) => area(clip(inner, 1, 0, -(50 + g))), 384, 0, 20);
  return [P(TRI_UP), P(clip(inner, 1, 0, -(50 + g)))];
}
const pentagon = (r: number) => regular(5, r, -90, 50, 50 - 0.9045 * r + r);

// Drawn shapes are worked out when a symbol's path is first read, not when the program starts.
type Def = [id: string, name: string, family: SymbolFamily, density: number, draw: string | (() => Shape | string)];

const DEFS: Def[] = [
  // Core
  ['circle-filled', 'Filled circle', 'circle', 0.45, 'M50 12A38 38 0 1 1 50 88A38 38 0 1 1 50 12Z'],
  ['square-hollow', 'Hollow square', 'square', 0.25, 'M16 16H84V84H16ZM27 27V73H73V27Z'],
  ['triangle-up-filled', 'Filled triangle, pointing up', 'triangle', 0.26, 'M50 14L88 82H12Z'],
  ['x-bold', 'Bold diagonal cross', 'cross', 0.21, 'M16 16H25L50 41L75 16H84V25L59 50L84 75V84H75L50 59L25 84H16V75L41 50L16 25Z'],
  ['circle-hollow', 'Hollow circle', 'circle', 0.22, () => ring(38, 27.3)],
  ['diamond-filled', 'Filled diamond', 'diamond', 0.27, () => [P(diamond(36.7))]],
  ['triangle-down-hollow', 'Hollow triangle, pointing down', 'triangle', 0.18, () => rotate(hollowTo(TRI_UP, 0.18), 180)],
  ['heart-filled', 'Filled heart', 'heart', 0.31, 'M50 27.5A19 19 0 1 1 81.2 48.6L50 84L18.8 48.6A19 19 0 1 1 50 27.5Z'],
  ['star-five', 'Five-pointed star', 'star', 0.18, 'M50 16L59.4 41.1L86.1 42.3L65.2 58.9L72.3 84.7L50 70L27.7 84.7L34.8 58.9L13.9 42.3L40.6 41.1Z'],
  ['dot-small', 'Small dot', 'dot-pattern', 0.05, () => [circle(50, 50, 12.6)]],
  ['circle-half-left', 'Circle, left half filled', 'half-fill', 0.34, () => circleHalfLeft()],
  ['bars-double-horizontal', 'Two horizontal bars', 'bar', 0.17, () => [rect(16, 27.5, 68, 12.5), rect(16, 60, 68, 12.5)]],
  ['plus-hollow', 'Hollow plus', 'cross', 0.25, () => hollowTo(plusArms(36, 15), 0.25)],
  ['chevron-right', 'Chevron, pointing right', 'arrow', 0.12, () => chevronRight()],
  ['wave-horizontal', 'Horizontal wave', 'wave', 0.1, () => wave()],
  ['circle-cross', 'Circle with an upright cross', 'composite', 0.31, () => circleCross()],
  ['square-cross-cutout', 'Filled square with a cross cut out', 'square', 0.36, () => [square(34), P(plusArms(24, 6.1))]],
  ['hourglass', 'Hourglass', 'bar', 0.27, () => hourglass()],
  ['dots-four', 'Four dots in a square', 'dot-pattern', 0.15, () => dots(10.9, [[31, 31], [69, 31], [31, 69], [69, 69]])],
  ['slash-forward', 'Forward slash', 'bar', 0.11, () => [P(bar([20, 80], [80, 20], 13))]],
  ['asterisk-six', 'Six-armed asterisk', 'cross', 0.22, () => [P(arms(6, 38, 5.6))]],
  ['bar-vertical', 'Vertical bar', 'bar', 0.1, () => [rect(43.05, 14, 13.9, 72)]],
  ['semicircle-up', 'Half circle, dome up', 'semicircle', 0.23, () => semicircleUp()],
  ['arrow-left', 'Arrow, pointing left', 'arrow', 0.18, () => rotate(arrowRight(), 180)],
  ['star-four', 'Four-pointed star', 'star', 0.15, () => [P(star(4, 36, 14.7))]],
  ['checker-two', 'Two-square checker, top left and bottom right', 'checker', 0.2, () => checkerTwo()],
  ['drop', 'Drop', 'drop', 0.25, () => drop()],
  ['dots-two-diagonal', 'Two dots on a rising diagonal', 'dot-pattern', 0.08, () => dots(11.3, [[31, 69], [69, 31]])],
  ['hash', 'Hash sign', 'bar', 0.23, () => hash()],
  ['square-half-left', 'Square, left half filled', 'half-fill', 0.35, () => squareHalfLeft()],
  // More
  ['plus-bold', 'Bold plus', 'cross', 0.17, 'M43 16H57V43H84V57H57V84H43V57H16V43H43Z'],
  ['square-filled', 'Filled square', 'square', 0.41, () => [square(32)]],
  ['triangle-right-filled', 'Filled triangle, pointing right', 'triangle', 0.26, () => rotate([P(TRI_UP)], 90)],
  ['circle-half-top', 'Circle, top half filled', 'half-fill', 0.34, () => rotate(circleHalfLeft(), 90)],
  ['star-six', 'Six-pointed star', 'star', 0.25, () => [P(star(6, 37, 22.6))]],
  ['bowtie', 'Bow tie', 'bar', 0.27, () => rotate(hourglass(), 90)],
  ['arrow-up', 'Arrow, pointing up', 'arrow', 0.18, () => rotate(arrowRight(), 270)],
  ['chevron-up', 'Chevron, pointing up', 'arrow', 0.12, () => rotate(chevronRight(), 270)],
  ['hexagon-hollow', 'Hollow hexagon', 'polygon', 0.19, () => hollowTo(regular(6, 39, 0), 0.19)],
  ['dots-five', 'Five dots like a die', 'dot-pattern', 0.16, () => dots(10.1, [[27, 27], [73, 27], [50, 50], [27, 73], [73, 73]])],
  ['square-window', 'Square window of four panes', 'square', 0.32, () => panes(10.1, ['tl', 'tr', 'bl', 'br'])],
  ['heart-hollow', 'Hollow heart', 'heart', 0.23, () => HEART(1) + HEART(0.505)],
  ['diamond-hollow', 'Hollow diamond', 'diamond', 0.17, () => [P(diamond(38)), P(diamond(24.4))]],
  ['triangle-down-filled', 'Filled triangle, pointing down', 'triangle', 0.26, () => rotate([P(TRI_UP)], 180)],
  ['circle-x', 'Circle with a diagonal cross', 'composite', 0.31, () => rotate(circleCross(), 45)],
  ['bars-triple-horizontal', 'Three horizontal bars', 'bar', 0.24, () => [rect(16, 20.1, 68, 11.8), rect(16, 44.1, 68, 11.8), rect(16, 68.1, 68, 11.8)]],
  ['dot-medium', 'Medium dot', 'dot-pattern', 0.11, () => [circle(50, 50, 18.7)]],
  ['square-dot', 'Square with a dot', 'square', 0.26, () => [...frame(34, 9), circle(50, 50, 12.3)]],
  ['circle-dot', 'Circle with a dot', 'circle', 0.24, () => [...ring(38, 29), circle(50, 50, 12.7)]],
  ['triangle-up-hollow', 'Hollow triangle, pointing up', 'triangle', 0.18, () => hollowTo(TRI_UP, 0.18)],
  ['slash-back', 'Backslash', 'bar', 0.11, () => mirrorX([P(bar([20, 80], [80, 20], 13))])],
  ['bar-horizontal', 'Horizontal bar', 'bar', 0.1, () => [rect(14, 43.05, 72, 13.9)]],
  ['semicircle-down', 'Half circle, dome down', 'semicircle', 0.23, () => rotate(semicircleUp(), 180)],
  ['dots-three-triangle', 'Three dots in a triangle', 'dot-pattern', 0.11, () => dots(10.8, [[50, 27], [27, 69], [73, 69]])],
  ['pentagon-filled', 'Filled pentagon', 'polygon', 0.34, () => [P(pentagon(37.8))]],
  ['circle-target', 'Target of rings', 'circle', 0.28, () => [...ring(38, 30), ...ring(22, 14), circle(50, 50, 7)]],
  ['arrow-double-horizontal', 'Double arrow, left and right', 'arrow', 0.14, () => arrowDouble()],
  ['triangle-left-hollow', 'Hollow triangle, pointing left', 'triangle', 0.18, () => rotate(hollowTo(TRI_UP, 0.18), 270)],
  ['diamond-dot', 'Diamond with a dot', 'diamond', 0.19, () => [P(diamond(40)), P(diamond(32)), circle(50, 50, 15.4)]],
  ['plus-small', 'Small plus', 'cross', 0.08, () => [P(plusArms(22, 5.15))]],
  ['chevron-left', 'Chevron, pointing left', 'arrow', 0.12, () => rotate(chevronRight(), 180)],
  ['chevron-down', 'Chevron, pointing down', 'arrow', 0.12, () => rotate(chevronRight(), 90)],
  ['arrow-right', 'Arrow, pointing right', 'arrow', 0.18, () => arrowRight()],
  ['arrow-down', 'Arrow, pointing down', 'arrow', 0.18, () => rotate(arrowRight(), 90)],
  ['triangle-left-filled', 'Filled triangle, pointing left', 'triangle', 0.26, () => rotate([P(TRI_UP)], 270)],
  ['triangle-right-hollow', 'Hollow triangle, pointing right', 'triangle', 0.18, () => rotate(hollowTo(TRI_UP, 0.18), 90)],
  ['wave-vertical', 'Vertical wave', 'wave', 0.1, () => rotate(wave(), 90)],
  ['checker-two-alt', 'Two-square checker, top right and bottom left', 'checker', 0.2, () => mirrorX(checkerTwo())],
  ['dots-six', 'Six dots in two columns', 'dot-pattern', 0.14, () => dots(8.6, [[34, 22], [66, 22], [34, 50], [66, 50], [34, 78], [66, 78]])],
  ['dots-nine', 'Nine dots in a square', 'dot-pattern', 0.18, () => dots(8, [[22, 22], [50, 22], [78, 22], [22, 50], [50, 50], [78, 50], [22, 78], [50, 78], [78, 78]])],
  ['dots-four-diamond', 'Four dots in a diamond', 'dot-pattern', 0.13, () => dots(10.2, [[50, 23], [77, 50], [50, 77], [23, 50]])],
  ['dots-three-diagonal', 'Three dots on a rising diagonal', 'dot-pattern', 0.09, () => dots(9.8, [[24, 76], [50, 50], [76, 24]])],
  ['dots-two-horizontal', 'Two dots side by side', 'dot-pattern', 0.08, () => dots(11.3, [[29, 50], [71, 50]])],
  ['dots-two-vertical', 'Two dots one above the other', 'dot-pattern', 0.08, () => dots(11.3, [[50, 29], [50, 71]])],
  ['circle-half-right', 'Circle, right half filled', 'half-fill', 0.34, () => mirrorX(circleHalfLeft())],
  // Extended
  ['circle-half-bottom', 'Circle, bottom half filled', 'half-fill', 0.34, () => rotate(circleHalfLeft(), 270)],
  ['circle-three-quarter', 'Circle with one quarter cut away', 'half-fill', 0.34, () => [threeQuarterDisc(50, 50, 38, -90)]],
  ['square-half-top', 'Square, top half filled', 'half-fill', 0.35, () => rotate(squareHalfLeft(), 90)],
  ['square-half-diagonal', 'Square, lower-left triangle filled', 'half-fill', 0.38, () => squareHalfDiagonal()],
  ['square-half-diagonal-alt', 'Square, lower-right triangle filled', 'half-fill', 0.38, () => mirrorX(squareHalfDiagonal())],
  ['diamond-half-left', 'Diamond, left half filled', 'half-fill', 0.22, () => diamondHalfLeft()],
  ['diamond-half-top', 'Diamond, top half filled', 'half-fill', 0.22, () => rotate(diamondHalfLeft(), 90)],
  ['corner-triangle-tl', 'Corner triangle, top left', 'wedge', 0.23, () => rotate(cornerTriangleBL(), 90)],
  ['corner-triangle-tr', 'Corner triangle, top right', 'wedge', 0.23, () => rotate(cornerTriangleBL(), 180)],
  ['corner-triangle-br', 'Corner triangle, bottom right', 'wedge', 0.23, () => rotate(cornerTriangleBL(), 270)],
  ['corner-triangle-bl', 'Corner triangle, bottom left', 'wedge', 0.23, () => cornerTriangleBL()],
  ['circle-square', 'Circle with a square inside', 'composite', 0.25, () => [...ring(38, 32), square(17.2)]],
  ['circle-triangle', 'Circle with a triangle inside', 'composite', 0.24, () => [...ring(38, 31), P(regular(3, 26.1, -90, 50, 53))]],
  ['square-circle', 'Square with a circle inside', 'composite', 0.29, () => [...frame(34, 6), circle(50, 50, 21.2)]],
  ['square-diamond', 'Square with a diamond inside', 'composite', 0.27, () => [...frame(34, 7.5), P(diamond(21))]],
  ['square-plus', 'Square with a plus inside', 'composite', 0.28, () => [...frame(34, 5), P(plusArms(25, 9.5))]],
  ['square-x', 'Square with a diagonal cross', 'square', 0.35, () => squareX()],
  ['square-nested', 'Square inside a square', 'square', 0.3, () => [...frame(34, 8), ...frame(20, 8.6)]],
  ['circle-ring-heavy', 'Heavy ring', 'circle', 0.34, () => ring(38, 19)],
  ['hexagon-filled', 'Filled hexagon', 'polygon', 0.38, () => [P(regular(6, 38.2, 0))]],
  ['octagon-filled', 'Filled octagon', 'polygon', 0.38, () => [P(regular(8, 36.66, 22.5))]],
  ['octagon-hollow', 'Hollow octagon', 'polygon', 0.19, () => hollowTo(regular(8, 39, 22.5), 0.19)],
  ['pentagon-hollow', 'Hollow pentagon', 'polygon', 0.19, () => hollowTo(pentagon(40), 0.19)],
  ['diamond-pierced', 'Filled diamond with a hole', 'diamond', 0.25, () => [P(diamond(38)), circle(50, 50, 11.1)]],
  ['triangle-up-pierced', 'Filled triangle with a hole', 'triangle', 0.23, () => [P([[50, 14], [90, 86], [10, 86]]), circle(50, 62.5, 13.6)]],
  ['x-thin', 'Thin diagonal cross', 'cross', 0.17, () => [P(xArms(44, 5.15))]],
  ['plus-thin', 'Thin plus', 'cross', 0.13, () => [P(plusArms(34, 5.15))]],
  ['x-small', 'Small diagonal cross', 'cross', 0.1, () => [P(xArms(28, 4.9))]],
  ['square-small-filled', 'Small filled square', 'square', 0.13, () => [square(18)]],
  ['square-small-hollow', 'Small hollow square', 'square', 0.12, () => frame(20, 10)],
  ['circle-small-hollow', 'Small hollow circle', 'circle', 0.09, () => ring(20, 10.7)],
  ['triangle-small-filled', 'Small filled triangle', 'triangle', 0.08, () => [P(scalePts(TRI_UP, 0.556, 50, 48))]],
  ['diamond-small-filled', 'Small filled diamond', 'diamond', 0.08, () => [P(diamond(20))]],
  ['arrow-double-vertical', 'Double arrow, up and down', 'arrow', 0.14, () => rotate(arrowDouble(), 90)],
  ['semicircle-left', 'Half circle, dome left', 'semicircle', 0.23, () => rotate(semicircleUp(), 270)],
  ['semicircle-right', 'Half circle, dome right', 'semicircle', 0.23, () => rotate(semicircleUp(), 90)],
  ['square-half-right', 'Square, right half filled', 'half-fill', 0.35, () => mirrorX(squareHalfLeft())],
  ['circle-quartered', 'Circle in quarters, two filled', 'half-fill', 0.38, () => circleQuartered()],
  ['square-quartered', 'Square in quarters, two filled', 'half-fill', 0.39, () => panes(10, ['tr', 'bl'])],
  ['triangle-up-half-left', 'Triangle, left half filled', 'half-fill', 0.22, () => triangleUpHalfLeft()],
  ['square-split-vertical', 'Square split by a vertical line', 'square', 0.28, () => [square(34), rect(26, 26, 19, 48), rect(55, 26, 19, 48)]],
  ['square-split-horizontal', 'Square split by a horizontal line', 'square', 0.28, () => [square(34), rect(26, 26, 48, 19), rect(26, 55, 48, 19)]],
  ['hexagon-dot', 'Hexagon with a dot', 'polygon', 0.22, () => [P(regular(6, 39, 0)), P(regular(6, 31, 0)), circle(50, 50, 15.4)]],
  ['slash-double', 'Two forward slashes', 'bar', 0.15, () => [P(bar([14, 70], [70, 14], 9.5)), P(bar([30, 86], [86, 30], 9.5))]],
  ['diamond-small-hollow', 'Small hollow diamond', 'diamond', 0.1, () => [P(diamond(24)), P(diamond(8.7))]],
];

/** A symbol whose drawn path is made on first read and kept. */
function symbolOf([id, name, family, density, draw]: Def): ChartSymbol {
  let d = typeof draw === 'string' ? draw : null;
  return Object.freeze({
    id, name, family, density,
    get d() {
      if (d === null) {
        const drawn = (draw as () => Shape | string)();
        d = typeof drawn === 'string' ? drawn : toPath(drawn);
      }
      return d;
    },
  });
}

export const CHART_SYMBOLS: readonly ChartSymbol[] = Object.freeze(DEFS.map(symbolOf));

const BY_ID = new Map(CHART_SYMBOLS.map((s) => [s.id, s]));

export function symbolById(id: string): ChartSymbol | undefined { return BY_ID.get(id); }

export const LOOK_ALIKE_PAIRS: readonly (readonly [string, string, LookAlikeReason])[] = Object.freeze(([
  ['rotation-45', 'plus-bold x-bold; plus-thin x-thin; plus-small x-small; square-filled diamond-filled; square-hollow diamond-hollow; square-dot diamond-dot; square-small-filled diamond-small-filled; square-small-hollow diamond-small-hollow; circle-cross circle-x; square-window square-x; square-plus square-diamond; dots-four dots-four-diamond'],
  ['mirror', 'checker-two checker-two-alt; circle-half-left circle-half-right; circle-half-top circle-half-bottom; square-half-left square-half-right; square-half-diagonal square-half-diagonal-alt; diamond-half-left diamond-half-top'],
  ['weight', 'plus-bold plus-thin; plus-thin plus-small; x-bold x-thin; x-thin x-small; dot-small dot-medium; circle-hollow circle-ring-heavy; circle-hollow circle-small-hollow; square-hollow square-small-hollow; square-filled square-small-filled; triangle-up-filled triangle-small-filled; diamond-filled diamond-small-filled; diamond-hollow diamond-small-hollow; bars-double-horizontal bars-triple-horizontal; slash-forward slash-double'],
  ['detail', 'circle-hollow circle-dot; circle-hollow circle-target; circle-dot circle-target; circle-dot circle-square; circle-dot circle-triangle; circle-square circle-triangle; square-hollow square-dot; square-dot square-circle; square-dot square-diamond; square-dot square-nested; square-circle square-diamond; square-circle square-nested; square-window square-plus; square-window square-split-vertical; square-window square-split-horizontal; square-split-vertical square-split-horizontal; square-window square-quartered; square-window square-cross-cutout; square-window hash; diamond-hollow diamond-dot; diamond-filled diamond-pierced; triangle-up-filled triangle-up-pierced; hexagon-hollow hexagon-dot; circle-cross circle-quartered; dots-four dots-five; dots-four dots-six; dots-five dots-nine; dots-six dots-nine; dots-two-diagonal dots-three-diagonal; star-five star-six'],
  ['silhouette', 'circle-filled hexagon-filled; circle-filled octagon-filled; circle-filled pentagon-filled; hexagon-filled octagon-filled; pentagon-filled hexagon-filled; square-filled octagon-filled; circle-hollow hexagon-hollow; circle-hollow octagon-hollow; hexagon-hollow octagon-hollow; pentagon-hollow hexagon-hollow; circle-dot hexagon-dot; circle-half-left circle-three-quarter; square-quartered checker-two; square-half-diagonal corner-triangle-bl; square-half-diagonal-alt corner-triangle-br; dot-medium circle-small-hollow; dot-medium square-small-filled; star-four star-six'],
] as const).flatMap(([reason, list]) =>
  list.split('; ').map((p) => { const [a, b] = p.split(' '); return Object.freeze([a, b, reason] as const); })));

const PAIR_KEYS = new Set(LOOK_ALIKE_PAIRS.flatMap(([a, b]) => [`${a}|${b}`, `${b}|${a}`]));

/** True when a and b are the same symbol or a listed look-alike pair, in either order. */
export function looksAlike(a: string, b: string): boolean {
  return a === b || PAIR_KEYS.has(`${a}|${b}`);
}

/** The renderer's view of the set. */
export const chartSymbolProvider: SymbolProvider = {
  getPath(id: string) {
    const s = BY_ID.get(id);
    return s ? { d: s.d, viewBox: 100 } : null;
  },
};

/**
 * n symbols for n colours: walks the set in order, setting aside any symbol
 * that looks like one already picked, tops up from the set-aside ones when
 * the walk falls short, and answers densest first (stable for equal density).
 */
export function pickSymbols(n: number): ChartSymbol[] {
  const want = Math.max(0, Math.min(CHART_SYMBOLS.length, Math.floor(Number.isFinite(n) ? n : 0)));
  const picked: ChartSymbol[] = [];
  const aside: ChartSymbol[] = [];
  for (const s of CHART_SYMBOLS) {
    if (picked.length >= want) break;
    if (picked.some((p) => looksAlike(p.id, s.id))) aside.push(s); else picked.push(s);
  }
  for (const s of aside) { if (picked.length >= want) break; picked.push(s); }
  return picked
    .map((s, i) => ({ s, i }))
    .sort((a, b) => b.s.density - a.s.density || a.i - b.i)
    .map((x) => x.s);
}
