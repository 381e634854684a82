// Store documents for the tests, signed with a test key.
import { signDocument, testKey, keyMap } from '../remote-config/signing';

export const storeKey = testKey(7);
export const otherKey = testKey(8);
export const storeKeys = keyMap(storeKey);
export const REVISION = 'a'.repeat(64);

export function listingOf(id: string, kind = 'pattern_file', extra: Record<string, unknown> = {}): Record<string, any> {
  const base: Record<string, any> = {
    id,
    kind,
    name: `Listing ${id}`,
    category: 'blanket',
    provenance: 'first_party',
    version: 3,
    contentSchema: 1,
    requirements: { minAppVersion: '1.0.0', capabilities: [], platforms: ['linux', 'macos'] },
    saleState: 'available',
    downloadState: 'available',
    sizes: [{ id: 'large', shapeId: 'square', label: 'Large', state: 'ready', unit: 'in', cols: 100, rows: 120 }],
  };
  if (kind === 'size_template') base.stitches = ['sc'];
  if (kind === 'garment_generator') base.engineIds = ['raglan'];
  if (kind === 'bundle') base.bundle = { components: [{ id: 'rose' }] };
  if (kind === 'graphic_pack') {
    Object.assign(base, {
      sizes: [],
      requirements: { minAppVersion: '1.0.0', capabilities: ['graphic-pack'], platforms: ['linux'] },
      graphicPack: {
        graphics: [{ id: 'tulip', name: 'Tulip', kind: 'art', sizes: [{ cols: 2, rows: 2 }] }],
        file: { sha256: 'b'.repeat(64), byteCount: 1000 },
      },
    });
  }
  return { ...base, ...extra };
}

export function cataloguePayload(listings: Record<string, any>[] = [listingOf('rose')]): Record<string, any> {
  return {
    v: 2,
    revision: REVISION,
    issuedAt: '2026-12-01T10:00:00Z',
    publishedAt: '2026-12-01T09:00:00Z',
    complete: true,
    sections: [{ id: 'new', name: 'New', listingIds: listings.map((l) => l.id) }],
    families: [{ id: 'roses', name: 'Roses' }],
    listings,
  };
}

export function signedStore(payload: unknown, typ: string, key = storeKey, header: Record<string, unknown> = {}): string {
  return signDocument(payload, key, { typ, ...header });
}

export const envelope = (document: string) => JSON.stringify({ document });
