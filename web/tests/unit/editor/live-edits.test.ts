import { describe, expect, it } from 'vitest';
import { CanvasGestures, type PointerLike } from '../../../src/editor/canvas/gestures';
import { at, cellsOf, chart, rig } from './harness';

const press = (x: number, y: number) => ({
  pointerId: 1, type: 'mouse' as const, clientX: x, clientY: y, button: 0, buttons: 1, eraser: false, shift: false, alt: false, ctrl: false, meta: false, tentative: false,
});

describe('live edits', () => {
  it('settling the document before a save ends a stroke in progress as one step, or drops it when cancelling', () => {
    const r = rig();
    r.ctl.contactStart(press(...at(0, 0)));
    r.ctl.contactSample(...at(4, 0), false);
    r.doc.settleTransactions('commit');
    expect(r.labels()).toEqual(['Drew 5 blocks in c2']);
    expect(r.ctl.hasSession).toBe(false);
    r.ctl.contactEnd();
    r.ctl.contactStart(press(...at(0, 3)));
    r.ctl.contactSample(...at(4, 3), false);
    r.frame();
    r.ctl.settleLiveEdits('cancel');
    expect(cellsOf(r.doc).slice(30, 35)).toEqual([0, 0, 0, 0, 0]);
    expect(r.labels()).toEqual(['Drew 5 blocks in c2']);
    expect(r.doc.inTransaction).toBe(false);
  });

  it('coalesced moves are sampled in order and the predicted one only shows as the predicted stroke', () => {
    const r = rig();
    const g = new CanvasGestures(r.ctl, { getBoundingClientRect: () => ({ left: 0, top: 0, width: 200, height: 200 }) }, r.clock);
    const ev = (p: [number, number], extra: Partial<PointerLike> = {}): PointerLike => ({
      pointerId: 1, pointerType: 'mouse', clientX: p[0], clientY: p[1], button: 0, buttons: 1, shiftKey: false, altKey: false, ctrlKey: false,
      metaKey: false, preventDefault: () => {}, ...extra,
    });
    g.pointerDown(ev(at(0, 0)));
    // One move event carrying a bend: (0,0) → (3,0) → (3,3); a straight sample would cut the corner.
    g.pointerMove(ev(at(3, 3), { getCoalescedEvents: () => [ev(at(3, 0)), ev(at(3, 3))], getPredictedEvents: () => [ev(at(5, 3))] }));
    r.frame();
    const key = r.ctl.store.get().currentKey;
    expect(cellsOf(r.doc)[3]).toBe(key);
    expect(cellsOf(r.doc)[35]).toBe(0);
    expect(r.renderer.calls).toContain('stroke [33,34,35]');
    g.pointerUp(ev(at(3, 3)));
    expect(r.labels()).toEqual(['Drew 7 blocks in c2']);
    expect(r.renderer.calls.at(-1)).toBe('stroke off');
  });

  it('while tracking holds the chart a press goes to tracking and the toast shows once per tracking period', () => {
    const taps: unknown[] = [];
    const locks: boolean[] = [];
    const r = rig({ props: { progress: { tap: (sq) => taps.push(sq) }, onTrackingLockChange: (l) => locks.push(l) } });
    r.ctl.store.set({ progressOpen: true });
    r.stroke([at(1, 1)]);
    r.stroke([at(2, 1)]);
    expect(taps).toEqual([{ col: 1, row: 1 }, { col: 2, row: 1 }]);
    expect(r.toasts.map((x) => x.message)).toEqual(['Track progress is on — leave it to edit']);
    r.ctl.store.set({ progressOpen: false });
    r.ctl.store.set({ progressOpen: true });
    r.stroke([at(3, 1)]);
    expect(r.toasts.length).toBe(2);
    expect(locks).toEqual([true, false, true]);
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
  });

  it('the instructions row shows as a row highlight, or as the current diagonal on a corner-to-corner chart', () => {
    const r = rig();
    r.ctl.store.set({ instructionsOpen: true, instructionsRow: 4 });
    expect(r.renderer.calls.at(-1)).toBe('line {"row":4}');
    const c = rig({ pattern: chart({ craft: 'c2c' }) });
    c.ctl.store.set({ showC2C: true });
    expect(c.renderer.calls.at(-1)).toMatch(/^c2c \{"showDiagonals":true/);
  });
});

describe('host and plug-in steps', () => {
  it('becoming read-only cancels a stroke in progress', () => {
    const r = rig();
    r.ctl.contactStart(press(...at(0, 0)));
    r.ctl.contactSample(...at(3, 0), false);
    r.frame();
    r.ctl.setProps({ ...r.ctl.props, readOnly: true });
    expect(r.ctl.hasSession).toBe(false);
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
    r.ctl.contactEnd();
    expect(r.doc.history.entries).toEqual([]);
  });

  it('a document frozen for closing takes no strokes, fills or undo, and nothing throws', () => {
    const r = rig();
    r.stroke([at(0, 0)]);
    r.doc.freezeMutations();
    r.stroke([at(1, 0), at(3, 0)]);
    r.ctl.fillAt(5, 5, false);
    r.ctl.undo();
    r.ctl.setCursor(4, 4);
    r.ctl.applyAtCursor();
    expect(r.labels()).toEqual(['Drew 1 block in c2']);
    expect(cellsOf(r.doc).filter((v) => v !== 0).length).toBe(1);
  });

  it('later tools take presses, undo and Escape ahead of the controller', () => {
    const r = rig();
    r.stroke([at(0, 0)]);
    const seen: string[] = [];
    r.ctl.hooks.undo.push(() => (seen.push('undo'), seen.length === 1));
    r.ctl.hooks.escape.push(() => (seen.push('escape'), true));
    r.ctl.hooks.contact.push(() => (seen.push('press'), null));
    r.ctl.undo();
    expect(r.labels().length).toBe(1);
    r.ctl.undo();
    expect(r.labels().length).toBe(0);
    r.ctl.store.set({ highlightKey: 2 });
    r.ctl.escape();
    expect(r.ctl.store.get().highlightKey).toBe(2);
    r.stroke([at(5, 5)]);
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
    expect(seen).toEqual(['undo', 'undo', 'escape', 'press']);
  });
});
