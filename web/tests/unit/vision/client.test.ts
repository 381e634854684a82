import { describe, expect, it } from 'vitest';
import { VisionClient, type VisionWorker } from '../../../src/vision';
import { skeinOnPaper } from './photos';

/** A worker that keeps what it is sent and answers only when told. */
function heldWorker() {
  const sent: { rid: number; op: string }[] = [];
  const w: VisionWorker & { sent: typeof sent; terminated: boolean } = {
    sent, terminated: false, onmessage: null, onerror: null,
    postMessage: (m) => void sent.push(m as { rid: number; op: string }),
    terminate: () => { w.terminated = true; },
  };
  return w;
}

describe('the vision client', () => {
  it('runs on this thread when no worker starts, keeping the photo between requests', async () => {
    const client = new VisionClient(() => { throw new Error('no workers here'); });
    expect(client.mode).toBe('local');
    await expect(client.call('skeinRead', { mode: 'full' })).rejects.toThrow('No skein photo loaded.');
    await expect(client.call('gaugeCount', { box: { x: 0, y: 0, width: 10, height: 10 } })).rejects.toThrow('No swatch photo loaded.');
    const snapshot = await client.call<{ result: { corrected: unknown } }>('skeinStart', { image: skeinOnPaper([230, 230, 228], () => [200, 40, 40]), mode: 'full' });
    expect(snapshot.result.corrected).toBeTruthy();
    await expect(client.call('skeinRead', { mode: 'full' })).resolves.toMatchObject({ yarn: { source: 'auto' } });
  });

  it('refuses what is not a photo, a photo too big and a box outside it, and cuts long messages to 300 characters', async () => {
    const client = new VisionClient(null);
    await expect(client.call('skeinStart', { image: { width: 4, height: 4, data: new Uint8Array(3) } })).rejects.toThrow('The photo is not a picture.');
    const long: string = await client.call('x'.repeat(1000)).then(() => '', (e: Error) => e.message);
    expect(long.length).toBe(300);
    await expect(client.call('__proto__')).rejects.toThrow('Unknown request');
    await expect(client.call('gaugeStart', { image: { width: 5000, height: 1, data: new Uint8Array(20000) } })).rejects.toThrow('The photo is too big.');
    await client.call('gaugeStart', { image: { width: 60, height: 60, data: new Uint8Array(60 * 60 * 4) } });
    // A box far outside the photo is refused at once; one reaching out of it is cut to the photo.
    await expect(client.call('gaugeCount', { box: { x: 1e9, y: 0, width: 1e9, height: 1e9 } })).rejects.toThrow('The box is not one.');
    await expect(client.call('gaugeCount', { box: { x: 0, y: 0, width: 1e12, height: 1e12 } })).resolves.toEqual({ stitches: null, rows: null });
  });

  it('a stopped worker fails every waiting call; later calls run here; closing fails the rest', async () => {
    const worker = heldWorker();
    const client = new VisionClient(() => worker);
    expect(client.mode).toBe('worker');
    const a = client.call('skeinRead'), b = client.call('gaugeSwatch');
    expect(worker.sent.map((m) => [m.rid, m.op])).toEqual([[1, 'skeinRead'], [2, 'gaugeSwatch']]);
    worker.onerror!(new Event('error'));
    await expect(a).rejects.toThrow('The vision worker stopped.');
    await expect(b).rejects.toThrow('The vision worker stopped.');
    expect(worker.terminated).toBe(true);
    await expect(client.call('skeinRead')).rejects.toThrow('No skein photo loaded.');
    const waiting = client.call('skeinRead');
    client.dispose();
    await expect(waiting).rejects.toThrow('Closed.');
    await expect(client.call('skeinRead')).rejects.toThrow('Closed.');
  });

  it('only answers for calls still waiting are taken', async () => {
    const worker = heldWorker();
    const client = new VisionClient(() => worker);
    const a = client.call<number>('gaugeStart');
    worker.onmessage!({ data: { rid: 99, ok: true, value: 1 } } as MessageEvent);
    worker.onmessage!({ data: { rid: 1, ok: true, value: 7 } } as MessageEvent);
    await expect(a).resolves.toBe(7);
  });
});
