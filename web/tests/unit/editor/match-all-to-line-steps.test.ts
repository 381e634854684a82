// Matching every colour to a yarn line answers in one pass over the line; random
// palettes (repeated colours, exact shades, twins in the line, an empty line)
// must end exactly as asking each colour on its own did.
import { describe, expect, it, vi } from 'vitest';
import { createPattern, orderedPalette, type Rgb } from '../../../src/core';
import { buildYarnLibrary, type YarnLine, type YarnShade } from '../../../src/yarn';
import { matchAllToLine } from '../../../src/editor/yarn-ops';
import { rig } from './harness';

const plain = vi.hoisted(() => ({ on: false }));
vi.mock('../../../src/yarn', async (load) => {
  const real = await load<typeof import('../../../src/yarn')>();
  return {
    ...real,
    // One colour at a time, as matching used to ask.
    nearestShadesInLine: (colors: readonly Rgb[], line: YarnLine): (YarnShade | null)[] => {
      if (!plain.on) return real.nearestShadesInLine(colors, line);
      return colors.map((rgb) => real.nearestShades(rgb, line.id, line.weight, 1, lib!)[0]?.shade ?? null);
    },
  };
});
let lib: ReturnType<typeof buildYarnLibrary> | null = null;

function random(seed: number) {
  let s = seed;
  return (n: number) => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return Math.floor((s / 2147483648) * n);
  };
}

const hex = (c: Rgb) => `#${[c.r, c.g, c.b].map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase()}`;

/** A line of `n` shades, some twins of one another (the first in the line must win a tie). */
function lineOf(next: (n: number) => number, n: number) {
  const colors: Rgb[] = [];
  for (let i = 0; i < n; i++) colors.push(i > 0 && next(5) === 0 ? { ...colors[next(i)]! } : { r: next(256), g: next(256), b: next(256) });
  return buildYarnLibrary([{ id: 'line', brand: 'B', line: 'Line', weight: 4, shades: colors.map((c, i) => [`S${i}`, String(i + 1), hex(c), '']) }]);
}

function run(seed: number, useOld: boolean) {
  const next = random(seed);
  lib = lineOf(next, 1 + next(40));
  const shades = lib.findLine('line')!.matchable;
  const count = 1 + next(60);
  const palette: { key: number; name: string; abbrev: string; rgb: Rgb; symbolId: string; order: number }[] = [];
  for (let i = 0; i < count; i++) {
    const pick = next(4);
    const rgb = pick === 0 && palette.length ? { ...palette[next(palette.length)]!.rgb }
      : pick === 1 ? { ...shades[next(shades.length)]!.rgb! }
        : { r: next(256), g: next(256), b: next(256) };
    palette.push({ key: i + 1, name: `c${i + 1}`, abbrev: '', rgb, symbolId: '', order: next(count) });
  }
  const pattern = createPattern({ craft: 'graphghan', cols: 12, rows: 12, id: 'c', now: new Date(0), palette });
  for (let i = 0; i < pattern.cells.length; i++) pattern.cells[i] = next(count + 1);
  const r = rig({ pattern, props: { yarnLibrary: lib } });
  plain.on = useOld;
  try {
    const changed = matchAllToLine(r.ctl, 'line');
    return {
      changed,
      cells: Array.from(r.doc.pattern.cells),
      palette: orderedPalette(r.doc.pattern).map((e) => ({ key: e.key, rgb: e.rgb, yarn: e.yarn ?? null, name: e.name })),
      labels: r.labels(),
    };
  } finally {
    plain.on = false;
  }
}

describe('matching every colour to one yarn line', () => {
  it('ends exactly as matching the colours one at a time did, over random palettes and lines', () => {
    for (let seed = 1; seed <= 150; seed++) expect(run(seed, false), `seed ${seed}`).toEqual(run(seed, true));
  });

  it('leaves the chart alone for a line with no shade to match', () => {
    lib = buildYarnLibrary([{ id: 'line', brand: 'B', line: 'Line', weight: 4, shades: [['Unknown', '1', '', '']] }]);
    const pattern = createPattern({ craft: 'graphghan', cols: 2, rows: 2, id: 'c', now: new Date(0), palette: [{ key: 1, name: 'a', abbrev: '', rgb: { r: 1, g: 2, b: 3 }, symbolId: '', order: 0 }] });
    const r = rig({ pattern, props: { yarnLibrary: lib } });
    expect(matchAllToLine(r.ctl, 'line')).toBe(false);
    expect(r.labels()).toEqual([]);
  });
});
