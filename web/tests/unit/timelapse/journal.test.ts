import { describe, expect, it } from 'vitest';
import { bytesIdentity, createPattern, grownFrom, holdBytes } from '../../../src/core';
import { decodeJournal, encodeJournal, journalSize, keepWholeStepPacked, normalizeJournal, noteWholeStepRuns, prepareWholeStepText, runCount, type TimelapseJournal, type WholeStep } from '../../../src/timelapse';

const bytes = (v: unknown) => new TextEncoder().encode(typeof v === 'string' ? v : JSON.stringify(v));
const text = (j: TimelapseJournal) => new TextDecoder().decode(encodeJournal(j));
const start = { cols: 2, rows: 2, cellAspect: 1, palette: [] };
const whole = (extra: Record<string, unknown>) => ({ kind: 'snapshot', t: 5, cols: 2, rows: 2, cellAspect: 1, palette: [], ...extra });

describe('journal stored form', () => {
  it('writes keys in their order and run-length encodes whole steps with few runs', () => {
    const j: TimelapseJournal = {
      version: 2,
      start,
      steps: [
        { kind: 'snapshot', t: 1, cols: 10, rows: 1, cellAspect: 1, palette: [], cells: new Uint16Array([1, 1, 1, 1, 1, 1, 1, 2, 2, 2]) },
        { kind: 'reveal', t: 2, cols: 2, rows: 2, cellAspect: 1, palette: [], cells: new Uint16Array([1, 2, 1, 2]) },
        { kind: 'cells', t: 3, changes: [[0, 1]] },
      ],
    };
    expect(text(j)).toBe(
      '{"version":2,"start":{"cols":2,"rows":2,"cellAspect":1,"palette":[]},"steps":[' +
        '{"kind":"snapshot","t":1,"cols":10,"rows":1,"cellAspect":1,"palette":[],"rle":[1,7,2,3]},' +
        '{"kind":"reveal","t":2,"cols":2,"rows":2,"cellAspect":1,"cells":[1,2,1,2],"palette":[]},' +
        '{"kind":"cells","t":3,"changes":[[0,1]]}]}',
    );
    const back = decodeJournal(encodeJournal(j)) as TimelapseJournal;
    expect(Array.from((back.steps[0] as { cells: Uint16Array }).cells)).toEqual([1, 1, 1, 1, 1, 1, 1, 2, 2, 2]);
    // 32 + (32 + min(30, 20)) + (32 + min(12, 40)) + (16 + 14)
    expect(journalSize(j)).toBe(32 + 52 + 44 + 30);
  });

  it('writes whole steps as JSON.stringify would, over a table of charts', () => {
    // The stored form written plainly, as the reference.
    const stored = (s: TimelapseJournal['steps'][number]) => {
      if (s.kind === 'cells' || s.kind === 'palette') return s;
      const { kind, t, cols, rows, cellAspect, palette, cells } = s;
      const runs: number[] = [];
      for (let i = 0; i < cells.length; ) {
        let j = i + 1;
        while (j < cells.length && cells[j] === cells[i]) j++;
        runs.push(cells[i]!, j - i);
        i = j;
      }
      if (runs.length * 5 < cells.length * 3) return { kind, t, cols, rows, cellAspect, palette, rle: runs };
      return { kind, t, cols, rows, cellAspect, cells: Array.from(cells), palette };
    };
    let seed = 3;
    const random = (n: number) => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 8) % n;
    const charts: [string, Uint16Array][] = [
      ['empty', new Uint16Array(0)],
      ['one square of the largest key', new Uint16Array([65535])],
      ['one run of a million', new Uint16Array(1_000_000).fill(9)],
      ['every square different', Uint16Array.from({ length: 500 }, (_, i) => (i * 7919) % 65536)],
      ['long runs of random keys', Uint16Array.from({ length: 20_000 }, (_, i) => (i >> 6) * 1237 % 65536)],
      ['noise', Uint16Array.from({ length: 3000 }, () => (random(3) === 0 ? random(65536) : 10))],
      // Runs against squares either side of three in ten, and runs that pass it only near the end.
      ['three runs in ten squares', new Uint16Array([1, 1, 1, 1, 2, 2, 2, 3, 3, 3])],
      ['three runs in eleven squares', new Uint16Array([1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3])],
      ['long run, then alternating', Uint16Array.from({ length: 1500 }, (_, i) => (i < 1000 ? 65535 : i % 2))],
      ['long run, then alternating a little less', Uint16Array.from({ length: 1400 }, (_, i) => (i < 1000 ? 7 : i % 2))],
    ];
    const palette = [{ key: 3, name: 'Rosé "ñ" \u2028 ✓', abbrev: '', rgb: { r: 1, g: 2, b: 3 }, symbolId: '', order: 0 }];
    for (const [name, cells] of charts) {
      const j: TimelapseJournal = {
        version: 2,
        start,
        steps: [
          { kind: 'reveal', t: 1.5, cols: cells.length, rows: 1, cellAspect: 0.75, palette, cells },
          { kind: 'cells', t: 2, changes: [[0, 1]] },
          { kind: 'snapshot', t: 3, cols: 1, rows: cells.length, cellAspect: 1, palette: [], cells },
        ],
      };
      expect(text(j), name).toBe(JSON.stringify({ version: 2, start, steps: j.steps.map(stored) }));
      // Whole steps whose runs were noted when made (as the recorder does) give the same text and size.
      const noted: TimelapseJournal = { ...j, steps: j.steps.map((s) => ({ ...s })) };
      for (const s of noted.steps) if (s.kind === 'reveal' || s.kind === 'snapshot') noteWholeStepRuns(s, runCount(s.cells));
      expect(text(noted), name).toBe(JSON.stringify({ version: 2, start, steps: j.steps.map(stored) }));
      expect(journalSize(noted), name).toBe(journalSize(j));
      // Text written ahead a band at a time, with and without the runs known, gives the same bytes.
      for (const [band, note] of [[1, false], [7, true], [64, false], [1000, true]] as const) {
        const ahead: TimelapseJournal = { ...j, steps: j.steps.map((s) => ({ ...s })) };
        for (const s of ahead.steps) {
          if (s.kind !== 'reveal' && s.kind !== 'snapshot') continue;
          if (note) noteWholeStepRuns(s, runCount(s.cells));
          for (const work = prepareWholeStepText(s as WholeStep, band); !work.next().done; );
        }
        expect(text(ahead), `${name}, bands of ${band}`).toBe(JSON.stringify({ version: 2, start, steps: j.steps.map(stored) }));
      }
    }
  });

  it('gives the same text when encoded again after steps were added, grown, merged or the start changed', () => {
    const plain = (j: TimelapseJournal) => text({ version: 2, start: j.start, steps: j.steps.map((s) => ({ ...s })) });
    const j: TimelapseJournal = { version: 2, start, steps: [] };
    const check = () => expect(text(j)).toBe(plain(j));
    check();
    j.steps.push({ kind: 'snapshot', t: 1, cols: 10, rows: 1, cellAspect: 1, palette: [], cells: new Uint16Array([1, 1, 1, 1, 1, 1, 1, 2, 2, 2]) });
    check();
    const growing = { kind: 'cells' as const, t: 2, changes: [[0, 1]] as [number, number][] };
    j.steps.push(growing);
    check();
    // The step being recorded grows in place; then two more come at once.
    growing.changes.push([1, 2]);
    check();
    j.steps.push({ kind: 'cells', t: 3, changes: [[2, 3]] }, { kind: 'palette', t: 4, palette: [] });
    check();
    // Two steps merged into one new step, and a shorter journal.
    j.steps.splice(1, 2, { kind: 'cells', t: 2, changes: [[0, 1], [1, 2], [2, 3]] });
    check();
    j.start = { ...start, cols: 3 };
    check();
    j.steps.length = 0;
    check();
  });

  it('encodes in place into one growing buffer, leaving held bytes as they were', () => {
    const plain = (j: TimelapseJournal) => text({ version: 2, start: j.start, steps: j.steps.map((s) => ({ ...s })) });
    const decode = (b: Uint8Array) => new TextDecoder().decode(b);
    const j: TimelapseJournal = { version: 2, start, steps: [] };
    const wholeStep = (t: number): WholeStep => ({ kind: 'snapshot', t, cols: 40, rows: 1, cellAspect: 1, palette: [], cells: Uint16Array.from({ length: 40 }, (_, i) => (i * t) % 7) });
    const growing = { kind: 'cells' as const, t: 2, changes: [[0, 1]] as [number, number][] };
    let before = encodeJournal(j, { inPlace: true });
    const held: { bytes: Uint8Array; text: string; release: () => void }[] = [];
    // Name, edit, whether the last bytes are held meanwhile, whether the new bytes are in the same buffer.
    const edits: [string, () => void, boolean, boolean][] = [
      ['a whole step (nothing kept)', () => j.steps.push(wholeStep(1)), false, false],
      ['a step being recorded', () => j.steps.push(growing), true, false],
      ['that step grown (its text written again over the last bytes)', () => growing.changes.push([1, 2]), false, true],
      ['a whole step while the last bytes are held', () => j.steps.push(wholeStep(3)), true, false],
      ['another, after the hold ended', () => j.steps.push(wholeStep(4)), false, true],
      ['steps merged', () => j.steps.splice(1, 2, { kind: 'cells', t: 2, changes: [[0, 1], [1, 2]] }), false, true],
      ['many whole steps (past the buffer’s room: it grows in place)', () => j.steps.push(...Array.from({ length: 30 }, (_, k) => wholeStep(5 + k))), false, true],
    ];
    for (const [name, edit, hold, reused] of edits) {
      if (hold) held.push({ bytes: before, text: decode(before), release: holdBytes(before) });
      edit();
      const after = encodeJournal(j, { inPlace: true });
      expect(decode(after), name).toBe(plain(j));
      // Held bytes are left alone: the new bytes went to a buffer of their own.
      for (const h of held) expect(decode(h.bytes), name).toBe(h.text);
      expect(after.buffer === before.buffer, name).toBe(reused);
      held.splice(0).forEach((h) => h.release());
      before = after;
    }
    // The plain form never shares a buffer with the in-place one.
    expect(encodeJournal(j).buffer).not.toBe(before.buffer);
  });

  it('reads the squares of a whole step once, however many steps come after it', () => {
    let reads = 0;
    const squares = Uint16Array.from({ length: 4000 }, (_, i) => i % 7);
    const whole = { kind: 'snapshot', t: 1, cols: 40, rows: 100, cellAspect: 1, palette: [] } as unknown as TimelapseJournal['steps'][number];
    Object.defineProperty(whole, 'cells', { enumerable: true, get: () => (reads++, squares) });
    const j: TimelapseJournal = { version: 2, start, steps: [whole] };
    const first = text(j);
    const growing = { kind: 'cells' as const, t: 2, changes: [[0, 1]] as [number, number][] };
    j.steps.push(growing);
    text(j);
    growing.changes.push([1, 2]);
    j.steps.push({ kind: 'palette', t: 3, palette: [] });
    const before = encodeJournal(j);
    j.steps.push({ kind: 'cells', t: 4, changes: [[5, 1]] });
    const later = encodeJournal(j);
    expect(reads).toBe(1);
    expect(new TextDecoder().decode(later).startsWith(first.slice(0, -2))).toBe(true);
    // The bytes tell what they share with those before, so a serialiser holding those is sent only the rest.
    const shared = grownFrom(later)[0]!;
    expect(shared.identity).toBe(bytesIdentity(before));
    expect(later.subarray(0, shared.keep)).toEqual(before.subarray(0, shared.keep));
    // All but the last step (a palette step of 37 bytes and its comma) and the closing brackets.
    expect(shared.keep).toBe(before.byteLength - 40);
  });

  it('keeps a whole step’s squares packed, a band between pauses, with the same squares, size and text; squares that do not pack stay', () => {
    const cols = 300, rows = 500;
    const blocks = Uint16Array.from({ length: cols * rows }, (_, i) => 1 + ((i >> 9) % 5));
    const noise = Uint16Array.from({ length: cols * rows }, (_, i) => 1 + ((i * 2654435761) >>> 29));
    // Runs noted as a recorder does, or not (a step read from a file: counted while packing).
    for (const [squares, packs, noted] of [[blocks, true, true], [blocks, true, false], [noise, false, false]] as const) {
      const step: WholeStep = { kind: 'snapshot', t: 1, cols, rows, cellAspect: 1, palette: [], cells: squares.slice() };
      if (noted) noteWholeStepRuns(step, runCount(squares));
      const j: TimelapseJournal = { version: 2, start: { ...start, cols, rows }, steps: [step] };
      const size = journalSize(j);
      const before = text({ ...j, steps: [{ ...step }] });
      let pauses = 0;
      for (const _ of keepWholeStepPacked(step)) pauses++;
      expect(typeof Object.getOwnPropertyDescriptor(step, 'cells')!.get).toBe(packs ? 'function' : 'undefined');
      if (packs) expect(pauses).toBe(3);
      expect(step.cells).toEqual(squares);
      // Reads in one task share one array.
      expect(step.cells).toBe(step.cells);
      expect(journalSize(j)).toBe(size);
      expect(text(j)).toBe(before);
      expect(text({ ...j, steps: [{ ...step }] })).toBe(before);
    }
  });

  it.each([
    ['no bytes', null, 'empty'],
    ['not JSON', bytes('{'), 'empty'],
    ['not UTF-8', new Uint8Array([0xff, 0xfe]), 'empty'],
    ['no steps list', bytes({ version: 2, start: null }), 'empty'],
    ['an unknown version', bytes({ version: 3, steps: [] }), 'empty'],
    ['version 1', bytes({ version: 1, steps: [{ t: 4 }] }), 1],
    ['a good journal', bytes({ version: 2, start, steps: [whole({ rle: [0, 4] }), { kind: 'cells', t: 'x', changes: [[3, 9]] }] }), 2],
    ['run counts past the grid', bytes({ version: 2, start, steps: [whole({ rle: [1, 3, 1, 2] })] }), 1],
    ['runs short of the grid', bytes({ version: 2, start, steps: [whole({ rle: [1, 3] })] }), 1],
    ['a cells list of the wrong length', bytes({ version: 2, start, steps: [whole({ cells: [1, 1, 1] })] }), 1],
    ['a square outside the grid', bytes({ version: 2, start, steps: [{ kind: 'cells', t: 1, changes: [[4, 1]] }] }), 1],
    ['a key above 65,535', bytes({ version: 2, start, steps: [{ kind: 'cells', t: 1, changes: [[0, 65536]] }] }), 1],
    ['a palette key above 65,535', bytes({ version: 2, start, steps: [{ kind: 'palette', t: 1, palette: [{ key: 70000 }] }] }), 1],
    ['a colour without its colour value', bytes({ version: 2, start, steps: [{ kind: 'palette', t: 1, palette: [{ key: 1, name: 'A', abbrev: '', symbolId: '', order: 0 }] }] }), 1],
    ['a grid past the chart limit', bytes({ version: 2, start, steps: [whole({ cols: 100000, rows: 100000, rle: [1, 1e10] })] }), 1],
    ['a start past the chart limit', bytes({ version: 2, start: { ...start, cols: 2001 }, steps: [] }), 1],
    ['an unknown kind', bytes({ version: 2, start, steps: [{ kind: '__proto__', t: 1 }] }), 1],
  ])('reads %s', (_name, input, expected) => {
    const j = decodeJournal(input);
    if (expected === 'empty') expect(j).toEqual({ version: 2, start: null, steps: [] });
    else expect(j.version).toBe(expected);
  });

  it('refuses a 100000 × 100000 step without allocating it, and hostile shapes in bounded time', () => {
    const huge = bytes({ version: 2, start, steps: [whole({ cols: 100000, rows: 100000, cells: [] })] });
    expect(decodeJournal(huge).version).toBe(1);
    const deep = bytes('{"version":2,"start":null,"steps":[' + '['.repeat(100_000) + ']'.repeat(100_000) + ']}');
    expect(decodeJournal(deep).version).toBe(1);
    const proto = bytes('{"version":2,"start":null,"steps":[],"__proto__":{"polluted":1},"constructor":{}}');
    expect(decodeJournal(proto)).toEqual({ version: 2, start: null, steps: [] });
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it('normalises version 1 to one reveal of the chart now, or to nothing for an empty chart', () => {
    const p = createPattern({ craft: 'graphghan', cols: 2, rows: 1, palette: [] });
    expect(normalizeJournal({ version: 1, steps: [{ t: 9 }] }, p)).toEqual({ version: 2, start: null, steps: [] });
    p.cells[1] = 3;
    const j = normalizeJournal({ version: 1, steps: ['x'] }, p);
    expect(j.start).toMatchObject({ cols: 2, rows: 1 });
    expect(j.steps).toHaveLength(1);
    expect(j.steps[0]).toMatchObject({ kind: 'reveal', t: 0 });
  });
});
