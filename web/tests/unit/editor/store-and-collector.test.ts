import { describe, expect, it } from 'vitest';
import { createUiStore, defaultUiState } from '../../../src/editor/ui-store';
import { StrokeCollector, mirrorImages } from '../../../src/editor/canvas/stroke-collector';
import { chart, rig } from './harness';

describe('editor UI store', () => {
  it('notifies only when a key differs by identity, and a listener leaving mid-round stops nobody', () => {
    const store = createUiStore(defaultUiState());
    const seen: string[] = [];
    const offA = store.subscribe(() => { seen.push('a'); offA(); });
    store.subscribe(() => seen.push('b'));
    store.set({ tool: 'draw', brushSize: 1 });
    expect(seen).toEqual([]);
    const before = store.get();
    store.set((s) => ({ brushSize: s.brushSize + 1 }));
    expect(seen).toEqual(['a', 'b']);
    expect(store.get()).not.toBe(before);
    store.set({ cursor: { col: 1, row: 1 } });
    expect(seen).toEqual(['a', 'b', 'b']);
  });

  it('starts from the chart: first non-background colour, symbols on blocks for cross stitch; two editors keep their own stores', () => {
    // Crochet: the background is the smallest key (1), so the first other colour is current.
    const crochet = rig({ pattern: chart({ keys: [1, 2, 3] }) });
    expect(crochet.ctl.store.get().currentKey).toBe(2);
    expect(crochet.ctl.store.get().displayMode).toBe('blocks');
    const stitch = rig({ pattern: chart({ craft: 'crossStitch', keys: [1, 2] }) });
    expect(stitch.ctl.store.get().currentKey).toBe(1);
    expect(stitch.ctl.store.get().displayMode).toBe('blocksSymbols');
    stitch.ctl.setTool('fill');
    expect(crochet.ctl.store.get().tool).toBe('draw');
  });
});

describe('stroke collector', () => {
  const squares = (c: StrokeCollector, cols: number) => Array.from(c.takePending()).sort((a, b) => a - b).map((i) => [i % cols, Math.floor(i / cols)]);

  it.each([
    // size, press col/row, fx/fy, expected squares
    { size: 1, at: [4, 4], f: [0.5, 0.5], want: [[4, 4]] },
    { size: 2, at: [4, 4], f: [0.8, 0.8], want: [[4, 4], [5, 4], [4, 5], [5, 5]] },
    { size: 2, at: [4, 4], f: [0.2, 0.2], want: [[3, 3], [4, 3], [3, 4], [4, 4]] },
    { size: 3, at: [0, 0], f: [0.5, 0.5], want: [[0, 0], [1, 0], [0, 1], [1, 1]] },
  ])('brush $size at $at with $f', ({ size, at, f, want }) => {
    const c = new StrokeCollector(10, 10, size);
    c.add(at[0]!, at[1]!, f[0], f[1]);
    expect(squares(c, 10)).toEqual(want.sort((a, b) => a[1]! - b[1]! || a[0]! - b[0]!));
  });

  it('mirrors into every quarter, and takes a centre square of an odd chart once', () => {
    expect(mirrorImages(0, 0, 10, 10, 'both')).toEqual([[0, 0], [9, 0], [0, 9], [9, 9]]);
    const c = new StrokeCollector(9, 9, 1, 'both');
    c.add(4, 4);
    expect(c.takePending()).toEqual(Uint32Array.from([40]));
    c.add(4, 3);
    expect(Array.from(c.takePending()).sort((a, b) => a - b)).toEqual([31, 49]);
  });

  it('joins samples with unbroken lines and hands out each square once', () => {
    const c = new StrokeCollector(20, 20);
    c.add(0, 0);
    c.add(6, 3);
    const first = Array.from(c.takePending());
    expect(first.length).toBe(7);
    c.add(0, 0);
    const back = Array.from(c.takePending());
    expect(back.every((i) => !first.includes(i))).toBe(true);
    for (let k = 1; k < first.length; k++) {
      const [a, b] = [first[k - 1]!, first[k]!];
      expect(Math.abs((a % 20) - (b % 20))).toBeLessThanOrEqual(1);
      expect(Math.abs(Math.floor(a / 20) - Math.floor(b / 20))).toBeLessThanOrEqual(1);
    }
  });

  it('grows its list past the first 256 squares', () => {
    const c = new StrokeCollector(600, 1, 1);
    c.add(0, 0);
    c.add(599, 0);
    expect(c.size).toBe(600);
    expect(c.all()[599]).toBe(599);
  });
});
