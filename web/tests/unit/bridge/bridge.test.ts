import { afterEach, describe, expect, it, vi } from 'vitest';
import { Channel, installBridge, invoke, invokeRaw, listen } from '../../../src/bridge';

function answer(status: number, body: BodyInit | null, type: string) {
  return new Response(body, { status, headers: { 'content-type': type } });
}

afterEach(() => vi.unstubAllGlobals());

describe('commands over the channel', () => {
  it('posts JSON arguments and raw bodies to /ipc/<name>', async () => {
    const fetch = vi.fn(async () => answer(200, '{"os":"linux"}', 'application/json'));
    vi.stubGlobal('fetch', fetch);
    expect(await invoke('platform_info')).toEqual({ os: 'linux' });
    await invokeRaw('plugin:updater|check', new Uint8Array([1]), { 'x-ql-job': '7' });
    const calls = fetch.mock.calls as unknown as [string, RequestInit][];
    expect(calls[0][0]).toBe('/ipc/platform_info');
    expect(calls[0][1]).toMatchObject({ method: 'POST', body: '{}' });
    expect(calls[1][0]).toBe('/ipc/plugin%3Aupdater%7Ccheck');
    expect(calls[1][1].headers).toEqual({ 'content-type': 'application/octet-stream', 'x-ql-job': '7' });
  });

  it('rejects with the failure value as it came, and hands raw answers over as bytes', async () => {
    vi.stubGlobal('fetch', async () => answer(400, '{"kind":"invalid","message":"m"}', 'application/json'));
    await expect(invoke('ai_outline')).rejects.toEqual({ kind: 'invalid', message: 'm' });
    vi.stubGlobal('fetch', async () => answer(404, '"Command x not found"', 'application/json'));
    await expect(invoke('x')).rejects.toBe('Command x not found');
    vi.stubGlobal('fetch', async () => answer(200, new Uint8Array([9, 8]), 'application/octet-stream'));
    expect(await invoke('voice_model_read')).toEqual(new Uint8Array([9, 8]));
  });
});

describe('events and channels from the native side', () => {
  it('delivers channel messages in the order sent, whatever order they arrive in', () => {
    const page = {} as Window;
    installBridge(page);
    const seen: unknown[] = [];
    const channel = new Channel<string>((m) => seen.push(m));
    const id = channel.id;
    expect(JSON.stringify({ onEvent: channel })).toBe(`{"onEvent":"__quillora_channel__:${id}"}`);
    page.__quilloraChannel!({ id, index: 1, message: 'b' });
    expect(seen).toEqual([]);
    page.__quilloraChannel!({ id, index: 0, message: 'a' });
    page.__quilloraChannel!({ id, index: 0, message: 'again' });
    page.__quilloraChannel!({ id, index: 2, message: 'c' });
    expect(seen).toEqual(['a', 'b', 'c']);
    channel.close();
    page.__quilloraChannel!({ id, index: 3, message: 'late' });
    expect(seen).toEqual(['a', 'b', 'c']);
  });

  it('passes event payloads to listeners and exposes the test bridge only in test builds', () => {
    const release = {} as Window;
    installBridge(release);
    expect(release.__quillora).toBeUndefined();
    const testBuild = { __quilloraTestBuild: true } as Window;
    installBridge(testBuild);
    const got: unknown[] = [];
    const stop = testBuild.__quillora!.listen('quit-requested', (p) => got.push(p));
    testBuild.__quilloraEvent!('quit-requested', { n: 1 });
    stop();
    testBuild.__quilloraEvent!('quit-requested', { n: 2 });
    expect(got).toEqual([{ n: 1 }]);
    expect(listen).toBe(testBuild.__quillora!.listen);
  });
});
