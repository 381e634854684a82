import { describe, expect, it } from 'vitest';
import { CanvasGestures, type PointerLike } from '../../../src/editor/canvas/gestures';
import { at, cellsOf, rig } from './harness';

function setup(props = {}) {
  const r = rig({ props: { showContextMenu: () => r.menus.push('menu'), ...props } }) as ReturnType<typeof rig> & { menus: string[] };
  r.menus = [];
  const element = { getBoundingClientRect: () => ({ left: 0, top: 0, width: 200, height: 200 }) };
  const g = new CanvasGestures(r.ctl, element, r.clock);
  const ev = (pointerId: number, pointerType: string, [clientX, clientY]: [number, number], extra: Partial<PointerLike> = {}): PointerLike => ({
    pointerId, pointerType, clientX, clientY, button: 0, buttons: 1, shiftKey: false, altKey: false, ctrlKey: false, metaKey: false,
    preventDefault: () => {}, ...extra,
  });
  /** Moves a contact and lets the controller's frame run. */
  const move = (e: PointerLike) => {
    g.pointerMove(e);
    r.frame();
  };
  return { r, g, ev, move };
}

describe('canvas gestures', () => {
  it('a second finger turns a young stroke into a pinch and leaves no edit', () => {
    const { r, g, ev, move } = setup();
    g.pointerDown(ev(1, 'touch', at(2, 2)));
    move(ev(1, 'touch', [at(2, 2)[0] + 3, at(2, 2)[1]]));
    expect(cellsOf(r.doc).some((v) => v !== 0)).toBe(true);
    r.clock.advance(50);
    g.pointerDown(ev(2, 'touch', [100, 100]));
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
    move(ev(2, 'touch', [150, 150]));
    expect(r.renderer.zoom).toBeGreaterThan(10);
    g.pointerUp(ev(1, 'touch', at(2, 2)));
    g.pointerUp(ev(2, 'touch', [150, 150]));
    expect(r.doc.history.entries).toEqual([]);
  });

  it('a two-finger tap undoes and a three-finger tap redoes; a late second finger does nothing', () => {
    const { r, g, ev } = setup({ settings: { fingerInput: 'navigate', wheel: 'scroll' } });
    r.stroke([at(0, 0)]);
    const tap = (fingers: number, gapMs: number) => {
      for (let f = 0; f < fingers; f++) {
        g.pointerDown(ev(10 + f, 'touch', [50 + f * 20, 50]));
        r.clock.advance(f === 0 ? gapMs : 10);
      }
      for (let f = 0; f < fingers; f++) g.pointerUp(ev(10 + f, 'touch', [50 + f * 20, 50]));
      r.clock.advance(1000);
    };
    tap(2, 200);
    expect(r.doc.history.position).toBe(1);
    tap(2, 40);
    expect(r.doc.history.position).toBe(0);
    tap(3, 40);
    expect(r.doc.history.position).toBe(1);
  });

  it('a pen landing cancels a finger stroke that began 100 ms before and then draws', () => {
    const { r, g, ev, move } = setup();
    g.pointerDown(ev(1, 'touch', at(0, 0)));
    move(ev(1, 'touch', at(3, 0)));
    r.clock.advance(100);
    g.pointerDown(ev(2, 'pen', at(0, 5)));
    expect(cellsOf(r.doc).slice(0, 4).every((v) => v === 0)).toBe(true);
    move(ev(2, 'pen', at(2, 5)));
    // The finger is now ignored: a palm resting on the glass.
    move(ev(1, 'touch', at(5, 0)));
    g.pointerDown(ev(3, 'touch', at(8, 8)));
    g.pointerUp(ev(2, 'pen', at(2, 5)));
    expect(r.labels()).toEqual(['Drew 3 blocks in c2']);
    expect(cellsOf(r.doc).filter((v) => v !== 0).length).toBe(3);
  });

  it('a still press of 600 ms opens the menu and paints nothing', () => {
    const { r, g, ev } = setup();
    g.pointerDown(ev(1, 'touch', at(4, 4)));
    r.clock.advance(600);
    r.frame();
    g.pointerUp(ev(1, 'touch', at(4, 4)));
    expect(r.menus).toEqual(['menu']);
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
    expect(r.doc.history.entries).toEqual([]);
  });

  it.each([
    { mode: 'scroll', wheel: { deltaY: 100, deltaX: 0, deltaMode: 0 }, want: 'panBy 0 -100' },
    { mode: 'scroll', wheel: { deltaY: 3, deltaX: 0, deltaMode: 1 }, want: 'panBy 0 -48' },
    { mode: 'scroll', wheel: { deltaY: 1, deltaX: 0, deltaMode: 2 }, want: 'panBy 0 -200' },
    { mode: 'scroll', wheel: { deltaY: 100, deltaX: 0, deltaMode: 0, shiftKey: true }, want: 'panBy -100 0' },
    { mode: 'scroll', wheel: { deltaY: 100, deltaX: 0, deltaMode: 0, ctrlKey: true }, want: 'zoomAt' },
    { mode: 'zoom', wheel: { deltaY: -100, deltaX: 0, deltaMode: 0 }, want: 'zoomAt' },
    { mode: 'zoom', wheel: { deltaY: 100, deltaX: 0, deltaMode: 0, shiftKey: true }, want: 'panBy -100 0' },
  ])('wheel in $mode mode: $wheel', ({ mode, wheel, want }) => {
    const { r, g } = setup({ settings: { fingerInput: 'auto', wheel: mode } });
    r.renderer.calls.length = 0;
    let prevented = false;
    g.wheel({ clientX: 50, clientY: 50, shiftKey: false, ctrlKey: false, metaKey: false, ...wheel, preventDefault: () => { prevented = true; } });
    expect(prevented).toBe(true);
    expect(r.renderer.calls[0]!.startsWith(want)).toBe(true);
  });

  it('Space and a drag pan with any tool; the tool works again once Space is up', () => {
    const { r, g, ev, move } = setup();
    g.focusChanged(true);
    g.keyDown({ key: ' ', preventDefault: () => {} });
    g.pointerDown(ev(1, 'mouse', at(1, 1)));
    move(ev(1, 'mouse', [at(1, 1)[0] + 30, at(1, 1)[1]]));
    g.pointerUp(ev(1, 'mouse', [at(1, 1)[0] + 30, at(1, 1)[1]]));
    expect(r.renderer.calls).toContain('panBy 30 0');
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
    g.keyUp({ key: ' ', preventDefault: () => {} });
    g.pointerDown(ev(2, 'mouse', [90, 90]));
    g.pointerUp(ev(2, 'mouse', [90, 90]));
    expect(r.labels().length).toBe(1);
  });

  it('the right button during a stroke cancels it and opens the menu', () => {
    const { r, g, ev, move } = setup();
    g.pointerDown(ev(1, 'mouse', at(0, 0)));
    move(ev(1, 'mouse', at(3, 0)));
    g.contextMenu({ clientX: at(3, 0)[0], clientY: at(3, 0)[1], detail: 1, preventDefault: () => {} });
    g.pointerUp(ev(1, 'mouse', at(3, 0)));
    expect(r.menus).toEqual(['menu']);
    expect(r.doc.history.entries).toEqual([]);
    expect(cellsOf(r.doc).every((v) => v === 0)).toBe(true);
  });
});
