import { describe, expect, it } from 'vitest';
import { setCells } from '../../../src/core';
import { prepareThing, releaseThing } from '../../../src/editor/tools/thing-select';
import { fakeModel, settle } from '../smart-select/fake-model';
import { at, chart, rig } from './harness';

/** A chart drawn from text rows: digits are keys, "." is empty. */
function drawn(rows: string[]) {
  const pattern = chart({ cols: rows[0]!.length, rows: rows.length, keys: [1, 2, 3] });
  rows.forEach((line, r) => [...line].forEach((ch, c) => { pattern.cells[r * line.length + c] = ch === '.' ? 0 : Number(ch); }));
  return pattern;
}

const shapes = ['......', '.11...', '.11.2.', '....2.', '......'];

function thingRig(rows = shapes, uiMode: 'simple' | 'advanced' = 'advanced') {
  const model = fakeModel();
  const r = rig({ pattern: drawn(rows), props: { smartSelect: model, uiMode } });
  r.ctl.setTool('select');
  r.ctl.store.set({ selectShape: 'thing' });
  const picked = () => {
    const s = r.doc.selection;
    if (!s) return null;
    const { cols, rows: n } = r.doc.pattern.grid;
    return Array.from({ length: n }, (_, row) => Array.from({ length: cols }, (_, col) => {
      const c = col - s.col, rr = row - s.row;
      return c >= 0 && rr >= 0 && c < s.cols && rr < s.rows && s.mask[rr * s.cols + c] ? '#' : '.';
    }).join(''));
  };
  const click = async (col: number, row: number, o: { shift?: boolean; alt?: boolean } = {}) => {
    r.stroke([at(col, row)], o);
    await settle();
    await settle();
  };
  return { ...r, model, picked, click };
}

describe('"A thing" on the select tool', () => {
  it('a click selects the thing, Grow widens it, a second click adds, Remove takes away, and each click is one undo step', async () => {
    const r = thingRig();
    await prepareThing(r.ctl);
    expect(r.ctl.store.get().thingStatus).toBe('ready');
    await r.click(1, 1);
    expect(r.picked()).toEqual(['......', '.##...', '.##...', '......', '......']);
    await r.click(4, 3);
    expect(r.picked()).toEqual(['......', '.##...', '.##.#.', '....#.', '......']);
    expect(r.model.masks.at(-1)!.points).toHaveLength(2);
    await r.click(1, 1, { alt: true });
    expect(r.picked()).toEqual(['......', '......', '....#.', '....#.', '......']);
    r.ctl.undo();
    expect(r.picked()).toEqual(['......', '.##...', '.##.#.', '....#.', '......']);
    r.ctl.undo();
    expect(r.picked()).toEqual(['......', '.##...', '.##...', '......', '......']);
    r.ctl.undo();
    expect(r.doc.selection).toBeNull();
    r.ctl.redo();
    expect(r.picked()).toEqual(['......', '.##...', '.##...', '......', '......']);
    r.doc.setSelection(null);
    r.ctl.store.set({ thingGrow: 2 });
    await r.click(4, 2);
    expect(r.picked()).toEqual(['..####', '..####', '..####', '..####', '..####']);
  });

  it('in simple mode "A thing" picks too', async () => {
    const r = thingRig(shapes, 'simple');
    await r.click(4, 2);
    expect(r.picked()).toEqual(['......', '......', '....#.', '....#.', '......']);
  });

  it('a picture the model lost is prepared once more; losing it twice says the feature is unavailable and selects nothing', async () => {
    const r = thingRig();
    await prepareThing(r.ctl);
    r.model.maskFailures.push('invalid');
    await r.click(1, 1);
    expect(r.model.prepared).toHaveLength(2);
    expect(r.picked()).toEqual(['......', '.##...', '.##...', '......', '......']);
    r.doc.setSelection(null);
    r.model.maskFailures.push('invalid', 'invalid');
    await r.click(1, 1);
    expect(r.ctl.store.get().thingStatus).toBe('unavailable');
    expect(r.doc.selection).toBeNull();
    expect(r.toasts).toEqual([]);
  });

  it('with no model the status says so, and a click leaves the selection as it was', async () => {
    const r = thingRig();
    r.model.prepareFailure = 'unavailable';
    await prepareThing(r.ctl);
    expect(r.ctl.store.get().thingStatus).toBe('unavailable');
    r.doc.setSelection(null);
    await r.click(1, 1);
    expect(r.doc.selection).toBeNull();
    expect(r.model.masks).toEqual([]);
    expect(r.toasts).toEqual([]);
  });

  it('an edit between clicks prepares a new picture of the changed chart; undo then takes back the edit, not the click', async () => {
    const r = thingRig();
    await r.click(1, 1);
    expect(r.model.prepared).toHaveLength(1);
    r.ctl.perform(setCells([9], 1), 'paint');
    await settle();
    expect(r.model.prepared).toHaveLength(2);
    r.doc.setSelection(null);
    await r.click(1, 1);
    expect(r.picked()).toEqual(['......', '.###..', '.##...', '......', '......']);
    r.ctl.perform(setCells([5], 3), 'paint');
    r.ctl.undo();
    expect(r.doc.pattern.cells[5]).toBe(0);
    expect(r.picked()).not.toBeNull();
  });

  it('hovering previews the thing under the pointer; leaving the chart clears it; leaving "A thing" lets the model go, choosing it again prepares', async () => {
    const r = thingRig();
    await prepareThing(r.ctl);
    r.renderer.calls.length = 0;
    const previews: unknown[] = [];
    (r.renderer as unknown as { setSelectionPreview: (s: unknown) => void }).setSelectionPreview = (s) => previews.push(s);
    r.ctl.hover(...at(4, 2));
    await settle();
    expect(previews.at(-1)).toMatchObject({ bounds: { col: 4, row: 2, cols: 1, rows: 2 } });
    r.ctl.hoverEnd();
    expect(previews.at(-1)).toBeNull();
    r.ctl.store.set({ selectShape: 'box' });
    expect([r.ctl.store.get().thingStatus, r.model.released]).toEqual(['off', 1]);
    r.ctl.store.set({ selectShape: 'thing' });
    await settle();
    expect([r.ctl.store.get().thingStatus, r.model.prepared.length]).toEqual(['ready', 2]);
    releaseThing(r.ctl);
    expect(r.model.released).toBe(2);
  });
});
