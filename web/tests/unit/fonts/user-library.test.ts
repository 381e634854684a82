import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { loadBrotliDecode } from '../../../src/fonts/brotli';
import { createLetteringServices } from '../../../src/fonts/letteringServices';
import { createUserFontLibrary, createUserFonts } from '../../../src/fonts/userFontLibrary';
import { builtInPayload } from '../../../src/remote-config';
import { USER_FONT_INDEX, userFontId, userFontPath } from '../../../src/fonts/userFontRecords';
import { createMemoryStorage } from '../../../src/services/fake/memoryStorage';
import type { StorageService } from '../../../src/services/storage';

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../fixtures/fonts/${name}`, import.meta.url)));
const dejavu = fixture('dejavu-sans.ttf');
const ofl = fixture('ofl-editable.ttf');

function library(options: { storage?: StorageService; maxBytes?: number } = {}) {
  const storage = options.storage ?? createMemoryStorage();
  const lib = createUserFontLibrary({
    storage,
    maxBytes: () => options.maxBytes ?? 20_971_520,
    brotli: loadBrotliDecode,
    now: () => new Date('2026-01-02T03:04:05Z'),
  });
  return { storage, lib };
}

describe('adding font files', () => {
  it('keeps the bytes under their id and a record of what the font says', async () => {
    const { storage, lib } = library();
    const answer = await lib.add('Licensed.ttf', ofl);
    expect(answer).toMatchObject({ ok: true, existed: false });
    if (!answer.ok) return;
    expect(answer.record).toEqual({
      id: userFontId(ofl),
      family: 'DejaVu Sans',
      style: 'Book',
      fileName: 'Licensed.ttf',
      format: 'truetype',
      embedding: 'editable',
      bytes: ofl.length,
      addedAt: '2026-01-02T03:04:05.000Z',
      licence: expect.objectContaining({ id: 'OFL-1.1', url: 'https://openfontlicense.org' }),
    });
    expect(await storage.readBytes('local', userFontPath(answer.record.id))).toEqual(ofl);
    // One-space indentation, as the index is kept.
    const text = (await storage.readText('local', USER_FONT_INDEX))!;
    expect(text).toBe(JSON.stringify([answer.record], null, 1));
    expect(await lib.read(answer.record.id)).toEqual({ record: answer.record, bytes: ofl });
  });

  it('answers the existing record for the same bytes under another name, writing nothing', async () => {
    const { storage, lib } = library();
    const first = await lib.add('a.ttf', dejavu);
    const write = vi.spyOn(storage, 'writeText');
    const again = await lib.add('renamed.otf', dejavu.slice());
    expect(again).toEqual({ ok: true, record: first.ok && first.record, existed: true });
    expect(write).not.toHaveBeenCalled();
    expect(await lib.list()).toHaveLength(1);
  });

  it('stores a WOFF2 file converted, under the id of the converted bytes', async () => {
    const { storage, lib } = library();
    const answer = await lib.add('DejaVu.woff2', fixture('dejavu-sans.woff2'));
    if (!answer.ok) throw new Error(answer.reason);
    expect(answer.record.format).toBe('woff2');
    const stored = (await storage.readBytes('local', userFontPath(answer.record.id)))!;
    expect(String.fromCharCode(...stored.subarray(0, 4))).not.toBe('wOF2');
    expect(answer.record.id).toBe(userFontId(stored));
    expect(answer.record.bytes).toBe(stored.length);
  });

  const ttc = new Uint8Array([...'ttcf'].map((c) => c.charCodeAt(0)).concat(Array(60).fill(0)));
  const brokenWoff2 = fixture('dejavu-sans.woff2').slice(0, 200);
  it.each([
    ['tooBig', 'over the limit', dejavu, 65_536],
    ['collection', 'a collection', ttc, undefined],
    ['notAFont', 'a PDF', new TextEncoder().encode('%PDF-1.7 ...'), undefined],
    ['notAFont', 'a TrueType header over garbage', new Uint8Array([0, 1, 0, 0, 0, 9, 1, 2, 3]), undefined],
    ['unreadable', 'a WOFF2 cut short', brokenWoff2, undefined],
    ['noLetters', 'a font whose letters are empty', fixture('empty-letters.ttf'), undefined],
  ])('refuses with %s for %s, leaving the library unchanged', async (reason, _what, bytes, maxBytes) => {
    const { storage, lib } = library({ maxBytes: maxBytes ?? 20_971_520 });
    const big = maxBytes ? new Uint8Array(maxBytes + 1) : bytes;
    big.set(bytes.subarray(0, big.length));
    expect(await lib.add('x.ttf', big)).toEqual({ ok: false, reason });
    expect(await lib.list()).toEqual([]);
    expect(await storage.list('local', 'fonts/user')).toEqual([]);
  });

  it('reads the size limit at each add', async () => {
    let limit = 67_108_864;
    const lib = createUserFontLibrary({ storage: createMemoryStorage(), maxBytes: () => limit, brotli: loadBrotliDecode });
    limit = 65_536;
    const padded = new Uint8Array(limit + 1);
    padded.set(dejavu);
    expect(await lib.add('a.ttf', padded)).toEqual({ ok: false, reason: 'tooBig' });
  });
});

describe('saving the index', () => {
  function failingIndex() {
    const storage = createMemoryStorage();
    let failIndex = false;
    const writeText = storage.writeText.bind(storage);
    storage.writeText = (root, path, text) => (failIndex && path === USER_FONT_INDEX ? Promise.reject(new Error('disk full')) : writeText(root, path, text));
    return { storage, fail: (on: boolean) => (failIndex = on) };
  }

  it('rolls back a failed save: the record is not listed and its file is deleted', async () => {
    const { storage, fail } = failingIndex();
    const { lib } = library({ storage });
    const kept = await lib.add('a.ttf', dejavu);
    const revision = lib.revision();
    fail(true);
    expect(await lib.add('b.ttf', ofl)).toEqual({ ok: false, reason: 'saveFailed' });
    expect((await lib.list()).map((r) => r.id)).toEqual([kept.ok && kept.record.id]);
    expect(await storage.readBytes('local', userFontPath(userFontId(ofl)))).toBeNull();
    expect(lib.revision()).toBe(revision);
    // Removing and switching sharing also leave things as they were.
    expect(await lib.remove(userFontId(dejavu))).toBe(false);
    expect(await lib.setShareInCharts(userFontId(dejavu), true)).toBe(false);
    expect(await lib.read(userFontId(dejavu))).not.toBeNull();
    fail(false);
    expect(await lib.add('b.ttf', ofl)).toMatchObject({ ok: true, existed: false });
  });

  it('a failing font write answers saveFailed without touching the index', async () => {
    const storage = createMemoryStorage();
    storage.writeBytes = () => Promise.reject(new Error('no space'));
    const { lib } = library({ storage });
    expect(await lib.add('a.ttf', dejavu)).toEqual({ ok: false, reason: 'saveFailed' });
    expect(await storage.readText('local', USER_FONT_INDEX)).toBeNull();
  });

  it('runs concurrent changes one after another', async () => {
    const { lib } = library();
    const answers = await Promise.all([lib.add('a.ttf', dejavu), lib.add('b.ttf', dejavu), lib.add('c.ttf', ofl)]);
    expect(answers.map((a) => a.ok && a.existed)).toEqual([false, true, false]);
    expect(await lib.list()).toHaveLength(2);
  });

  it('copies a damaged index aside before the first save replaces it', async () => {
    const storage = createMemoryStorage();
    await storage.writeText('local', USER_FONT_INDEX, '[{"id": "user:0000');
    const { lib } = library({ storage });
    expect(await lib.list()).toEqual([]);
    await lib.add('a.ttf', dejavu);
    expect(await storage.readText('local', 'fonts/user/index.damaged.json')).toBe('[{"id": "user:0000');
  });

  it('changes nothing while the index cannot be read, so a passing failure cannot drop every font', async () => {
    const storage = createMemoryStorage();
    const readText = storage.readText.bind(storage);
    let broken = true;
    storage.readText = (root, path) => (broken ? Promise.reject(new Error('EIO')) : readText(root, path));
    await readText('local', 'x'); // the store works; only reading the index fails
    await storage.writeText('local', USER_FONT_INDEX, '[]');
    const { lib } = library({ storage });
    expect(await lib.list()).toEqual([]);
    expect(await lib.add('a.ttf', dejavu)).toEqual({ ok: false, reason: 'saveFailed' });
    expect(await storage.readText('local', USER_FONT_INDEX).catch(() => 'unreadable')).toBe('unreadable');
    broken = false;
    expect(await lib.add('a.ttf', dejavu)).toMatchObject({ ok: true });
  });
});

describe('the library afterwards', () => {
  it('reads a font whose file no longer hashes to its id as missing', async () => {
    const { storage, lib } = library();
    const added = await lib.add('a.ttf', dejavu);
    if (!added.ok) throw new Error(added.reason);
    const changed = dejavu.slice();
    changed[100] ^= 1;
    await storage.writeBytes('local', userFontPath(added.record.id), changed);
    expect(await lib.read(added.record.id)).toBeNull();
    await storage.remove('local', userFontPath(added.record.id));
    expect(await lib.read(added.record.id)).toBeNull();
  });

  it('sets sharing and a missing licence, notifying listeners on each saved change', async () => {
    const { lib } = library();
    const added = await lib.add('a.ttf', dejavu);
    if (!added.ok) throw new Error(added.reason);
    const heard = vi.fn();
    lib.subscribe(heard);
    const id = added.record.id;
    // DejaVu states its own licence, so it is not missing.
    expect(await lib.setLicenceIfMissing(id, { copyright: 'Other' })).toBe(false);
    expect(await lib.setShareInCharts(id, true)).toBe(true);
    expect(await lib.setShareInCharts(id, true)).toBe(false);
    expect(lib.cached()[0].shareInCharts).toBe(true);
    expect(await lib.remove(id)).toBe(true);
    expect(await lib.read(id)).toBeNull();
    expect(heard).toHaveBeenCalledTimes(2);
  });

  it('fills in a licence only for a record read without one', async () => {
    const storage = createMemoryStorage();
    const id = userFontId(dejavu);
    await storage.writeText('local', USER_FONT_INDEX, JSON.stringify([{ id, family: 'Old', licence: {} }]));
    const { lib } = library({ storage });
    expect(await lib.setLicenceIfMissing(id, { copyright: 'C', url: 'javascript:alert(1)' })).toBe(true);
    expect((await lib.list())[0].licence).toEqual({ copyright: 'C' });
  });

  it('reads a hand-edited index strictly: unknown permissions are the strictest, repeats and junk dropped', async () => {
    const storage = createMemoryStorage();
    const id = userFontId(dejavu);
    await storage.writeText(
      'local',
      USER_FONT_INDEX,
      JSON.stringify([{ id, family: 'X'.repeat(500), embedding: 'anything', format: '../x', licence: { id: 'OFL-1.1', url: 'javascript:x' }, shareInCharts: 'yes' }, { id, family: 'Again' }, { __proto__: null, id: 'user:1', family: 'F' }]),
    );
    const { lib } = library({ storage });
    const [only, ...rest] = await lib.list();
    expect(rest).toEqual([]);
    expect(only).toMatchObject({ family: 'X'.repeat(100), embedding: 'restricted', format: 'truetype', licence: { id: 'OFL-1.1' } });
    expect(only.shareInCharts).toBeUndefined();
  });
});

describe('the user fonts of the application core', () => {
  it('takes the limit at each add and reads the picked file; no picker without the shell’s files', async () => {
    let max = 65_536;
    const files = {
      pickFile: vi.fn(async () => ({ path: '/fonts/DejaVu.ttf', name: 'DejaVu.ttf' })),
      read: vi.fn(async () => dejavu),
    };
    const fonts = createUserFonts({
      storage: createMemoryStorage(),
      files,
      maxBytes: () => max,
      brotli: loadBrotliDecode,
    });
    const picked = await fonts.pick!({ title: 't', filterName: 'f', extensions: ['ttf'], allFilesName: 'a' });
    expect(picked).toEqual({ name: 'DejaVu.ttf', bytes: dejavu });
    const padded = new Uint8Array(70_000);
    padded.set(dejavu);
    expect(await fonts.library.add('a.ttf', padded)).toEqual({ ok: false, reason: 'tooBig' });
    max = 20_971_520;
    expect(await fonts.library.add('a.ttf', dejavu)).toMatchObject({ ok: true });
    expect(createUserFonts({ storage: createMemoryStorage(), files: null, maxBytes: () => undefined, brotli: loadBrotliDecode }).pick).toBeNull();
  });

  it('are the lettering services’ user fonts, serving the loader from the library under the configured limit', async () => {
    const flags = { ...builtInPayload({ webHost: '' }).flags.lettering, userFontMaxBytes: 65_536 };
    const lettering = createLetteringServices({
      config: () => flags,
      storage: createMemoryStorage(),
      files: null,
      systemFonts: null,
      fetchAsset: async () => ({ ok: false, status: 404, arrayBuffer: async () => new ArrayBuffer(0) }),
      log: { warn: () => undefined },
    });
    const padded = new Uint8Array(70_000);
    padded.set(dejavu);
    expect(await lettering.userFonts.library.add('a.ttf', padded)).toEqual({ ok: false, reason: 'tooBig' });
    flags.userFontMaxBytes = 20_971_520;
    await lettering.userFonts.library.add('a.ttf', dejavu);
    expect(await lettering.sources.user(userFontId(dejavu))).toEqual({ bytes: dejavu, name: 'DejaVu Sans' });
    expect(lettering.userFonts.pick).toBeNull();
  });
});
