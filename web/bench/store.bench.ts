// The store's readers at their largest: the list of downloaded files over
// 4,096 download records, a signed catalogue of 1,000 listings verified and
// checked, and a graphic pack of 8 MiB parsed. Each figure is printed with
// its anchor from the same run.
import { bench, describe } from 'vitest';
import { verifySignedDocument } from '../src/remote-config/verify';
import { createMemoryStorage } from '../src/services/fake/memoryStorage';
import { catalogueDocument } from '../src/store/catalogue-schema';
import { StoreDownloads } from '../src/store/downloads';
import { sha256Hex } from '../src/store/fields';
import { recordName, packRef } from '../src/store/file-ref';
import { parseGraphicPack } from '../src/store/graphic-pack';
import { RECORDS_FOLDER } from '../src/store/records';
import { verifyStoreDocument, MAX_STORE_DOCUMENT_CHARS } from '../src/store/store-documents';
import { keyMap, signDocument, testKey } from '../tests/unit/remote-config/signing';
import { medianMsAsync, pairedMedians, reportRatio } from './anchor';

const key = testKey(9);
const keys = keyMap(key);
const sign = (payload: unknown, typ: string) => signDocument(payload, key, { typ });

function packJson(packId: string, graphics: number, side: number, padTo = 0): string {
  const cells = Buffer.from(Array.from({ length: side * side }, (_, i) => i % 5)).toString('base64');
  const drawing = (n: number) => ({ palette: Array.from({ length: n }, (_, i) => ({ hex: `#${(0x102030 + i * 4099).toString(16).padStart(6, "0")}`, name: `Colour ${i}` })), cells });
  const pack: Record<string, unknown> = {
    format: 'quillora.graphic-pack',
    version: 1,
    packId,
    name: 'A pack',
    graphics: Array.from({ length: graphics }, (_, g) => ({
      id: `g${g}`,
      name: `Graphic ${g}`,
      kind: 'art',
      sizes: Array.from({ length: 4 }, () => ({ cols: side, rows: side, full: drawing(16), simple: drawing(5) })),
    })),
  };
  const text = JSON.stringify(pack);
  if (padTo <= text.length) return text;
  pack.notes = 'x'.repeat(padTo - text.length - ',"notes":""'.length);
  return JSON.stringify(pack);
}

// 4,096 recorded packs in memory storage and a fake native cache.
async function recordedStore() {
  const storage = createMemoryStorage();
  const cache = new Map<string, Uint8Array>();
  for (let i = 0; i < 4_096; i++) {
    const id = `pack-${i}`;
    const bytes = new TextEncoder().encode(packJson(id, 1, 8));
    const ref = packRef(id, 1);
    const document = sign(
      { ...ref, url: 'https://store.example/api/v2/store/stream', byteCount: bytes.length, sha256: sha256Hex(bytes), mediaType: 'application/json', fileSchema: 1 },
      'store-download+v2',
    );
    cache.set(document, bytes);
    await storage.writeText('local', `${RECORDS_FOLDER}/${recordName(ref)}`, document);
  }
  const manager = new StoreDownloads({
    bridge: {
      download: async () => new Uint8Array(),
      cached: async (document) => cache.get(document) ?? null,
      promote: async () => undefined,
      discard: async () => undefined,
    },
    storage,
    issue: async () => {
      throw new Error('not in this run');
    },
    openChart: async () => null,
    files: null,
    log: { warn: () => undefined },
    readChart: () => {
      throw new Error('not in this run');
    },
    validatePdf: async () => undefined,
  });
  const plainRead = async () => {
    let bytes = 0;
    for (const name of await storage.list('local', RECORDS_FOLDER)) {
      const document = (await storage.readText('local', `${RECORDS_FOLDER}/${name}`))!;
      bytes += document.length + (cache.get(document)?.byteLength ?? 0);
    }
    return bytes;
  };
  return { manager, plainRead };
}

describe('store', async () => {
  {
    const { manager, plainRead } = await recordedStore();
    const bytesRead = await plainRead();
    let found = 0;
    const figure = await medianMsAsync(async () => (found = (await manager.downloaded()).length), 3);
    const anchor = await medianMsAsync(plainRead, 3);
    reportRatio(`downloaded over 4,096 records (${found} found, ${(bytesRead / 2 ** 20).toFixed(1)} MiB read)`, figure, 'reading the records and cached files plainly', anchor, 4);
  }
  {
    const listings = Array.from({ length: 1_000 }, (_, i) => ({
      id: `listing-${i}`,
      kind: 'pattern_file',
      name: `Listing ${i}`,
      description: 'A ready-made pattern with its PDF. '.repeat(20),
      changelog: 'First edition.',
      category: 'blanket',
      tags: ['flowers', 'spring', `tag-${i % 50}`],
      familyId: `family-${i % 20}`,
      parentId: i % 10 === 0 ? null : `listing-${i - (i % 10)}`,
      provenance: 'first_party',
      version: 3,
      contentSchema: 1,
      requirements: { minAppVersion: '1.2.0', capabilities: ['pattern-file'], platforms: ['linux', 'macos'] },
      saleState: 'available',
      downloadState: 'available',
      sizes: Array.from({ length: 6 }, (_, s) => ({ id: `size-${s}`, shapeId: 'square', label: `Size ${s}`, state: 'ready', unit: 'in', body: { chest: 30 + s }, finished: { width: 40 + s }, cols: 100, rows: 120 })),
      media: [{ path: `/store/listings/${i}/front.webp`, sha256: 'd'.repeat(64), alt: 'The finished blanket', role: 'front', status: 'sample' }],
    }));
    const payload = {
      v: 2,
      revision: 'a'.repeat(64),
      issuedAt: '2026-12-01T10:00:00Z',
      publishedAt: '2026-12-01T09:00:00Z',
      complete: true,
      sections: [{ id: 'all', name: 'All', listingIds: listings.map((l) => l.id) }],
      families: Array.from({ length: 20 }, (_, f) => ({ id: `family-${f}`, name: `Family ${f}` })),
      listings,
    };
    const document = sign(payload, 'store-catalogue+v2');
    const { figureMs, anchorMs } = pairedMedians(
      () => verifyStoreDocument(document, keys, 'store-catalogue+v2', catalogueDocument),
      () => verifySignedDocument(document, keys, 'store-catalogue+v2', MAX_STORE_DOCUMENT_CHARS),
    );
    reportRatio(`a 1,000-listing catalogue verified and checked (${(document.length / 2 ** 20).toFixed(1)} MiB)`, figureMs, 'one signature check and JSON.parse of it', anchorMs, 2);
  }
  {
    const text = packJson('big-pack', 12, 200, 8_388_608);
    const bytes = new TextEncoder().encode(text);
    const { figureMs, anchorMs } = pairedMedians(() => parseGraphicPack(bytes), () => JSON.parse(text));
    reportRatio(`an 8 MiB graphic pack parsed (${bytes.length} bytes)`, figureMs, 'JSON.parse of it', anchorMs, 3);
  }
  bench('nothing more (figures are printed above)', () => undefined);
});
