import { describe, expect, it } from 'vitest';
import { createDownloadedFontStore, DOWNLOADED_INDEX } from '../../../src/fonts/downloadedFonts';
import {
  chooseWeights,
  filesOfEntry,
  previewName,
  readFontsourceEntries,
  readFontsourceEntry,
  SAMPLE_BASE,
  sampleText,
} from '../../../src/fonts/fontsourceEntries';
import { createFontsourceList, FONTSOURCE_CACHE, FontFileHttpError } from '../../../src/fonts/fontsourceList';
import { fontBytes, fontsService, json, log, memoryStorage, type Route } from './catalogueService';

const base = { id: 'open-sans', family: 'Open Sans', license: 'OFL-1.1', subsets: ['latin', 'greek'], weights: [400, 700], category: 'sans-serif' };
const LIST = '/api/v1/fonts/google';
const DAY = 86_400_000;

describe('family list entries', () => {
  it.each([
    ['a plain entry', {}, { id: 'open-sans', defSubset: 'latin', styles: ['normal'], category: 'sans-serif' }],
    ['type google', { type: 'google' }, { type: 'google' }],
    ['family trimmed', { family: '  Open Sans ' }, { family: 'Open Sans' }],
    ['weights sorted, repeats and odd values dropped', { weights: [700, 400, 400, 450, 1100, '500', 1000] }, { weights: [400, 700, 1000] }],
    ['styles kept normal then italic', { styles: ['italic', 'oblique', 'normal'] }, { styles: ['normal', 'italic'] }],
    ['defSubset kept when listed', { defSubset: 'greek' }, { defSubset: 'greek' }],
    ['defSubset falls back to latin', { defSubset: 'cyrillic' }, { defSubset: 'latin' }],
    ['else the first subset', { subsets: ['greek', 'symbols2', 'Bad'], defSubset: 7 }, { defSubset: 'greek', subsets: ['greek', 'symbols2'] }],
    ['odd category is other', { category: 'Sans Serif' }, { category: 'other' }],
    ['variable object means true', { variable: { wght: {} } }, { variable: true }],
    ['feel in the known order, unknown dropped', { feel: ['Business', 'Weird', 'Cute', 'Playful'] }, { feel: ['Playful', 'Cute', 'Business'] }],
    ['optional facts kept when valid', { pixel: true, hasLowercase: false, widthClass: 'wide', minRows: 9 }, { pixel: true, hasLowercase: false, widthClass: 'wide', minRows: 9 }],
    ['minRows null kept', { minRows: null }, { minRows: null }],
  ])('keeps %s', (_name, change, expected) => {
    expect(readFontsourceEntry({ ...base, ...change })).toMatchObject(expected);
  });

  it('leaves out optional facts that break their rules', () => {
    const entry = readFontsourceEntry({ ...base, pixel: 'yes', widthClass: 'huge', minRows: 30, feel: ['Odd'], variable: 'no' })!;
    expect(['pixel', 'widthClass', 'minRows', 'feel', 'variable'].filter((k) => k in entry)).toEqual([]);
  });

  it.each([
    ['another type', { type: 'adobe' }],
    ['an id with capitals', { id: 'Open-Sans' }],
    ['an id beginning with a hyphen', { id: '-open' }],
    ['an id of 82 characters', { id: 'a'.repeat(82) }],
    ['icons', { id: 'material-icons' }],
    ['symbols', { id: 'material-symbols-outlined' }],
    ['emoji', { id: 'noto-color-emoji' }],
    ['noto emoji', { id: 'noto-emoji' }],
    ['sans symbols', { id: 'noto-sans-symbols-2' }],
    ['a blank family', { family: '   ' }],
    ['markup in the family', { family: 'Open <b>Sans</b>' }],
    ['a control character', { family: 'Open\u0007Sans' }],
    ['a family of 101 characters', { family: 'F'.repeat(101) }],
    ['another licence', { license: 'GPL-3.0' }],
    ['no subsets', { subsets: 'latin' }],
    ['only symbol subsets', { subsets: ['symbols', 'symbols2', 'emoji', 'math', 'music'] }],
    ['no usable weight', { weights: [450, 50] }],
    ['styles without normal', { styles: ['italic'] }],
    ['category icons', { category: 'icons' }],
    ['not an object', null],
  ])('skips %s', (_name, change) => {
    expect(readFontsourceEntry(change === null ? null : { ...base, ...change })).toBeNull();
  });

  it('keeps the first of two ids that differ only by hyphens, and is safe with inherited names', () => {
    const entries = readFontsourceEntries([
      { ...base, id: 'ab-cd', family: 'First' },
      { ...base, id: 'abc-d', family: 'Second' },
      { ...base, id: 'proto', family: '__proto__' },
      { ...base, id: 'constructor', family: 'constructor' },
      JSON.parse('{"__proto__": {"id": "x"}, "id": "hidden", "family": "H", "license": "OFL-1.1", "subsets": ["latin"], "weights": [400]}'),
    ]);
    expect(entries.map((e) => [e.id, e.family])).toEqual([
      ['ab-cd', 'First'],
      ['proto', '__proto__'],
      ['constructor', 'constructor'],
      ['hidden', 'H'],
    ]);
  });

  it.each([
    [[400, 700], 400, 700],
    [[300, 500], 300, null],
    [[100, 900], 100, 900],
    [[500, 600], 500, 600],
    [[700], 700, null],
    [[200, 300, 600, 800], 300, 800],
    [[400, 600, 700, 900], 400, 700],
  ])('weights %j: regular %d, bold %s', (weights, regular, bold) => {
    expect(chooseWeights(weights)).toEqual({ regular, bold });
  });

  it('gives files for the asked faces', () => {
    const entry = readFontsourceEntry({ ...base, styles: ['normal', 'italic'] })!;
    expect(filesOfEntry(entry, true, true)).toEqual({
      regular: 'latin-400-normal.ttf',
      bold: 'latin-700-normal.ttf',
      italic: 'latin-400-italic.ttf',
      boldItalic: 'latin-700-italic.ttf',
    });
    expect(filesOfEntry(entry, false, true)).toEqual({ regular: 'latin-400-normal.ttf', italic: 'latin-400-italic.ttf' });
    const upright = readFontsourceEntry({ ...base, weights: [300, 500] })!;
    expect(filesOfEntry(upright, true, true)).toEqual({ regular: 'latin-300-normal.ttf' });
  });
});

describe('preview subsets', () => {
  it('names the distinct printable code points in order', () => {
    expect(previewName('BA AB\n\u0085\uFEFF😀')).toBe('preview-41-42-1f600.ttf');
    expect(previewName(' \t\n')).toBeNull();
    const letters = Array.from({ length: 200 }, (_, i) => String.fromCodePoint(0x4e00 + i)).join('');
    expect(previewName(letters)).toBeNull();
    expect(previewName(letters.slice(0, 128))).toMatch(/^preview-4e00-.*-4e7f\.ttf$/);
  });

  it('builds the sample from the fixed characters and up to 53 typed extras', () => {
    expect(SAMPLE_BASE).toHaveLength(75);
    expect(sampleText('Aé é\u0001ñ')).toBe(`${SAMPLE_BASE}éñ`);
    const typed = Array.from({ length: 80 }, (_, i) => String.fromCodePoint(0x3041 + i)).join('');
    const sample = sampleText(typed);
    expect([...sample]).toHaveLength(128);
    expect(previewName(sample)).not.toBeNull();
  });
});

function setup(routes: Record<string, Route> = {}, options: { enabled?: boolean; now?: number } = {}) {
  const service = fontsService(routes);
  const storage = memoryStorage();
  const logged = log();
  const store = createDownloadedFontStore(storage);
  let now = options.now ?? 1_000 * DAY;
  let enabled = options.enabled ?? true;
  const list = createFontsourceList({ fonts: service.fonts, storage, store, log: logged, enabled: () => enabled, now: () => now });
  return {
    list,
    service,
    storage,
    logged,
    store,
    setNow: (t: number) => void (now = t),
    setEnabled: (on: boolean) => void (enabled = on),
  };
}

const listAnswer = (...entries: unknown[]) => ({ status: 200, body: json({ families: entries }) });
const regular = fontBytes('open-sans regular', 100);
const bold = fontBytes('open-sans bold', 120);
const openSansFiles = {
  [LIST]: listAnswer(base),
  '/api/v1/fonts/google/open-sans/latin-400-normal.ttf': { status: 200, body: regular },
  '/api/v1/fonts/google/open-sans/latin-700-normal.ttf': { status: 200, body: bold },
  '/api/v1/fonts/google/open-sans/LICENSE': { status: 200, body: 'Open Font License' },
};

describe('family list', () => {
  it('is off when switched off, and fetches nothing', async () => {
    const { list, service } = setup({ [LIST]: listAnswer(base) }, { enabled: false });
    await list.open();
    expect(list.getState()).toMatchObject({ status: 'off', families: [] });
    expect(service.requests).toEqual([]);
  });

  it('shows nothing while switched off, and its list again when switched back on offline', async () => {
    const { list, service, setEnabled } = setup({ [LIST]: listAnswer(base) });
    await list.open();
    setEnabled(false);
    expect(list.getState()).toMatchObject({ status: 'off', families: [] });
    service.routes[LIST] = 'offline';
    setEnabled(true);
    await list.open();
    expect(list.getState()).toMatchObject({ status: 'ready', families: [{ id: 'opensans' }] });
  });

  it('fetches, shows and caches the list; a fresh cache is used without asking again', async () => {
    const first = setup({ [LIST]: { status: 200, body: json({ families: [base, { id: 'bad' }], feelSource: { id: 'mood-board', attribution: 'Tags by a friend' } }) } });
    await first.list.open();
    expect(first.list.getState()).toMatchObject({ status: 'ready', issuedAt: new Date(1_000 * DAY).toISOString() });
    expect(first.list.family('opensans')).toMatchObject({
      name: 'Open Sans',
      categories: ['SANS_SERIF'],
      styles: [
        { style: 'normal', weight: 400, file: 'latin-400-normal.ttf' },
        { style: 'normal', weight: 700, file: 'latin-700-normal.ttf' },
      ],
      files: [{ name: 'latin-400-normal.ttf' }, { name: 'latin-700-normal.ttf' }, { name: 'LICENSE', bytes: null, gitBlobSha1: null }],
      licenseFile: 'LICENSE',
    });
    expect(first.list.feelSource()).toEqual({ id: 'mood-board', attribution: 'Tags by a friend' });
    expect(first.list.sizeOf('opensans', true)).toBeUndefined();
    const cached = JSON.parse((await first.storage.readText('local', FONTSOURCE_CACHE))!);
    expect(cached.fetchedAt).toBe(1_000 * DAY);
    expect(cached.entries.map((e: { id: string }) => e.id)).toEqual(['open-sans']);

    // A second start under a day later reads the cache and does not ask.
    const again = setup({});
    await again.storage.writeText('local', FONTSOURCE_CACHE, JSON.stringify(cached));
    again.setNow(1_000 * DAY + DAY - 1);
    await again.list.open();
    expect(again.list.getState().status).toBe('ready');
    expect(again.service.requests).toEqual([]);
    // A day old: refreshed.
    again.setNow(1_000 * DAY + DAY);
    await again.list.open();
    expect(again.service.requests).toEqual([`${LIST} -`]);
  });

  it('keeps a good list when a refresh fails or brings only skipped families, and does not rewrite the cache', async () => {
    const { list, service, storage, setNow } = setup({ [LIST]: listAnswer(base) });
    await list.open();
    const cacheText = await storage.readText('local', FONTSOURCE_CACHE);
    for (const route of [listAnswer({ ...base, id: 'material-icons' }), { status: 429 }, 'offline' as const, { status: 200, body: '[' }]) {
      service.routes[LIST] = route;
      setNow(2_000 * DAY);
      await list.refresh();
      expect(list.getState().status).toBe('ready');
      expect(list.entries().map((e) => e.id)).toEqual(['open-sans']);
    }
    expect(await storage.readText('local', FONTSOURCE_CACHE)).toBe(cacheText);
  });

  it.each([
    ['offline', 'offline' as const, 'offline', 0],
    ['a 500', { status: 500 }, 'unavailable', 0],
    ['a broken relay', 'broken' as const, 'unavailable', 1],
    ['100,000-deep JSON', { status: 200, body: `{"families":${'['.repeat(100_000)}${']'.repeat(100_000)}}` }, 'unavailable', 0],
    ['invalid UTF-8', { status: 200, body: new Uint8Array([0x7b, 0xff, 0x7d]) }, 'unavailable', 1],
  ])('a first list that fails by %s is %s', async (_name, route, status, logs) => {
    const { list, logged } = setup({ [LIST]: route as Route });
    await list.open();
    expect(list.getState()).toMatchObject({ status, families: [] });
    expect(logged.lines.filter(([e]) => e === 'fonts.fontsource.failed')).toHaveLength(logs);
  });

  it('runs one refresh at a time and reads a big list in one pass', async () => {
    const many = Array.from({ length: 10_000 }, (_, i) => ({ ...base, id: `family-${i}`, family: `Family ${i}` }));
    const { list, service } = setup({ [LIST]: listAnswer(...many) });
    await Promise.all([list.refresh(), list.refresh(), list.open()]);
    expect(service.requests).toEqual([`${LIST} -`]);
    expect(list.getState().families).toHaveLength(10_000);
    expect(list.entry('family9999')?.family).toBe('Family 9999');
  });

  it('downloads a family with its licence, then adds bold without fetching the regular face again', async () => {
    const { list, service, storage, store } = setup(openSansFiles);
    await list.open();
    let heard = 0;
    list.subscribe(() => void heard++);
    const record = await list.download('opensans');
    expect(record).toMatchObject({
      familyId: 'opensans',
      name: 'Open Sans',
      license: 'OFL-1.1',
      designer: '',
      categories: ['SANS_SERIF'],
      files: { regular: 'latin-400-normal.ttf', licence: 'LICENSE' },
      bytes: 100 + 17,
      downloadedAt: new Date(1_000 * DAY).toISOString(),
    });
    expect(record.origin).toMatch(/Google Fonts.*Fontsource/);
    expect(await storage.readBytes('local', 'fonts/opensans/latin-400-normal.ttf')).toEqual(regular);
    expect(heard).toBe(1);

    service.requests.length = 0;
    const withBold = await list.download('opensans', { bold: true });
    expect(service.requests).toEqual(['/api/v1/fonts/google/open-sans/latin-700-normal.ttf -']);
    expect(withBold).toMatchObject({ files: { regular: 'latin-400-normal.ttf', bold: 'latin-700-normal.ttf', licence: 'LICENSE' }, bytes: 237 });
    const index = (await storage.readText('local', DOWNLOADED_INDEX))!;
    expect(index).toBe(JSON.stringify([withBold], null, 1));
    expect(list.downloaded()).toEqual([withBold]);

    const read = await list.readDownloaded('opensans');
    expect(read).toMatchObject({ regular, bold, italic: null, boldItalic: null, licenceText: 'Open Font License' });
    expect(await store.record('opensans')).toEqual(withBold);
  });

  it('runs two downloads of one family one after the other, so neither undoes the other', async () => {
    // The plain download asks for the licence first but hears last: without the queue it would drop the bold face.
    let licenceCalls = 0;
    const slowFirstLicence = async () => {
      if (licenceCalls++ === 0) await new Promise((resolve) => setTimeout(resolve, 30));
      return { status: 200, body: 'Open Font License' };
    };
    const { list } = setup({ ...openSansFiles, '/api/v1/fonts/google/open-sans/LICENSE': slowFirstLicence });
    await list.open();
    await Promise.all([list.download('opensans', { bold: true }), list.download('opensans')]);
    expect(list.downloaded()).toMatchObject([{ files: { regular: 'latin-400-normal.ttf', bold: 'latin-700-normal.ttf', licence: 'LICENSE' }, bytes: 237 }]);
  });

  it('downloads without a licence when its fetch fails, and refuses a family not in the list', async () => {
    const { list, logged } = setup({ ...openSansFiles, '/api/v1/fonts/google/open-sans/LICENSE': 'broken' });
    await list.open();
    expect((await list.download('opensans')).files).toEqual({ regular: 'latin-400-normal.ttf' });
    expect(logged.lines.map(([e]) => e)).toEqual(['fonts.fontsource.failed']);
    await expect(list.download('nosuch')).rejects.toThrow('font family nosuch is not in the list');
  });

  it.each([
    ['a 404', { status: 404 }, 'font file: HTTP 404'],
    ['HTML', { status: 200, body: '<html>nope</html>' }, 'font file is not a font'],
    ['11 bytes', { status: 200, body: fontBytes('x', 11) }, 'font file is not a font'],
    ['16 MiB and one byte', { status: 200, body: fontBytes('x', 16_777_217) }, 'font file is not a font'],
  ])('refuses a font file that is %s and stores nothing', async (_name, route, message) => {
    const { list, storage } = setup({ ...openSansFiles, '/api/v1/fonts/google/open-sans/latin-400-normal.ttf': route });
    await list.open();
    const failure = list.download('opensans');
    await expect(failure).rejects.toThrow(message);
    if (route.status === 404) await expect(failure).rejects.toBeInstanceOf(FontFileHttpError);
    expect(await storage.readText('local', DOWNLOADED_INDEX)).toBeNull();
  });

  it('fetches each file once at a time, keeps previews for the download, and forgets failures', async () => {
    let calls = 0;
    let fail = true;
    const { list, service } = setup({
      ...openSansFiles,
      '/api/v1/fonts/google/open-sans/latin-700-normal.ttf': () => {
        calls++;
        return fail ? { status: 503 } : { status: 200, body: bold };
      },
    });
    await list.open();
    await expect(list.preview('opensans', true)).rejects.toThrow('font file: HTTP 503');
    fail = false;
    const [a, b] = await Promise.all([list.preview('opensans', true), list.preview('opensans', true)]);
    expect(a).toEqual({ regular, size: 220 });
    expect(b.regular).toBe(a.regular);
    expect(calls).toBe(2);
    service.requests.length = 0;
    await list.download('opensans', { bold: true });
    expect(service.requests).toEqual(['/api/v1/fonts/google/open-sans/LICENSE -']);
    expect(await list.preview('opensans', true)).toEqual({ regular, size: 0 });
  });

  it('holds at most 40 fetched files, dropping the oldest', async () => {
    const routes: Record<string, Route> = { [LIST]: listAnswer(base) };
    const texts = Array.from({ length: 41 }, (_, i) => String.fromCodePoint(0x4e00 + i));
    for (const t of texts) routes[`/api/v1/fonts/google/open-sans/${previewName(t)}`] = { status: 200, body: fontBytes(t) };
    const { list, service } = setup(routes);
    await list.open();
    for (const t of texts) await list.previewFont('opensans', t);
    service.requests.length = 0;
    await list.previewFont('opensans', texts[40]);
    await list.previewFont('opensans', texts[1]);
    expect(service.requests).toEqual([]);
    await list.previewFont('opensans', texts[0]);
    expect(service.requests).toHaveLength(1);
  });

  it('previews a text from its subset, the full file on a 404, and passes other failures on', async () => {
    const subset = fontBytes('subset AB');
    const { list, service } = setup({ ...openSansFiles, '/api/v1/fonts/google/open-sans/preview-41-42.ttf': { status: 200, body: subset } });
    await list.open();
    expect(await list.previewFont('opensans', 'ABBA')).toEqual(subset);
    expect(await list.previewFont('opensans', 'XYZ')).toEqual(regular);
    service.routes['/api/v1/fonts/google/open-sans/preview-43.ttf'] = { status: 500 };
    await expect(list.previewFont('opensans', 'C')).rejects.toThrow('font file: HTTP 500');
    await list.download('opensans');
    service.requests.length = 0;
    expect(await list.previewFont('opensans', 'Q')).toEqual(regular);
    expect(service.requests).toEqual([]);
  });

  it('reads licence texts from the store, else from the service up to 256 KiB', async () => {
    const { list, service } = setup(openSansFiles);
    await list.open();
    expect(await list.licenceText('opensans')).toBe('Open Font License');
    service.routes['/api/v1/fonts/google/open-sans/LICENSE'] = { status: 200, body: 'x'.repeat(262_145) };
    expect(await list.licenceText('opensans')).toBeNull();
    service.routes['/api/v1/fonts/google/open-sans/LICENSE'] = 'offline';
    expect(await list.licenceText('opensans')).toBeNull();
    service.routes['/api/v1/fonts/google/open-sans/LICENSE'] = { status: 200, body: 'Stored licence' };
    await list.download('opensans');
    service.routes['/api/v1/fonts/google/open-sans/LICENSE'] = 'offline';
    expect(await list.licenceText('opensans')).toBe('Stored licence');
  });

  it('works offline from its cache and the store once downloaded', async () => {
    const online = setup(openSansFiles);
    await online.list.open();
    await online.list.download('opensans', { bold: true });
    // The same files on a later start with the network gone.
    const offline = createFontsourceList({
      fonts: fontsService({ [LIST]: 'offline' }).fonts,
      storage: online.storage,
      store: createDownloadedFontStore(online.storage),
      log: log(),
      enabled: () => true,
      now: () => 3_000 * DAY,
    });
    await offline.open();
    expect(offline.getState().status).toBe('ready');
    expect(offline.family('opensans')?.name).toBe('Open Sans');
    expect((await offline.readDownloaded('opensans'))?.bold).toEqual(bold);
    expect(offline.downloaded().map((r) => r.familyId)).toEqual(['opensans']);
  });

  it('removes a family: files, then record, and tells listeners', async () => {
    const { list, storage } = setup(openSansFiles);
    await list.open();
    await list.download('opensans', { bold: true });
    let heard = 0;
    list.subscribe(() => void heard++);
    await list.remove('opensans');
    expect(heard).toBe(1);
    expect(list.downloaded()).toEqual([]);
    expect(await storage.readBytes('local', 'fonts/opensans/latin-700-normal.ttf')).toBeNull();
    expect(await storage.readBytes('local', 'fonts/opensans/LICENSE')).toBeNull();
    expect(await list.readDownloaded('opensans')).toBeNull();
  });
});
