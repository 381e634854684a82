import { describe, expect, it } from 'vitest';
import { IMMEDIATE_MESSAGE, installWindowImmediate } from '../../../src/app/window-immediate';

/** A window stand-in whose posted messages are delivered when `deliver` is called, each as its own task. */
function fakeWindow() {
  const listeners: ((event: MessageEvent) => void)[] = [];
  const posted: unknown[] = [];
  const host = {
    setImmediate: undefined as unknown,
    postMessage: (message: unknown) => void posted.push(message),
    addEventListener: (_type: 'message', listener: (event: MessageEvent) => void) => void listeners.push(listener),
  };
  const dispatch = (data: unknown, source: unknown) => {
    let stopped = false;
    const event = { data, source, stopImmediatePropagation: () => { stopped = true; } } as unknown as MessageEvent;
    for (const listener of listeners) {
      listener(event);
      if (stopped) break;
    }
    return stopped;
  };
  const deliver = () => {
    while (posted.length) dispatch(posted.shift(), host);
  };
  return { host, posted, dispatch, deliver, listeners };
}

describe('the window-posted setImmediate', () => {
  it('runs callbacks one per message, in the order given, including ones queued while running', () => {
    const w = fakeWindow();
    expect(installWindowImmediate(w.host)).toBe(true);
    const ran: string[] = [];
    const set = w.host.setImmediate as (callback: () => void) => number;
    set(() => {
      ran.push('a');
      set(() => ran.push('c'));
    });
    set(() => ran.push('b'));
    expect(ran).toEqual([]);
    expect(w.posted).toEqual([IMMEDIATE_MESSAGE, IMMEDIATE_MESSAGE]);
    w.deliver();
    expect(ran).toEqual(['a', 'b', 'c']);
  });

  it('leaves other messages, and its own message from another window, to other listeners', () => {
    const w = fakeWindow();
    installWindowImmediate(w.host);
    const ran: string[] = [];
    (w.host.setImmediate as (callback: () => void) => number)(() => ran.push('queued'));
    const seen: unknown[] = [];
    w.listeners.push((event) => seen.push(event.data));
    expect(w.dispatch('something else', w.host)).toBe(false);
    expect(w.dispatch(IMMEDIATE_MESSAGE, {})).toBe(false);
    expect(ran).toEqual([]);
    expect(seen).toEqual(['something else', IMMEDIATE_MESSAGE]);
    w.deliver();
    expect(ran).toEqual(['queued']);
  });

  it('keeps a setImmediate the host already has', () => {
    const w = fakeWindow();
    const own = () => 0;
    w.host.setImmediate = own;
    expect(installWindowImmediate(w.host)).toBe(false);
    expect(w.host.setImmediate).toBe(own);
    expect(w.listeners).toHaveLength(0);
  });
});
