import { describe, expect, it, vi } from 'vitest';
import { loadAhead } from '../../../src/app/load-ahead';

/** Promises resolved by hand, in the order they were asked for. */
function gates() {
  const waiting: (() => void)[] = [];
  return { next: () => new Promise<void>((resolve) => waiting.push(resolve)), open: () => waiting.shift()?.(), get size() { return waiting.length; } };
}
const settle = () => new Promise((r) => setTimeout(r, 0));

describe('loading what the first chart needs ahead', () => {
  it('starts nothing before the paint, then one part per idle moment in order; a failed part is silent and the next still comes', async () => {
    const painted = gates();
    const idle = gates();
    const order: string[] = [];
    const parts = [
      vi.fn(async () => void order.push('core')),
      vi.fn(async () => {
        order.push('view');
        throw new TypeError('chunk');
      }),
      vi.fn(async () => void order.push('editor')),
    ];
    loadAhead(parts, { painted: painted.next, idle: idle.next });
    await settle();
    expect(order).toEqual([]);
    painted.open();
    await settle();
    expect(order).toEqual([]);
    for (const expected of [['core'], ['core', 'view'], ['core', 'view', 'editor']]) {
      idle.open();
      await settle();
      expect(order).toEqual(expected);
    }
  });

  it('stopped (the window closing), starts no further part', async () => {
    const idle = gates();
    const part = vi.fn(async () => undefined);
    const stop = loadAhead([part, part], { painted: async () => undefined, idle: idle.next });
    await settle();
    idle.open();
    await settle();
    stop();
    idle.open();
    await settle();
    expect(part).toHaveBeenCalledTimes(1);
  });
});
