import { describe, expect, it } from 'vitest';
import type { PaletteEntry } from '../../../src/core';
import { plan, schedule, type JournalStep, type PlanChart, type TimelapseJournal } from '../../../src/timelapse';

const entry = (key: number, r: number): PaletteEntry => ({ key, name: `c${key}`, abbrev: '', rgb: { r, g: 0, b: 0 }, symbolId: '', order: key });
const palette = [entry(1, 10), entry(2, 20), entry(3, 30)];
const chart = (cols: number, rows: number): PlanChart => ({ grid: { cols, rows, cellAspect: 1 }, cells: new Uint16Array(cols * rows), palette });
const journal = (cols: number, rows: number, steps: JournalStep[]): TimelapseJournal => ({ version: 2, start: { cols, rows, cellAspect: 1, palette }, steps });
const cells = (t: number, changes: [number, number][]): JournalStep => ({ kind: 'cells', t, changes });
const sum = (ws: number[]) => ws.reduce((a, b) => a + b, 0);

describe('time-lapse planner', () => {
  it('reveals a brought-in picture with its ground colour first, then regions in slices', () => {
    const picture = new Uint16Array(100).fill(1);
    for (let i = 0; i < 30; i++) picture[i * 3] = 2;
    const p = plan(chart(10, 10), journal(10, 10, [{ kind: 'reveal', t: 5, cols: 10, rows: 10, cellAspect: 1, palette, cells: picture }]));
    expect(p.leadGround).toBe(true);
    expect(p.lead[0]!.kind).toBe('ground');
    const ground = p.lead[0]!.steps.at(-1) as { cells: Uint16Array };
    expect(Array.from(ground.cells).filter((v) => v === 2)).toEqual([]);
    // 30 remaining squares: k = max(1, min(40, 30, max(4, 1))) = 4 build slices.
    expect(p.lead.slice(1).map((u) => u.kind)).toEqual(['build', 'build', 'build', 'build']);
    expect(sum(p.lead.slice(1).map((u) => (u.steps[0] as { changes: unknown[] }).changes.length))).toBe(30);
    expect(p.units).toEqual([]);
  });

  it('starts from the empty grid when no colour covers 40 %', () => {
    const picture = Uint16Array.from({ length: 100 }, (_, i) => 1 + (i % 3));
    const p = plan(chart(10, 10), journal(10, 10, [{ kind: 'reveal', t: 5, cols: 10, rows: 10, cellAspect: 1, palette, cells: picture }]));
    expect([p.leadGround, p.lead[0]!.kind]).toEqual([false, 'whole']);
  });

  it('makes ten quick strokes one draw batch of total weight 2, and a dragged stamp a move batch', () => {
    const strokes = Array.from({ length: 10 }, (_, s) => cells(1000 + s * 100, [[s * 3, 1], [s * 3 + 1, 1]]));
    const draw = plan(chart(10, 10), journal(10, 10, strokes)).units;
    expect(draw.every((u) => u.kind === 'draw')).toBe(true);
    expect(draw.length).toBeLessThanOrEqual(12);
    expect(sum(draw.map((u) => u.weight))).toBeCloseTo(2);

    const drags = Array.from({ length: 30 }, (_, s) => cells(1000 + s * 50, [[s % 4, 1 + (s % 2)], [(s % 4) + 1, 1 + (s % 2)]]));
    const move = plan(chart(10, 10), journal(10, 10, drags)).units;
    expect(move.every((u) => u.kind === 'move')).toBe(true);
    expect(move).toHaveLength(10);
    // 1.45 s long: weight min(5, max(2, 2.45)).
    expect(sum(move.map((u) => u.weight))).toBeCloseTo(2.45);
  });

  it('builds a lone scattered edit up in slices of about 25 squares and shows a solid fill at once', () => {
    const scattered = Array.from({ length: 1000 }, (_, i): [number, number] => [i * 2 + (Math.floor(i / 50) % 2), 1]);
    const built = plan(chart(100, 100), journal(100, 100, [cells(5, scattered)])).units;
    expect(built).toHaveLength(40);
    expect(built.every((u) => u.kind === 'build' && u.weight === 0.5)).toBe(true);
    const solid = Array.from({ length: 1000 }, (_, i): [number, number] => [i, 1]);
    expect(plan(chart(100, 100), journal(100, 100, [cells(5, solid)])).units).toMatchObject([{ kind: 'edit', weight: 1 }]);
  });

  it('adds a palette step for keys a cells step uses but its palette lacks, taken from the nearest key', () => {
    const j: TimelapseJournal = { version: 2, start: { cols: 2, rows: 1, cellAspect: 1, palette: [entry(1, 10)] }, steps: [cells(5, [[0, 9]])] };
    const [unit] = plan(chart(2, 1), j).units;
    expect(unit!.steps[0]).toMatchObject({ kind: 'palette', palette: [{ key: 1 }, { key: 9, rgb: { r: 10 } }] });
  });

  it('a change to a colour that looks the same carries no weight', () => {
    const twin = [entry(1, 10), { ...entry(2, 10), name: 'twin' }];
    const j: TimelapseJournal = { version: 2, start: { cols: 2, rows: 1, cellAspect: 1, palette: twin }, steps: [cells(5, [[0, 1]]), cells(9000, [[0, 2]])] };
    expect(plan(chart(2, 1), j).units.map((u) => u.weight)).toEqual([1, 0]);
  });
});

describe('time-lapse schedule', () => {
  const ones = new Array<number>(1000).fill(1);
  it('speeds up or stays even, and the last frame shows every unit', () => {
    const up = schedule(ones, 100, 'speedsUp');
    const even = schedule(ones, 100, 'steady');
    expect(up).toHaveLength(100);
    expect([up.at(-1), even.at(-1)]).toEqual([1000, 1000]);
    expect(even[49]).toBe(500);
    expect(up[9]! - up[0]!).toBeLessThan(even[9]! - even[0]!);
    expect(up[99]! - up[89]!).toBeGreaterThan(even[99]! - even[89]!);
    for (let k = 1; k < 100; k++) expect(up[k]!).toBeGreaterThanOrEqual(up[k - 1]!);
  });
  it('counts negative weights as 0 and has at least one frame', () => {
    expect(schedule([-1, 1, 1], 0, 'steady')).toEqual([3]);
    expect(schedule([1, 1], 4, 'steady')).toEqual([1, 1, 2, 2]);
  });
});

describe('planning a journal', () => {
  it('leaves its steps as they were, so planning it again gives the same plan', () => {
    const picture = Uint16Array.from({ length: 100 }, (_, i) => 1 + (i % 3));
    const j = journal(10, 10, [{ kind: 'reveal', t: 5, cols: 10, rows: 10, cellAspect: 1, palette, cells: picture.slice() }, cells(9000, [[0, 3], [1, 3]])]);
    const first = plan(chart(10, 10), j);
    expect(Array.from((j.steps[0] as { cells: Uint16Array }).cells)).toEqual(Array.from(picture));
    expect(plan(chart(10, 10), j)).toEqual(first);
  });
});
