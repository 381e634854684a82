// The identity of one store file, the short roles the store pages use for
// pattern files, and the name of a file's download record.
import { sha256HexLater } from './digest-later';

export type StoreFileRole = 'native_pattern' | 'pdf' | 'graphic_pack';
export type ShortRole = 'native' | 'pdf';

export interface StoreFileRef {
  listingId: string;
  version: number;
  shapeId: string;
  sizeId: string;
  role: StoreFileRole;
}

/** A pattern file as the store pages name it. */
export interface ShortFileRef extends Omit<StoreFileRef, 'role'> {
  role: ShortRole;
}

export const longRole = (role: string): StoreFileRole => (role === 'native' ? 'native_pattern' : 'pdf');
export const shortRole = (role: StoreFileRole): ShortRole => (role === 'native_pattern' ? 'native' : 'pdf');

export const toLongRef = (ref: ShortFileRef): StoreFileRef => ({ ...ref, role: longRole(ref.role) });
export const toShortRef = (ref: StoreFileRef): ShortFileRef => ({ ...ref, role: shortRole(ref.role) });

/** A graphic pack's file of one listing version. */
export const packRef = (listingId: string, version: number): StoreFileRef => ({
  listingId,
  version,
  shapeId: 'pack',
  sizeId: 'pack',
  role: 'graphic_pack',
});

export const sameFile = (a: StoreFileRef, b: StoreFileRef): boolean =>
  a.listingId === b.listingId && a.version === b.version && a.shapeId === b.shapeId && a.sizeId === b.sizeId && a.role === b.role;

/** The five fields in their fixed order, as sent to the service and hashed for the record's name. */
export const refFields = (ref: StoreFileRef) => [ref.listingId, ref.version, ref.shapeId, ref.sizeId, ref.role] as const;

/** The record's file name: the SHA-256 of the fields' compact JSON array, and ".jws". */
export async function recordName(ref: StoreFileRef): Promise<string> {
  return `${await sha256HexLater(JSON.stringify(refFields(ref)))}.jws`;
}
