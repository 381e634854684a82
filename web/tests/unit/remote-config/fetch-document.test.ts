import { describe, expect, it, vi } from 'vitest';
import { createConfigFetcher } from '../../../src/remote-config/fetch-document';
import { createMakerApiClient } from '../../../src/remote-config/maker-api';
import type { ApiRequest, ApiResponse } from '../../../src/services/api';
import { ApiOfflineError } from '../../../src/services/errors';

const ok = (config: unknown, etag: string | null = null): ApiResponse => ({
  status: 200,
  body: JSON.stringify({ config }),
  etag,
  retryAfter: null,
});
const status = (code: number, etag: string | null = null): ApiResponse => ({ status: code, body: '', etag, retryAfter: '30' });

/** An api fake answering from a script: an answer, or an error to throw. */
function scriptedApi(script: (ApiResponse | Error)[]) {
  const requests: ApiRequest[] = [];
  const sleeps: number[] = [];
  const api = {
    request: vi.fn(async (request: ApiRequest) => {
      requests.push(request);
      const next = script.shift();
      if (next === undefined) throw new Error('no more answers');
      if (next instanceof Error) throw next;
      return next;
    }),
  };
  const client = createMakerApiClient(api, { sleep: async (ms) => void sleeps.push(ms) });
  return { fetchDocument: createConfigFetcher(client), requests, sleeps };
}

describe('fetching the configuration document', () => {
  it('asks unconditionally first, then with the entity tag of the last document received', async () => {
    const t = scriptedApi([ok('doc.one.sig', '"v1"'), status(304), ok('doc.two.sig', '"v2"'), status(304)]);
    expect(await t.fetchDocument()).toBe('doc.one.sig');
    expect(await t.fetchDocument()).toBeNull();
    expect(await t.fetchDocument()).toBe('doc.two.sig');
    expect(await t.fetchDocument()).toBeNull();
    expect(t.requests).toEqual([
      { method: 'GET', path: '/api/v1/config', body: null, bearer: null, ifNoneMatch: null },
      { method: 'GET', path: '/api/v1/config', body: null, bearer: null, ifNoneMatch: '"v1"' },
      { method: 'GET', path: '/api/v1/config', body: null, bearer: null, ifNoneMatch: '"v1"' },
      { method: 'GET', path: '/api/v1/config', body: null, bearer: null, ifNoneMatch: '"v2"' },
    ]);
    expect(t.sleeps).toEqual([]);
  });

  it.each([
    ['two offline failures, then a document', [new ApiOfflineError('down'), new ApiOfflineError('down'), ok('d.o.c')], 'd.o.c', [800, 1600]],
    ['a server error, then a document', [status(503), ok('d.o.c')], 'd.o.c', [800]],
    ['three server errors', [status(500), status(502), status(500)], null, [800, 1600]],
    ['three offline failures', [new ApiOfflineError('a'), new ApiOfflineError('b'), new ApiOfflineError('c')], null, [800, 1600]],
    ['a client error, which is not retried', [status(404), ok('d.o.c')], null, []],
    ['a retry-after on 429, which is not used', [status(429), ok('d.o.c')], null, []],
  ])('retries at 800 and 1,600 ms: %s', async (_name, script, expected, sleeps) => {
    const t = scriptedApi(script as (ApiResponse | Error)[]);
    expect(await t.fetchDocument()).toBe(expected);
    expect(t.sleeps).toEqual(sleeps);
    expect(t.requests.length).toBe(sleeps.length + 1);
  });

  it.each([
    ['a body that is not JSON', { status: 200, body: '<html>', etag: '"x"', retryAfter: null }],
    ['a config that is not a text', ok(42, '"x"')],
    ['an empty config', ok('', '"x"')],
    ['a config over 131,072 characters', ok('a'.repeat(131_073), '"x"')],
    ['a JSON list', { status: 200, body: '["a.b.c"]', etag: '"x"', retryAfter: null }],
  ])('answers nothing for %s, and remembers no entity tag from it', async (_name, answer) => {
    const t = scriptedApi([answer as ApiResponse, status(304)]);
    expect(await t.fetchDocument()).toBeNull();
    await t.fetchDocument();
    expect(t.requests[1].ifNoneMatch).toBeNull();
  });
});
