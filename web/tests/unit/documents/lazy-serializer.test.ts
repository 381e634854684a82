import { describe, expect, it } from 'vitest';
import { LazySerializer } from '../../../src/documents/lazy-serializer';
import { SerializerClient } from '../../../src/format';
import { pattern as chart } from './harness';

const inlineClient = () => Promise.resolve(new SerializerClient({ createWorker: null }));

describe('the serialiser loaded on first use', () => {
  it('loads once, writes and reads a chart as the client does', async () => {
    let loads = 0;
    const lazy = new LazySerializer(() => {
      loads++;
      return inlineClient();
    });
    expect(loads).toBe(0);
    const pattern = chart(3, 2);
    const [a, b] = await Promise.all([lazy.serialize({ pattern }), lazy.serialize({ pattern })]);
    expect(a.bytes.length).toBeGreaterThan(0);
    expect(b.bytes).toEqual(a.bytes);
    const read = await lazy.deserialize(a.bytes);
    expect(read.pattern.id).toBe(pattern.id);
    expect(loads).toBe(1);
  });

  it('a failed load fails that job and is tried again by the next', async () => {
    let loads = 0;
    const lazy = new LazySerializer(() => (++loads === 1 ? Promise.reject(new Error('chunk missing')) : inlineClient()));
    const pattern = chart(2, 2);
    await expect(lazy.serialize({ pattern })).rejects.toThrow('chunk missing');
    await expect(lazy.serialize({ pattern })).resolves.toHaveProperty('bytes');
    expect(loads).toBe(2);
  });

  it('ended before or while loading, every job fails as cancelled', async () => {
    const pattern = chart(2, 2);
    const before = new LazySerializer(inlineClient);
    before.dispose();
    await expect(before.serialize({ pattern })).rejects.toMatchObject({ code: 'CANCELLED' });

    const during = new LazySerializer(inlineClient);
    const job = during.deserialize(new Uint8Array(4));
    during.dispose();
    await expect(job).rejects.toMatchObject({ code: 'CANCELLED' });
    await expect(during.serialize({ pattern })).rejects.toMatchObject({ code: 'CANCELLED' });
  });
});
