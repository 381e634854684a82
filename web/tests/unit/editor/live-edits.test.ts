import { describe, expect, it } from 'vitest';
import { CanvasGestures, type PointerLike } from '../../../src/editor/gestures';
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
