// Outline font ids: one kind of id for the four places lettering fonts come
// from. Any other id names a stitch font, which this area does not load.

export type OutlineFontRef =
  | { kind: 'shipped'; id: string }
  | { kind: 'downloaded'; id: string; familyId: string }
  | { kind: 'system'; id: string; family: string }
  | { kind: 'user'; id: string; hash: string };

const USER_ID = /^user:[0-9a-f]{32}$/;

/**
 * Reads an outline font id. `isShipped` says which "google:" ids are shipped
 * fonts; the rest are downloaded web fonts when their family id has no hyphen.
 */
export function parseOutlineFontId(id: string, isShipped: (id: string) => boolean): OutlineFontRef | null {
  if (id.startsWith('google:')) {
    if (isShipped(id)) return { kind: 'shipped', id };
    const familyId = id.slice('google:'.length);
    return familyId.length > 0 && !familyId.includes('-') ? { kind: 'downloaded', id, familyId } : null;
  }
  if (id.startsWith('system:')) {
    const family = id.slice('system:'.length);
    return family.length > 0 ? { kind: 'system', id, family } : null;
  }
  if (USER_ID.test(id)) return { kind: 'user', id, hash: id.slice('user:'.length) };
  return null;
}

/** The loader keeps the italic face of a font apart from its upright face. */
export function faceCacheKey(id: string, italic: boolean): string {
  return italic ? `${id}#italic` : id;
}
