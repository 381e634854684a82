// The web font catalogues at their largest: a signed catalogue of 10,000
// families (verifying the signature and reading every family) and a family
// list of 10,000 entries from the fonts service. The memory a ready catalogue
// keeps is printed once.
import { bench, describe } from 'vitest';
import { verifyCatalogueDocument } from '../src/fonts/catalogueDocument';
import { createFontCatalogue } from '../src/fonts/catalogueSigned';
import { createDownloadedFontStore } from '../src/fonts/downloadedFonts';
import { readFontsourceEntries } from '../src/fonts/fontsourceEntries';
import { createMemoryStorage } from '../src/services/fake/memoryStorage';
import { keyMap, signDocument, testKey } from '../tests/unit/remote-config/signing';
import { usedAfterGc } from './gc';

const key = testKey(5);
const keys = keyMap(key);

const hash = (i: number) => i.toString(16).padStart(40, '0');
const families = Array.from({ length: 10_000 }, (_, i) => ({
  id: `family_${i}`,
  name: `Family ${i}`,
  designer: 'A type designer',
  license: 'OFL-1.1',
  categories: ['SANS_SERIF'],
  subsets: ['latin', 'latin-ext', 'cyrillic'],
  axes: [{ tag: 'wght', min: 100, max: 900 }],
  styles: [{ style: 'normal', weight: 400, file: `Family${i}[wght].ttf` }],
  files: [
    { name: `Family${i}[wght].ttf`, gitBlobSha1: hash(2 * i), bytes: 180_000 },
    { name: 'OFL.txt', gitBlobSha1: hash(2 * i + 1), bytes: 4_400 },
  ],
  licenseFile: 'OFL.txt',
}));
const payload = { v: 1, serial: 1, issuedAt: '2026-12-01T00:00:00Z', source: { repo: 'google/fonts', commit: 'c'.repeat(40) }, blocked: [], families };
const document = signDocument(payload, key, { typ: 'fonts+v1' });
const wrapped = new TextEncoder().encode(JSON.stringify({ catalogue: document }));

const entries = Array.from({ length: 10_000 }, (_, i) => ({
  id: `family-${i}`,
  family: `Family ${i}`,
  license: 'OFL-1.1',
  subsets: ['latin', 'latin-ext', 'cyrillic'],
  weights: [300, 400, 500, 700],
  styles: ['normal', 'italic'],
  defSubset: 'latin',
  category: 'sans-serif',
  variable: true,
  feel: ['Calm', 'Business'],
}));
const listText = JSON.stringify({ families: entries });

async function openCatalogue() {
  const storage = createMemoryStorage();
  const catalogue = createFontCatalogue({
    fonts: { get: async () => ({ status: 200, etag: null, retryAfter: null, body: wrapped }) },
    storage: { readText: async () => null, writeText: async () => undefined },
    store: createDownloadedFontStore(storage),
    publicKeys: keys,
    log: { warn: () => undefined },
    enabled: () => true,
  });
  await catalogue.open();
  return catalogue;
}

const before = usedAfterGc();
const kept = await openCatalogue();
console.log(
  `signed catalogue: ${(document.length / 1048576).toFixed(1)} MiB document, ${kept.getState().families.length} families, ` +
    `${((usedAfterGc() - before) / 1048576).toFixed(1)} MiB kept when ready`,
);

describe('web font catalogues', () => {
  bench('verify and read a signed catalogue of 10,000 families', () => {
    const verdict = verifyCatalogueDocument(document, keys);
    if (!verdict.ok) throw new Error(verdict.detail);
  });
  bench('read a family list of 10,000 entries', () => {
    readFontsourceEntries((JSON.parse(listText) as { families: unknown }).families);
  });
});
