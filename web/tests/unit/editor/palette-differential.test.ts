// Random runs of palette steps (clear unused, move, merge, replace, add,
// delete) on a one-layer chart, against a plain model of the palette order and
// the squares; every step is undone and redone and must give back the chart exactly.
import { describe, expect, it } from 'vitest';
import { addLayer, layerStackOf, orderedPalette, setCells, setLayersVisible, type Pattern } from '../../../src/core';
import { addColor, clearUnused, deleteColor, mergeInto, moveColorTo, replaceWith } from '../../../src/editor/palette-ops';
import { backgroundKeyOf } from '../../../src/editor/paint-colors';
import { chart, rig } from './harness';

interface Model { order: number[]; cells: number[]; upper: number[] | null }

function random(seed: number) {
  let s = seed >>> 0;
  return (n: number) => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return Math.floor((s / 2 ** 32) * n);
  };
}

const layerCells = (p: Pattern) => (layerStackOf(p)?.layers ?? []).map((l) => (l.kind === 'stitch' ? Array.from(l.cells) : l.kind));
const snapshot = (p: Pattern) => JSON.stringify({ palette: orderedPalette(p), cells: Array.from(p.cells), layers: layerCells(p) });

describe('palette steps against a plain model', () => {
  // With `upper`, a hidden layer above holds colours of its own: they count as used, and every step reaches them.
  it.each([1, 2, 3, 4, 5, 6, 7, 8].flatMap((seed) => [['crossStitch', seed, false], ['graphghan', seed, false], ['graphghan', seed, true]] as const))('%s, seed %i, hidden upper layer %s: 60 steps, each undone and redone exactly', (craft, seed, layered) => {
    const rand = random(seed);
    const r = rig({ pattern: chart({ craft, cols: 6, rows: 5, keys: [1, 2, 3, 4, 5, 6] }) });
    const doc = r.doc;
    const cells = Array.from({ length: 30 }, () => 1 + rand(4));
    for (let i = 0; i < cells.length; i++) doc.execute(setCells([i], cells[i]!));
    let upper: number[] | null = null;
    if (layered) {
      const bottom = layerStackOf(doc.pattern)?.layers[0]?.id ?? null;
      doc.execute(addLayer({ name: 'Upper' }));
      const top = doc.activeLayerId!;
      upper = Array.from({ length: 30 }, () => (rand(3) === 0 ? 3 + rand(4) : 0));
      for (let i = 0; i < upper.length; i++) if (upper[i]) doc.execute(setCells([i], upper[i]!));
      doc.execute(setLayersVisible({ [top]: false }));
      doc.setActiveLayer(bottom ?? layerStackOf(doc.pattern)!.layers[0]!.id);
    }
    const m: Model = { order: orderedPalette(doc.pattern).map((e) => e.key), cells, upper };
    const mapUpper = (f: (c: number) => number) => { if (m.upper) m.upper = m.upper.map(f); };
    const background = () => backgroundKeyOf(doc.pattern);
    const pick = () => m.order[rand(m.order.length)]!;

    const ran = new Set<number>();
    for (let step = 0; step < 60; step++) {
      const before = snapshot(doc.pattern);
      const beforeEntries = new Map(doc.pattern.palette.map((e) => [e.key, JSON.stringify({ ...e, order: 0 })]));
      const op = rand(7);
      let what = '';
      if (op === 0) {
        what = 'clear unused';
        const used = new Set([...m.cells, ...(m.upper ?? [])]);
        const leaving = m.order.filter((k) => !used.has(k) && k !== background());
        expect(clearUnused(r.ctl)).toBe(leaving.length);
        m.order = m.order.filter((k) => !leaving.includes(k));
      } else if (op === 1 && m.order.length > 0) {
        const key = pick();
        const to = rand(m.order.length);
        what = `move ${key} to ${to}`;
        moveColorTo(r.ctl, key, to);
        m.order.splice(m.order.indexOf(key), 1);
        m.order.splice(to, 0, key);
      } else if (op === 2 && m.order.length > 1) {
        const key = pick(), other = pick();
        what = `merge ${key} into ${other}`;
        mergeInto(r.ctl, key, other);
        if (key !== other) {
          m.cells = m.cells.map((c) => (c === key ? other : c));
          mapUpper((c) => (c === key ? other : c));
          m.order = m.order.filter((k) => k !== key);
        }
      } else if (op === 3 && m.order.length > 1) {
        const key = pick(), other = pick();
        what = `replace ${key} with ${other}`;
        replaceWith(r.ctl, key, other);
        if (key !== other) {
          m.cells = m.cells.map((c) => (c === key ? other : c));
          mapUpper((c) => (c === key ? other : c));
        }
      } else if (op === 4) {
        what = 'add';
        const current = r.ctl.store.get().currentKey;
        const key = addColor(r.ctl, { r: rand(256), g: rand(256), b: rand(256) });
        expect(key).not.toBeNull();
        const at = m.order.indexOf(current);
        if (at >= 0) m.order.splice(at + 1, 0, key!);
        else m.order.push(key!);
      } else if (op === 5 && m.order.length > 0) {
        const key = pick();
        what = `delete ${key}`;
        const to = key === background() ? 0 : background();
        deleteColor(r.ctl, key);
        m.cells = m.cells.map((c) => (c === key ? to : c));
        mapUpper((c) => (c === key ? 0 : c));
        m.order = m.order.filter((k) => k !== key);
      } else if (op === 6 && m.order.length > 0) {
        const key = pick();
        what = `paint with ${key}`;
        const at = rand(30);
        r.ctl.selectColor(key);
        doc.execute(setCells([at], key));
        m.cells[at] = key;
      } else continue;
      ran.add(op);

      const after = snapshot(doc.pattern);
      expect(orderedPalette(doc.pattern).map((e) => e.key), `${what} (step ${step})`).toEqual(m.order);
      expect(Array.from(doc.pattern.cells), what).toEqual(m.cells);
      if (m.upper) expect(layerCells(doc.pattern), what).toEqual([m.cells, m.upper]);
      // Orders stay distinct, and an entry a step did not add keeps every field but its order.
      expect(new Set(doc.pattern.palette.map((e) => e.order)).size).toBe(doc.pattern.palette.length);
      for (const e of doc.pattern.palette) {
        const was = beforeEntries.get(e.key);
        if (was !== undefined) expect(JSON.stringify({ ...e, order: 0 }), `${what}: entry ${e.key}`).toBe(was);
      }
      if (after !== before) {
        expect(doc.undo()).toBe(true);
        expect(snapshot(doc.pattern), `undo ${what}`).toBe(before);
        expect(doc.redo()).toBe(true);
        expect(snapshot(doc.pattern), `redo ${what}`).toBe(after);
      }
      r.frame();
      // The store's keys never point at a colour that left the palette.
      const current = r.ctl.store.get().currentKey;
      if (current !== 0) expect(m.order, `current colour after ${what}`).toContain(current);
    }
    expect(ran.size).toBeGreaterThanOrEqual(5);
  });
});
