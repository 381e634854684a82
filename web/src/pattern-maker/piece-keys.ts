// Keys of a garment's pieces: made from the piece ids, unique within the garment.
const VALID_KEY = /^[a-z0-9][a-z0-9_-]{0,55}$/;

/** A key for a piece id: lower case, other characters as hyphens, starting with a letter or digit, at most 56 characters. */
export function pieceKeyOf(id: string): string {
  const key = id
    .toLowerCase()
    .replace(/[^a-z0-9_-]/g, '-')
    .replace(/^[^a-z0-9]+/, '')
    .slice(0, 56);
  return VALID_KEY.test(key) ? key : 'piece';
}

/** Keys for every id in order: a key already taken gets "-2", "-3" and so on. */
export function uniquePieceKeys(ids: readonly string[]): string[] {
  const taken = new Set<string>();
  return ids.map((id) => {
    const base = pieceKeyOf(id);
    let key = base;
    for (let n = 2; taken.has(key); n++) key = `${base}-${n}`;
    taken.add(key);
    return key;
  });
}
