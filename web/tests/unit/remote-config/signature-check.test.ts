// The signature checker is loaded with the first check: a checker that does not come, or a key
// map with a key that is not its id's, never lets a document through.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { encodeBase64Url } from '../../../src/remote-config/base64url';
import { decodePublicKeys } from '../../../src/remote-config/keys';
import { checkSignedDocument } from '../../../src/remote-config/signature-check';
import { keyMap, payload, signDocument, testKey } from './signing';

afterEach(() => {
  vi.doUnmock('../../../src/remote-config/verify');
  vi.resetModules();
});

describe('checking a signature', () => {
  const key = testKey(7);
  const document = signDocument(payload(3), key);

  it('verifies once the checker is in', async () => {
    expect(await checkSignedDocument(document, keyMap(key), 'config+v1')).toMatchObject({ ok: true, kid: key.kid });
  });

  it('refuses every document of a map holding a key that is not its id, as a map without keys', async () => {
    const entries = { [key.kid]: encodeBase64Url(key.publicKey), AAAAAAAAAAAA: encodeBase64Url(testKey(9).publicKey) };
    expect(await checkSignedDocument(document, decodePublicKeys(entries), 'config+v1')).toMatchObject({ ok: false, reason: 'unknown_kid' });
  });

  it('refuses the document when the checker does not load, and loads it again at the next check', async () => {
    vi.resetModules();
    vi.doMock('../../../src/remote-config/verify', () => {
      throw new Error('offline');
    });
    const fresh = await import('../../../src/remote-config/signature-check');
    expect(await fresh.checkSignedDocument(document, keyMap(key), 'config+v1')).toMatchObject({ ok: false, reason: 'bad_signature' });
    vi.doUnmock('../../../src/remote-config/verify');
    expect(await fresh.checkSignedDocument(document, keyMap(key), 'config+v1')).toMatchObject({ ok: true });
  });

  it('keeps the defaults while the checker does not load, and takes the cached copy once it does', async () => {
    vi.resetModules();
    vi.doMock('../../../src/remote-config/verify', () => {
      throw new Error('offline');
    });
    const { createRemoteConfig } = await import('../../../src/remote-config/store');
    const config = createRemoteConfig({
      storage: { readText: async () => document, writeText: async () => undefined },
      appVersion: '1.0.2',
      fetchDocument: async () => null,
      publicKeys: keyMap(key),
      onError: () => undefined,
      repeat: () => () => undefined,
    });
    await config.start();
    expect(config.getSnapshot().source).toBe('defaults');
    vi.doUnmock('../../../src/remote-config/verify');
    await config.refresh();
    expect(config.getSnapshot()).toMatchObject({ source: 'cached', config: { serial: 3 } });
    config.dispose();
  });
});
