import { describe, expect, it, vi } from 'vitest';
import { boot } from '../../../src/app/boot';
import { letteringLater } from '../../../src/app/lettering-later';
import { editorHostInputs } from '../../../src/chart-view/host-inputs';
import { createLetteringServices, type LetteringFlags } from '../../../src/fonts/letteringServices';
import type { LicenceId } from '../../../src/fonts/fontFile';
import { Log } from '../../../src/log';
import { builtInPayload } from '../../../src/remote-config';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import type { SystemFontsService } from '../../../src/services/fonts';
import { MemoryStorage } from '../helpers/memory-storage';

const answer = (status: number, text = '') => ({
  ok: status >= 200 && status < 300,
  status,
  arrayBuffer: async () => new TextEncoder().encode(text).buffer as ArrayBuffer,
});

const FAMILY = { family: 'Fixture Sans', kind: 'sans', embedding: 'installable', variable: false, faces: [{ key: 'a'.repeat(24), style: 'normal', weight: 400, stretch: 5 }] };

function setup(options: { systemFonts?: SystemFontsService | null; fetchAsset?: (url: string) => Promise<ReturnType<typeof answer>> } = {}) {
  const flags: LetteringFlags = { ...builtInPayload({ webHost: '' }).flags.lettering };
  const storage = new MemoryStorage();
  const fetchAsset = vi.fn(options.fetchAsset ?? (async (url: string) => answer(200, `text of ${url}`)));
  const warn = vi.fn();
  const deps = {
    config: () => flags,
    storage,
    systemFonts: options.systemFonts === undefined ? { list: async () => [FAMILY], bytes: async () => new Uint8Array([1, 2, 3]) } : options.systemFonts,
    fetchAsset,
    log: { warn },
  };
  const lettering = createLetteringServices(deps);
  return { lettering, deps, flags, storage, fetchAsset, warn };
}

describe('lettering services', () => {
  it('hold every service of the lettering record, with stand-ins for the pieces not built yet', () => {
    const { lettering } = setup();
    expect(Object.keys(lettering).slice(0, 9)).toEqual(['config', 'catalogue', 'downloads', 'openLicences', 'fontsource', 'userFonts', 'systemFonts', 'prefs', 'measures']);
    expect(lettering.shipped.size).toBe(21);
    expect(lettering.config().systemFonts).toBe(true);
  });

  it('switch the installed fonts by the configuration at each use, and have none without the native commands', async () => {
    const { lettering, flags } = setup();
    expect((await lettering.systemFonts!.open()).families.map((f) => f.family)).toEqual(['Fixture Sans']);
    expect(await lettering.sources.system('Fixture Sans', false)).toMatchObject({ name: 'Fixture Sans', bold: null });
    flags.systemFonts = false;
    expect(lettering.systemFonts!.getState()).toEqual({ status: 'off', families: [] });
    expect(await lettering.sources.system('Fixture Sans', false)).toBeNull();
    const bare = setup({ systemFonts: null }).lettering;
    expect(bare.systemFonts).toBeNull();
    expect(await bare.sources.system('Fixture Sans', false)).toBeNull();
  });

  it('read shipped files from the page origin, and have no bytes yet for downloaded and user fonts', async () => {
    const { lettering, fetchAsset } = setup();
    const files = await lettering.sources.bundled(lettering.shipped.get('google:silkscreen')!);
    expect(fetchAsset.mock.calls.map((c) => c[0])).toEqual(['fonts/silkscreen/Silkscreen-Regular.ttf', 'fonts/silkscreen/Silkscreen-Bold.ttf']);
    expect(files?.bold).toBeInstanceOf(Uint8Array);
    expect(await lettering.sources.downloaded('abcdefg')).toBeNull();
    expect(await lettering.sources.user(`user:${'0'.repeat(32)}`)).toBeNull();
  });

  it('load each licence text once, try a failed one again, and never ask for a name outside the three', async () => {
    let failing = true;
    const { lettering, fetchAsset } = setup({ fetchAsset: async (url) => (failing ? answer(404) : answer(200, `text of ${url}`)) });
    await expect(lettering.openLicences('OFL-1.1')).rejects.toThrow('licence OFL-1.1: HTTP 404');
    failing = false;
    const [a, b] = await Promise.all([lettering.openLicences('OFL-1.1'), lettering.openLicences('OFL-1.1')]);
    expect([a, b]).toEqual(['text of fonts/licences/OFL-1.1.txt', 'text of fonts/licences/OFL-1.1.txt']);
    expect(await lettering.openLicences('UFL-1.0')).toBe('text of fonts/licences/UFL-1.0.txt');
    for (const name of ['../../config', '__proto__', 'constructor']) await expect(lettering.openLicences(name as LicenceId)).rejects.toThrow('no licence text');
    expect(fetchAsset).toHaveBeenCalledTimes(3);
  });

  it('keep the favourite fonts in fonts.json of the configuration folder', async () => {
    const { lettering, storage } = setup();
    await lettering.prefs.load();
    lettering.prefs.toggleFavorite('google:anton');
    await vi.waitFor(async () => expect(JSON.parse((await storage.readText('config', 'fonts.json'))!)).toEqual({ favorites: ['google:anton'], recents: [] }));
  });

  it('are made at the first chart view, once, and handed to each editor as its lettering', async () => {
    const services = createFakeServices();
    const { core } = await boot(services, new Log(), { fetchAsset: async () => new Response('') });
    core.remoteConfig.dispose();
    expect(core.lettering).toBeUndefined();
    const [made, again] = await Promise.all([core.loadLettering!(), core.loadLettering!()]);
    expect(again).toBe(made);
    expect(core.lettering).toBe(made);
    expect(core.lettering?.shipped.get('google:anton')?.family).toBe('Anton');
    expect(core.lettering?.config()).toBe(core.remoteConfig.config().flags.lettering);
    const inputs = editorHostInputs({ id: 't1', readOnly: null } as never, { pattern: { craft: 'crochet' } } as never, { core, settings: core.settings.get() } as never);
    expect(inputs.lettering).toBe(core.lettering);
  });

  it('made later: a chunk that fails to load, or services that fail to be made, are asked for again at the next call', async () => {
    let fail: 'load' | 'make' | null = 'load';
    const later = letteringLater(setup().deps, async () => {
      if (fail === 'load') throw new Error('chunk gone');
      if (fail === 'make') return { createLetteringServices: () => { throw new Error('no fonts'); } } as never;
      return { createLetteringServices };
    });
    await expect(later.load()).rejects.toThrow('chunk gone');
    expect(later.current()).toBeUndefined();
    fail = 'make';
    await expect(later.load()).rejects.toThrow('no fonts');
    expect(later.current()).toBeUndefined();
    fail = null;
    const made = await later.load();
    expect(later.current()).toBe(made);
    expect(made.shipped.size).toBeGreaterThan(0);
  });
});
