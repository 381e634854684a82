import { describe, expect, it } from 'vitest';
import { encodeBase64Url } from '../../../src/remote-config/base64url';
import type { ApiRequest } from '../../../src/services/api';
import type { StorageRoot } from '../../../src/storage/types';
import { loadPublicKeys, startRemoteConfig } from '../../../src/remote-config/setup';
import { CACHE_FILE } from '../../../src/remote-config/store';
import { payload, signDocument, testKey } from './signing';

function recordingLog() {
  const lines: [string, string, Record<string, unknown>][] = [];
  return {
    lines,
    warn: (event: string, fields: Record<string, unknown>) => void lines.push(['warn', event, fields]),
    error: (event: string, fields: Record<string, unknown>) => void lines.push(['error', event, fields]),
  };
}

describe('starting the remote configuration at boot', () => {
  const key = testKey(21);
  const keyEntries = { [key.kid]: encodeBase64Url(key.publicKey) };

  it('fetches through the api relay, caches the accepted document and logs a failed cache write', async () => {
    const document = signDocument(payload(5, { flags: { gradients: true } }), key);
    const requests: ApiRequest[] = [];
    const api = {
      request: async (request: ApiRequest) => {
        requests.push(request);
        return { status: 200, body: JSON.stringify({ config: document }), etag: '"e1"', retryAfter: null };
      },
    };
    const storage = {
      readText: async () => null,
      writeText: async (_root: StorageRoot, path: string) => {
        throw new Error(`cannot write ${path} ${'x'.repeat(200)}`);
      },
    };
    const log = recordingLog();
    const config = await startRemoteConfig({ api, storage, appVersion: '1.0.2', log, keyEntries });
    await config.refresh();
    expect(requests[0]).toMatchObject({ method: 'GET', path: '/api/v1/config', ifNoneMatch: null });
    expect(config.getSnapshot()).toMatchObject({ source: 'fetched', config: { serial: 5 } });
    expect(config.flag('gradients')).toBe(true);
    expect(log.lines).toHaveLength(1);
    const [level, event, fields] = log.lines[0];
    expect([level, event]).toEqual(['warn', 'remoteConfig.failed']);
    expect(String(fields.message)).toHaveLength(120);
    expect(String(fields.message)).toContain(CACHE_FILE);
    config.dispose();
  });

  it('goes on without keys when a built-in key does not match its id, so only the defaults apply', async () => {
    const document = signDocument(payload(5), key);
    const api = { request: async () => ({ status: 200, body: JSON.stringify({ config: document }), etag: null, retryAfter: null }) };
    const storage = { readText: async () => document, writeText: async () => {} };
    const log = recordingLog();
    const config = await startRemoteConfig({
      api,
      storage,
      appVersion: '1.0.2',
      log,
      // The right key under the document's id, beside one that is not its id's.
      keyEntries: { [key.kid]: encodeBase64Url(key.publicKey), [key.kid.replace(/^./, (c) => (c === 'A' ? 'B' : 'A'))]: encodeBase64Url(testKey(22).publicKey) },
    });
    await config.refresh();
    expect(config.getSnapshot().source).toBe('defaults');
    config.dispose();
  });

  it('goes on without keys when a built-in key is not a key', () => {
    const log = recordingLog();
    expect(Object.keys(loadPublicKeys(log, { [key.kid]: encodeBase64Url(new Uint8Array(31)) }))).toEqual([]);
    expect(log.lines).toEqual([['error', 'remoteConfig.badPublicKey', { message: `Embedded public key ${key.kid} is not a 32-byte base64url key` }]]);
  });
});
