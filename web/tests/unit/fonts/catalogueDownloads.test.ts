import { describe, expect, it } from 'vitest';
import { browsedCatalogue, createWebFontCatalogues } from '../../../src/fonts/catalogueChoice';
import type { FontCatalogue } from '../../../src/fonts/catalogueSigned';
import type { DownloadRecord } from '../../../src/fonts/catalogueTypes';
import { createDownloadedFontStore, DOWNLOADED_INDEX, readDownloadIndex } from '../../../src/fonts/downloadedFonts';
import type { FontsourceList } from '../../../src/fonts/fontsourceList';
import { createLetteringServices } from '../../../src/fonts/letteringServices';
import { builtInPayload } from '../../../src/remote-config';
import { keyMap, testKey } from '../remote-config/signing';
import { fontBytes, fontsService, json, log, memoryStorage } from './catalogueService';

const record = (familyId: string, files: DownloadRecord['files'] = { regular: 'a-400-normal.ttf' }): DownloadRecord => ({
  familyId,
  name: familyId.toUpperCase(),
  license: 'OFL-1.1',
  designer: '',
  categories: ['SERIF'],
  files,
  bytes: 10,
  downloadedAt: '2026-12-01T00:00:00.000Z',
});

describe('downloaded fonts index', () => {
  it('keeps only entries whose names pass the writing rules', () => {
    const text = `[
      {"name": "no id"},
      {"familyId": 7},
      {"familyId": "../../config", "files": {"regular": "x.ttf"}},
      {"familyId": "abc", "files": {"regular": "../../../settings.json", "bold": "Abc-Bold.ttf", "licence": "LICENSE",
        "italic": "sub/dir.ttf", "boldItalic": "..ttf", "__proto__": "evil.ttf", "extra": "x.ttf"}},
      {"familyId": "abc", "name": "second"},
      {"familyId": "__proto__", "files": {"regular": "P.otf"}, "bytes": -4, "categories": "SERIF"}
    ]`;
    const records = readDownloadIndex(text);
    expect(records.map((r) => [r.familyId, r.files, r.bytes, r.categories])).toEqual([
      ['abc', { bold: 'Abc-Bold.ttf', licence: 'LICENSE' }, 0, []],
      ['__proto__', { regular: 'P.otf' }, 0, []],
    ]);
    for (const unreadable of [null, '', '{', '{"familyId": "abc"}', 'null']) expect(readDownloadIndex(unreadable)).toEqual([]);
  });

  it('deletes only inside the family folder, whatever the index says', async () => {
    const storage = memoryStorage();
    const removed: string[] = [];
    const watched = { ...storage, remove: async (root: string, path: string) => void removed.push(`${root}:${path}`) };
    await storage.writeText(
      'local',
      DOWNLOADED_INDEX,
      json([{ familyId: 'abc', files: { regular: '../../../../home/user/.bashrc', bold: 'B.ttf', licence: 'B.ttf' } }]),
    );
    const store = createDownloadedFontStore(watched);
    await store.remove('abc');
    expect(removed).toEqual(['local:fonts/abc/B.ttf']);
    expect(await store.load()).toEqual([]);
    await expect(store.writeFile('abc', '../x.ttf', new Uint8Array(1))).rejects.toThrow('is not a font file name');
    await expect(store.writeFile('../abc', 'x.ttf', new Uint8Array(1))).rejects.toThrow('is not a font family id');
  });

  it('queues changes so none is lost, and a failed write does not stop the queue', async () => {
    const storage = memoryStorage();
    let failNext = false;
    const flaky = {
      ...storage,
      writeText: async (root: string, path: string, text: string) => {
        if (failNext) {
          failNext = false;
          throw new Error('disk full');
        }
        return storage.writeText(root, path, text);
      },
    };
    const store = createDownloadedFontStore(flaky);
    await Promise.all(['aa', 'bb', 'cc', 'dd'].map((id) => store.put(record(id))));
    expect((await store.load()).map((r) => r.familyId)).toEqual(['aa', 'bb', 'cc', 'dd']);
    failNext = true;
    await expect(store.put(record('ee'))).rejects.toThrow('disk full');
    await store.forget('bb');
    const text = (await storage.readText('local', DOWNLOADED_INDEX))!;
    expect(text).toBe(JSON.stringify(JSON.parse(text), null, 1));
    expect(readDownloadIndex(text).map((r) => r.familyId)).toEqual(['aa', 'cc', 'dd', 'ee']);
  });

  it('reads a family only when its regular file can be read', async () => {
    const storage = memoryStorage();
    const store = createDownloadedFontStore(storage);
    await store.put(record('abc', { regular: 'R.ttf', italic: 'I.ttf', licence: 'LICENSE' }));
    expect(await store.read('abc')).toBeNull();
    await store.writeFile('abc', 'R.ttf', fontBytes('r'));
    await store.writeFile('abc', 'LICENSE', new TextEncoder().encode('Licence ✓'));
    expect(await store.read('abc')).toMatchObject({ regular: fontBytes('r'), bold: null, italic: null, licenceText: 'Licence ✓' });
    expect(await store.read('nosuch')).toBeNull();
  });
});

describe('which catalogue is browsed', () => {
  const catalogue = { kind: 'signed' } as unknown as FontCatalogue;
  const fontsource = { kind: 'list' } as unknown as FontsourceList;
  it.each([
    [true, true, catalogue, fontsource, catalogue],
    [true, true, null, fontsource, fontsource],
    [false, true, catalogue, fontsource, fontsource],
    [true, false, catalogue, fontsource, catalogue],
    [false, false, catalogue, fontsource, null],
    [true, false, null, fontsource, null],
  ])('moreFonts %s, fontsource %s', (signedCatalogue, webFonts, c, f, expected) => {
    expect(browsedCatalogue({ signedCatalogue, webFonts }, c, f)).toBe(expected);
  });
});

describe('the web font catalogues together', () => {
  const regular = fontBytes('regular');
  const routes = {
    '/api/v1/fonts/google': { status: 200, body: json({ families: [{ id: 'ab-c', family: 'Abc', license: 'OFL-1.1', subsets: ['latin'], weights: [400] }] }) },
    '/api/v1/fonts/google/ab-c/latin-400-normal.ttf': { status: 200, body: regular },
  };

  it('share one store, which the font loader reads whichever catalogue is browsed, or none', async () => {
    const storage = memoryStorage();
    let switches = { signedCatalogue: false, webFonts: true };
    const make = (fonts: ReturnType<typeof fontsService>['fonts'] | null) =>
      createWebFontCatalogues({ fonts, storage, publicKeys: keyMap(testKey(3)), log: log(), switches: () => switches });
    const web = make(fontsService(routes).fonts);
    expect(web.downloads.browsed()).toBe(web.fontsource);
    await web.fontsource!.open();
    await web.fontsource!.download('abc');
    expect(await web.downloads.faces('abc')).toEqual({ regular, bold: null, italic: null, boldItalic: null, name: 'Abc' });

    switches = { signedCatalogue: true, webFonts: false };
    expect(web.downloads.browsed()).toBe(web.catalogue);
    expect((await web.downloads.read('abc'))?.regular).toEqual(regular);

    const bare = make(null);
    expect([bare.catalogue, bare.fontsource, bare.downloads.browsed()]).toEqual([null, null, null]);
    expect((await bare.downloads.faces('abc'))?.name).toBe('Abc');
    expect(await bare.downloads.faces('nosuch')).toBeNull();
  });
});

describe('the lettering services at boot', () => {
  it('hold both catalogues, switched by the configuration at each use, and give the loader downloaded faces', async () => {
    const flags = { ...builtInPayload({ webHost: '' }).flags.lettering };
    const storage = memoryStorage();
    const earlier = createDownloadedFontStore(storage);
    await earlier.writeFile('abc', 'R.ttf', fontBytes('r'));
    await earlier.put(record('abc', { regular: 'R.ttf' }));
    const lettering = createLetteringServices({
      config: () => flags,
      storage,
      fonts: fontsService({}).fonts,
      publicKeys: keyMap(testKey(3)),
      systemFonts: null,
      fetchAsset: async () => ({ ok: false, status: 404, arrayBuffer: async () => new ArrayBuffer(0) }),
      log: log(),
    });
    expect(lettering.downloads.browsed()).toBe(lettering.fontsource);
    flags.moreFonts = true;
    expect(lettering.downloads.browsed()).toBe(lettering.catalogue);
    await lettering.catalogue!.open();
    expect(lettering.catalogue!.getState().status).toBe('unavailable');
    flags.moreFonts = false;
    flags.fontsource = false;
    await lettering.fontsource!.open();
    expect(lettering.fontsource!.getState().status).toBe('off');
    expect(await lettering.sources.downloaded('abc')).toMatchObject({ regular: fontBytes('r'), name: 'ABC' });
  });
});
