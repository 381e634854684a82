// Lettering services over memory for the editor page (#fonts): the shipped
// fonts, favourites and recents, no installed fonts, and a web fonts
// catalogue of a few families of which one is already downloaded. A Get of
// "Failing Font" fails; "Constructor" has an id objects inherit; the page
// records downloads and removals.
import {
  buildShippedFonts, createFontPrefs, SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION,
  type DownloadRecord, type FamilyRecord, type LetteringServices,
} from '../../../src/fonts';
import { createUserFontLibrary } from '../../../src/fonts/userFontLibrary';
import { loadBrotliDecode } from '../../../src/fonts/brotli';
import { createMemoryStorage } from '../../../src/services/fake/memoryStorage';

const family = (id: string, name: string, category: string, weights: number[], italic = false): FamilyRecord => ({
  id, name, designer: '', license: 'OFL-1.1', categories: [category], subsets: ['latin'], axes: [], licenseFile: 'OFL.txt', files: [],
  styles: weights.flatMap((weight) => [{ style: 'normal' as const, weight, file: `${id}-${weight}.ttf` }, ...(italic ? [{ style: 'italic' as const, weight, file: `${id}-${weight}i.ttf` }] : [])]),
});
const record = (familyId: string, name: string): DownloadRecord => ({
  familyId, name, license: 'OFL-1.1', designer: '', categories: ['SERIF'], files: { regular: 'r.ttf' }, bytes: 10, downloadedAt: '',
});

export interface FakeLettering {
  services: LetteringServices;
  log: { downloads: string[]; removals: string[] };
}

export function fakeLettering(): FakeLettering {
  const families = [
    family('caveat', 'Caveat', 'HANDWRITING', [400, 700]),
    family('merriweather', 'Merriweather', 'SERIF', [300, 400, 700], true),
    family('bitter', 'Bitter', 'SERIF', [400, 700]),
    family('failingfont', 'Failing Font', 'DISPLAY', [400]),
    // A family id every object inherits a property of.
    family('constructor', 'Constructor', 'SANS_SERIF', [400]),
  ];
  let records = [record('bitter', 'Bitter')];
  const listeners = new Set<() => void>();
  const notify = () => listeners.forEach((l) => l());
  const log = { downloads: [] as string[], removals: [] as string[] };
  const state = { status: 'ready' as const, families, blocked: new Set<string>(), issuedAt: null };
  const catalogue = {
    open: async () => {}, refresh: async () => {},
    subscribe: (l: () => void) => (listeners.add(l), () => void listeners.delete(l)),
    getState: () => state,
    family: (id: string) => families.find((f) => f.id === id),
    downloaded: () => records,
    preview: async () => ({ regular: await fixture(), size: 0 }), sizeOf: () => undefined, readDownloaded: async () => null,
    download: async (id: string) => {
      await new Promise((done) => setTimeout(done, 50));
      if (id === 'failingfont') throw new Error('offline');
      const made = record(id, families.find((f) => f.id === id)!.name);
      records = [...records.filter((r) => r.familyId !== id), made];
      log.downloads.push(id);
      notify();
      return made;
    },
    remove: async (id: string) => {
      records = records.filter((r) => r.familyId !== id);
      log.removals.push(id);
      notify();
    },
  };
  // Bitter's files and every preview face are the test fixture font, fetched from the page's server.
  const fixture = () => fetch('/tests/fixtures/fonts/ofl-editable.ttf').then(async (r) => new Uint8Array(await r.arrayBuffer()));
  const services = {
    config: () => ({ userFontEmbedMaxBytes: 2_097_152, recentFonts: 5, fontFeelTags: false }),
    shipped: buildShippedFonts(SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION),
    userFonts: { library: createUserFontLibrary({ storage: createMemoryStorage(), maxBytes: () => 20_971_520, brotli: loadBrotliDecode }), pick: null },
    measures: { get: () => undefined, unreadable: () => false, request: () => {}, subscribe: () => () => {}, load: async () => {}, getRevision: () => 0 },
    prefs: createFontPrefs({ storage: createMemoryStorage(), log: { warn: () => {} } }),
    systemFonts: null,
    downloads: { browsed: () => catalogue, read: async () => null, faces: async () => null },
    sources: {
      bundled: async () => null, system: async () => null, user: async () => null,
      downloaded: async (id: string) => (id === 'bitter' ? { regular: await fixture(), bold: null, italic: null, boldItalic: null, name: 'Bitter' } : null),
    },
    openLicences: async () => 'SIL OPEN FONT LICENSE Version 1.1',
  };
  return { services: services as unknown as LetteringServices, log };
}
