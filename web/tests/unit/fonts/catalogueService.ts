// A stand-in for the maker's fonts service behind the page's relay client:
// answers are framed as the native relay frames them and go through the real
// `createFontsService`, so status, entity tag, offline failures and bodies
// reach the catalogues exactly as in the program.
import { createFontsService } from '../../../src/services/fonts';
import { createMemoryStorage } from '../../../src/services/fake/memoryStorage';
import type { Transport } from '../../../src/services/transport';

export type ServiceAnswer = { status: number; body?: Uint8Array | string; etag?: string | null };
type Outcome = ServiceAnswer | 'offline' | 'broken';
export type Route = Outcome | ((ifNoneMatch: string | null) => Outcome | Promise<Outcome>);

const utf8 = new TextEncoder();

export function frame(answer: ServiceAnswer): Uint8Array {
  const header = utf8.encode(JSON.stringify({ status: answer.status, etag: answer.etag ?? null, retryAfter: null }));
  const body = typeof answer.body === 'string' ? utf8.encode(answer.body) : (answer.body ?? new Uint8Array());
  const out = new Uint8Array(4 + header.length + body.length);
  new DataView(out.buffer).setUint32(0, header.length, true);
  out.set(header, 4);
  out.set(body, 4 + header.length);
  return out;
}

/** Routes by exact path; anything else is a 404. `requests` logs "path ifNoneMatch". */
export function fontsService(routes: Record<string, Route> = {}) {
  const requests: string[] = [];
  const transport: Transport = {
    async invoke(name, args = {}) {
      if (name !== 'fonts_api_get') throw { kind: 'invalid', message: `unexpected ${name}` };
      const path = args.path as string;
      const ifNoneMatch = args.ifNoneMatch as string | null;
      requests.push(`${path} ${ifNoneMatch ?? '-'}`);
      await Promise.resolve();
      let route = Object.hasOwn(routes, path) ? routes[path] : { status: 404 };
      if (typeof route === 'function') route = await route(ifNoneMatch);
      if (route === 'offline') throw { kind: 'offline', message: 'could not reach the server' };
      if (route === 'broken') throw { kind: 'failed', message: 'the service broke' };
      return frame(route) as never;
    },
    invokeRaw: async () => null as never,
    listen: () => () => undefined,
    channel: () => ({ arg: null, close: () => undefined }),
  };
  return { fonts: createFontsService(transport), routes, requests };
}

/** Bytes that pass the font file check: a TrueType signature and a marker. */
export function fontBytes(marker: string, size = 64): Uint8Array {
  const bytes = new Uint8Array(size);
  bytes.set([0, 1, 0, 0]);
  bytes.set(utf8.encode(marker).subarray(0, size - 4), 4);
  return bytes;
}

export function memoryStorage() {
  return createMemoryStorage();
}

export const log = () => {
  const lines: [string, Record<string, unknown> | undefined][] = [];
  return { lines, warn: (event: string, fields?: Record<string, unknown>) => void lines.push([event, fields]) };
};

export const json = (value: unknown) => JSON.stringify(value);
