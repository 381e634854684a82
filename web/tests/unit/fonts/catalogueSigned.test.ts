import { describe, expect, it } from 'vitest';
import { encodeBase64Url } from '../../../src/remote-config/base64url';
import {
  chooseCatalogue,
  gitBlobSha1,
  readCataloguePayload,
  verifyCatalogueDocument,
} from '../../../src/fonts/catalogueDocument';
import { CATALOGUE_CACHE, createFontCatalogue, signedFilesFor } from '../../../src/fonts/catalogueSigned';
import { createDownloadedFontStore, DOWNLOADED_INDEX } from '../../../src/fonts/downloadedFonts';
import type { FamilyRecord } from '../../../src/fonts/catalogueTypes';
import { keyMap, segment, signDocument, signSegments, testKey } from '../remote-config/signing';
import { fontBytes, fontsService, json, log, memoryStorage, type Route } from './catalogueService';

const key = testKey(7);
const stranger = testKey(9);
const keys = keyMap(key);
const PATH = '/api/v1/fonts/catalogue';
const DAY = 86_400_000;

const regular = fontBytes('lora regular', 90);
const boldFace = fontBytes('lora bold', 110);
const licence = new TextEncoder().encode('SIL Open Font License');

const file = (name: string, bytes: Uint8Array) => ({ name, gitBlobSha1: gitBlobSha1(bytes), bytes: bytes.byteLength });

function lora(change: Record<string, unknown> = {}) {
  return {
    id: 'lora',
    name: 'Lora',
    designer: 'Cyreal',
    license: 'OFL-1.1',
    categories: ['SERIF'],
    subsets: ['latin', 'cyrillic-ext'],
    axes: [],
    styles: [
      { style: 'normal', weight: 400, file: 'Lora-Regular.ttf' },
      { style: 'normal', weight: 700, file: 'Lora-Bold.ttf' },
    ],
    files: [file('Lora-Regular.ttf', regular), file('Lora-Bold.ttf', boldFace), file('OFL.txt', licence)],
    licenseFile: 'OFL.txt',
    ...change,
  };
}

function payload(serial: number, change: Record<string, unknown> = {}) {
  return {
    v: 1,
    serial,
    issuedAt: '2026-11-01T08:00:00Z',
    source: { repo: 'google/fonts', commit: 'a'.repeat(40) },
    blocked: [],
    families: [lora()],
    ...change,
  };
}

const sign = (body: unknown, by = key) => signDocument(body, by, { typ: 'fonts+v1' });
const wrapper = (text: string, etag: string | null = null) => ({ status: 200, body: json({ catalogue: text }), etag });

describe('signed catalogue documents', () => {
  const good = sign(payload(3));
  const [h, p, s] = good.split('.');
  const flipped = (text: string) => text.slice(0, -1) + (text.endsWith('A') ? 'B' : 'A');

  it.each([
    ['not text', 42, 'malformed'],
    ['empty', '', 'malformed'],
    ['two parts', `${h}.${p}`, 'malformed'],
    ['a foreign character', `${h}.${p}.${s.slice(0, -1)}+`, 'malformed'],
    ['a length of 4n+1', `${h}.${p}.${s}A`, 'malformed'],
    ['leftover bits set', `${h}.${p}.${s.slice(0, -1)}${s.endsWith('B') ? 'C' : 'B'}`, 'malformed'],
    ['a 63-byte signature', `${h}.${p}.${encodeBase64Url(new Uint8Array(63))}`, 'malformed'],
    ['the config type', signDocument(payload(3), key), 'malformed'],
    ['another alg', signSegments(segment({ alg: 'RS256', kid: key.kid, typ: 'fonts+v1' }), p, key), 'malformed'],
    ['an unknown kid', sign(payload(3), stranger), 'unknown_kid'],
    ['a kid of 17 characters', signSegments(segment({ alg: 'EdDSA', kid: 'A'.repeat(17), typ: 'fonts+v1' }), p, key), 'malformed'],
    ['a changed payload', `${h}.${segment(payload(4))}.${s}`, 'bad_signature'],
    ['a signature by another key', `${h}.${p}.${sign(payload(3), stranger).split('.')[2]}`, 'bad_signature'],
    ['a flipped signature', `${h}.${p}.${flipped(s)}`, 'bad_signature'],
    ['invalid UTF-8 in the payload', signSegments(h, encodeBase64Url(new Uint8Array([0x7b, 0xc3, 0x28, 0x7d])), key), 'malformed'],
    ['over 8 MiB', 'a'.repeat(8_388_609), 'malformed'],
  ])('refuses %s as %s', (_name, text, reason) => {
    expect(verifyCatalogueDocument(text, keys)).toMatchObject({ ok: false, reason });
  });

  it('accepts a good document and reads its families', () => {
    const verdict = verifyCatalogueDocument(good, keys);
    expect(verdict).toMatchObject({ ok: true, text: good, payload: { serial: 3, families: [{ id: 'lora', licenseFile: 'OFL.txt' }] } });
  });

  it.each([
    ['v 2', { v: 2 }],
    ['serial 0', { serial: 0 }],
    ['serial 2^53', { serial: 2 ** 53 }],
    ['a date without time', { issuedAt: '2026-11-01' }],
    ['another repo', { source: { repo: 'someone/fonts', commit: 'a'.repeat(40) } }],
    ['a short commit', { source: { repo: 'google/fonts', commit: 'abc' } }],
    ['a blocked id that is listed', { blocked: ['lora'] }],
    ['a blocked id with capitals', { blocked: ['Lora'] }],
    ['a family twice', { families: [lora(), lora()] }],
    ['10,001 families', { families: Array.from({ length: 10_001 }, () => null) }],
    ['a name with markup', { families: [lora({ name: '<img>' })] }],
    ['a name of 101 characters', { families: [lora({ name: 'L'.repeat(101) })] }],
    ['a designer of 301 characters', { families: [lora({ designer: 'd'.repeat(301) })] }],
    ['another licence', { families: [lora({ license: 'MIT' })] }],
    ['nine categories', { families: [lora({ categories: Array(9).fill('SERIF') })] }],
    ['a lowercase category', { families: [lora({ categories: ['serif'] })] }],
    ['an axis tag of three letters', { families: [lora({ axes: [{ tag: 'wgt', min: 1, max: 2 }] })] }],
    ['an infinite axis', { families: [lora({ axes: [{ tag: 'wght', min: 1, max: 1e400 }] })] }],
    ['no styles', { families: [lora({ styles: [] })] }],
    ['a style weight of 1001', { families: [lora({ styles: [{ style: 'normal', weight: 1001, file: 'Lora-Regular.ttf' }] })] }],
    ['a style file not listed', { families: [lora({ styles: [{ style: 'normal', weight: 400, file: 'Other.ttf' }] })] }],
    ['a style on the licence file', { families: [lora({ styles: [{ style: 'normal', weight: 400, file: 'OFL.txt' }] })] }],
    ['one file', { families: [lora({ files: [file('Lora-Regular.ttf', regular)] })] }],
    ['a repeated file name', { families: [lora({ files: [file('OFL.txt', licence), file('OFL.txt', licence)] })] }],
    ['a file name with ..', { families: [lora({ files: [file('a..b.ttf', regular), file('OFL.txt', licence)] })] }],
    ['a file name with a slash', { families: [lora({ files: [file('x/Lora.ttf', regular), file('OFL.txt', licence)] })] }],
    ['a file name of another kind', { families: [lora({ files: [file('Lora.woff2', regular), file('OFL.txt', licence)] })] }],
    ['an uppercase hash', { families: [lora({ files: [{ ...file('OFL.txt', licence), gitBlobSha1: 'A'.repeat(40) }, file('Lora-Regular.ttf', regular)] })] }],
    ['a file of 0 bytes', { families: [lora({ files: [{ ...file('OFL.txt', licence), bytes: 0 }, file('Lora-Regular.ttf', regular)] })] }],
    ['a file over 16 MiB', { families: [lora({ files: [{ ...file('OFL.txt', licence), bytes: 16_777_217 }, file('Lora-Regular.ttf', regular)] })] }],
    ['a licence file not listed', { families: [lora({ licenseFile: 'LICENSE.txt' })] }],
  ])('refuses a payload with %s as malformed', (_name, change) => {
    expect(() => readCataloguePayload(payload(1, change))).toThrow();
    if (!_name.startsWith('10,001')) expect(verifyCatalogueDocument(sign(payload(1, change)), keys)).toMatchObject({ ok: false, reason: 'malformed' });
  });

  it('survives hostile payload texts', () => {
    const deep = `${'['.repeat(100_000)}${']'.repeat(100_000)}`;
    const deepDocument = signSegments(segment({ alg: 'EdDSA', kid: key.kid, typ: 'fonts+v1' }), encodeBase64Url(new TextEncoder().encode(deep)), key);
    expect(verifyCatalogueDocument(deepDocument, keys)).toMatchObject({ ok: false, reason: 'malformed' });
    const inherited = JSON.parse(`{"__proto__": {"serial": 5}, ${json(payload(2)).slice(1)}`);
    expect(readCataloguePayload(inherited).serial).toBe(2);
  });

  it('chooses by serial: an older fetched document loses, an equal one wins', () => {
    const at = (serial: number) => verifyCatalogueDocument(sign(payload(serial)), keys);
    const bad = verifyCatalogueDocument(sign(payload(9), stranger), keys);
    expect(chooseCatalogue(at(9), at(7))).toMatchObject({ use: { payload: { serial: 9 } }, write: false, rejected: 'stale' });
    expect(chooseCatalogue(at(7), at(9))).toMatchObject({ use: { payload: { serial: 9 } }, write: true });
    expect(chooseCatalogue(at(7), at(7))).toMatchObject({ use: { payload: { serial: 7 } }, write: false, rejected: null });
    expect(chooseCatalogue(at(7), bad)).toMatchObject({ use: { payload: { serial: 7 } }, write: false, rejected: 'unknown_kid' });
    expect(chooseCatalogue(bad, null)).toEqual({ use: null, write: false, rejected: null });
  });

  it('hashes files as git blobs', () => {
    expect(gitBlobSha1(new TextEncoder().encode('hello\n'))).toBe('ce013625030ba8dba906f756967f9e9ca394464a');
    expect(gitBlobSha1(new Uint8Array())).toBe('e69de29bb2d1d6434b8b29ae775ad8c2e48c5391');
  });

  it('picks the files of a download', () => {
    const family = readCataloguePayload(payload(1)).families[0];
    const names = (f: FamilyRecord, bold: boolean) => signedFilesFor(f, bold).map((x) => x.name);
    expect(names(family, false)).toEqual(['Lora-Regular.ttf']);
    expect(names(family, true)).toEqual(['Lora-Regular.ttf', 'Lora-Bold.ttf']);
    expect(names({ ...family, axes: [{ tag: 'wght', min: 400, max: 700 }] }, true)).toEqual(['Lora-Regular.ttf']);
    expect(names({ ...family, axes: [{ tag: 'wght', min: 400, max: 500 }] }, true)).toEqual(['Lora-Regular.ttf', 'Lora-Bold.ttf']);
    const italicOnly = { ...family, styles: [{ style: 'italic' as const, weight: 300, file: 'Lora-Bold.ttf' }] };
    expect(names(italicOnly, true)).toEqual(['Lora-Bold.ttf']);
    const sameFile = { ...family, styles: [{ style: 'normal' as const, weight: 500, file: 'Lora-Regular.ttf' }, { style: 'normal' as const, weight: 700, file: 'Lora-Regular.ttf' }] };
    expect(names(sameFile, true)).toEqual(['Lora-Regular.ttf']);
    expect(() => signedFilesFor({ ...family, files: [] }, false)).toThrow('font family lora lists no usable file');
  });
});

function setup(routes: Record<string, Route> = {}, options: { enabled?: boolean } = {}) {
  const service = fontsService(routes);
  const storage = memoryStorage();
  const logged = log();
  const store = createDownloadedFontStore(storage);
  let now = 1_000 * DAY;
  const make = () =>
    createFontCatalogue({ fonts: service.fonts, storage, store, publicKeys: keys, log: logged, enabled: () => options.enabled ?? true, now: () => now });
  return { catalogue: make(), make, service, storage, logged, store, setNow: (t: number) => void (now = t) };
}

const filesRoutes = (files: [Uint8Array, Route?][]) =>
  Object.fromEntries(files.map(([bytes, route]) => [`/api/v1/fonts/files/${gitBlobSha1(bytes)}`, route ?? { status: 200, body: bytes }]));

describe('signed catalogue', () => {
  it('is off unless switched on', async () => {
    const { catalogue, service } = setup({ [PATH]: wrapper(sign(payload(1))) }, { enabled: false });
    await catalogue.open();
    expect(catalogue.getState().status).toBe('off');
    expect(service.requests).toEqual([]);
  });

  it('shows a fetched document, caches it, and sends its entity tag back from memory only', async () => {
    const text = sign(payload(4, { families: [lora(), lora({ id: 'hidden', name: 'Hidden' })], blocked: ['gone'] }));
    const { catalogue, make, service, storage, setNow } = setup({
      [PATH]: (tag) => (tag === '"v4"' ? { status: 304, etag: '"v4"' } : wrapper(text, '"v4"')),
    });
    await catalogue.open();
    expect(catalogue.getState()).toMatchObject({ status: 'ready', issuedAt: '2026-11-01T08:00:00Z' });
    expect(catalogue.getState().families.map((f) => f.id)).toEqual(['lora', 'hidden']);
    expect([...catalogue.getState().blocked]).toEqual(['gone']);
    expect(catalogue.sizeOf('lora', true)).toBe(200);
    expect(await storage.readText('local', CATALOGUE_CACHE)).toBe(text);

    await catalogue.open();
    setNow(1_001 * DAY);
    await catalogue.open();
    expect(catalogue.getState().status).toBe('ready');
    // A new start knows no tag and asks in full.
    await make().open();
    expect(service.requests).toEqual([`${PATH} -`, `${PATH} "v4"`, `${PATH} -`]);
  });

  it('keeps the cached serial 9 over a fetched serial 7 without rewriting the cache', async () => {
    const nine = sign(payload(9));
    const { catalogue, storage, logged } = setup({ [PATH]: wrapper(sign(payload(7, { families: [] }))) });
    await storage.writeText('local', CATALOGUE_CACHE, nine);
    await catalogue.open();
    expect(catalogue.getState()).toMatchObject({ status: 'ready', families: [{ id: 'lora' }] });
    expect(await storage.readText('local', CATALOGUE_CACHE)).toBe(nine);
    expect(logged.lines.map(([, f]) => f?.message)).toEqual(['the fetched catalogue was refused: stale']);
  });

  it.each([
    ['offline', 'offline' as Route, 'offline'],
    ['a 429', { status: 429 } as Route, 'unavailable'],
    ['a 304 with no cache', { status: 304 } as Route, 'unavailable'],
    ['a bad wrapper', { status: 200, body: json({ catalogue: 5 }) } as Route, 'unavailable'],
    ['an unknown kid', wrapper(sign(payload(3), stranger)) as Route, 'unavailable'],
    ['a broken relay', 'broken' as Route, 'unavailable'],
  ])('with no cache, %s leaves it %s, shows nothing and caches nothing', async (_name, route, status) => {
    const { catalogue, storage } = setup({ [PATH]: route });
    await catalogue.open();
    expect(catalogue.getState()).toMatchObject({ status, families: [], issuedAt: null });
    expect(await storage.readText('local', CATALOGUE_CACHE)).toBeNull();
  });

  it('works offline from a cached document, and refuses a cache that does not verify', async () => {
    const { catalogue, storage } = setup({ [PATH]: 'offline' });
    await storage.writeText('local', CATALOGUE_CACHE, sign(payload(2)));
    await catalogue.open();
    expect(catalogue.getState()).toMatchObject({ status: 'ready', families: [{ id: 'lora' }] });

    const tampered = setup({ [PATH]: 'offline' });
    await tampered.storage.writeText('local', CATALOGUE_CACHE, sign(payload(2), stranger));
    await tampered.catalogue.open();
    expect(tampered.catalogue.getState()).toMatchObject({ status: 'offline', families: [] });
  });

  it('downloads checked files with the licence, and adds bold later', async () => {
    const { catalogue, service, storage } = setup({ [PATH]: wrapper(sign(payload(1))), ...filesRoutes([[regular], [boldFace], [licence]]) });
    await catalogue.open();
    expect(await catalogue.preview('lora', true)).toEqual({ regular, size: 200 });
    const record = await catalogue.download('lora');
    expect(record).toMatchObject({
      familyId: 'lora',
      name: 'Lora',
      designer: 'Cyreal',
      categories: ['SERIF'],
      files: { regular: 'Lora-Regular.ttf', licence: 'OFL.txt' },
      bytes: 90 + licence.byteLength,
    });
    expect('origin' in record).toBe(false);
    expect(await catalogue.preview('lora', true)).toEqual({ regular, size: 110 });
    service.requests.length = 0;
    const withBold = await catalogue.download('lora', { bold: true });
    expect(service.requests).toEqual([`/api/v1/fonts/files/${gitBlobSha1(boldFace)} -`]);
    expect(withBold.files).toEqual({ regular: 'Lora-Regular.ttf', bold: 'Lora-Bold.ttf', licence: 'OFL.txt' });
    expect(await catalogue.readDownloaded('lora')).toMatchObject({ regular, bold: boldFace, licenceText: 'SIL Open Font License' });
    expect(await storage.readBytes('local', 'fonts/lora/Lora-Bold.ttf')).toEqual(boldFace);
  });

  it.each([
    ['with the right size but another hash', { status: 200, body: fontBytes('lora forged', 90) }, 'font file Lora-Regular.ttf does not match the signed list'],
    ['one byte short', { status: 200, body: regular.subarray(1) }, 'font file Lora-Regular.ttf does not match the signed list'],
    ['a 404', { status: 404 }, 'font file Lora-Regular.ttf: HTTP 404'],
  ])('does not store a file %s', async (_name, route, message) => {
    const { catalogue, storage } = setup({ [PATH]: wrapper(sign(payload(1))), ...filesRoutes([[regular, route as Route], [licence]]) });
    await catalogue.open();
    await expect(catalogue.download('lora')).rejects.toThrow(message);
    expect(await storage.readBytes('local', 'fonts/lora/Lora-Regular.ttf')).toBeNull();
    expect(await storage.readText('local', DOWNLOADED_INDEX)).toBeNull();
    await expect(catalogue.download('nosuch')).rejects.toThrow('font family nosuch is not in the list');
  });

  it('hides a family blocked by a newer document, from the list and from downloads, but keeps its files', async () => {
    const { catalogue, service, storage } = setup({ [PATH]: wrapper(sign(payload(1))), ...filesRoutes([[regular], [licence]]) });
    await catalogue.open();
    await catalogue.download('lora');
    service.routes[PATH] = wrapper(sign(payload(2, { families: [], blocked: ['lora'] })));
    await catalogue.refresh();
    expect(catalogue.getState().families).toEqual([]);
    expect(catalogue.family('lora')).toBeUndefined();
    expect(catalogue.downloaded()).toEqual([]);
    expect(await storage.readBytes('local', 'fonts/lora/Lora-Regular.ttf')).toEqual(regular);
    await expect(catalogue.download('lora')).rejects.toThrow('is not in the list');
  });

  it('lists families named like inherited members without confusing them with the map', async () => {
    const families = [lora({ id: '__proto__', name: 'Proto' }), lora({ id: 'constructor', name: 'Maker' })];
    const { catalogue, storage } = setup({ [PATH]: wrapper(sign(payload(1, { families }))), ...filesRoutes([[regular], [licence]]) });
    await catalogue.open();
    expect(catalogue.getState().families.map((f) => f.name)).toEqual(['Proto', 'Maker']);
    expect(catalogue.family('toString')).toBeUndefined();
    await catalogue.download('__proto__');
    expect(catalogue.downloaded().map((r) => r.familyId)).toEqual(['__proto__']);
    expect(await storage.readBytes('local', 'fonts/__proto__/Lora-Regular.ttf')).toEqual(regular);
  });

  it('reads a payload of 10,000 families', () => {
    const families = Array.from({ length: 10_000 }, (_, i) => lora({ id: `family_${i}`, name: `Family ${i}` }));
    const read = readCataloguePayload(JSON.parse(json(payload(1, { families }))));
    expect(read.families).toHaveLength(10_000);
    expect(read.families[9_999].name).toBe('Family 9999');
  });
});
