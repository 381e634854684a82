/**
 * Bytes made by growing earlier bytes (the time-lapse journal's stored form
 * gains a few steps at every save): each such array carries a token of its
 * own and, when it shares its leading bytes with the array it grew from, that
 * array's token and how many bytes they share. Whoever sent the earlier array
 * somewhere can then send only the rest. Tokens are plain objects, so a grown
 * array keeps nothing of the one it grew from alive.
 */

const GROWN = Symbol('quillora.grownBytes');

interface GrownMark {
  token: object;
  from: { token: object; keep: number } | null;
}

/** Marks `bytes` as new, or as sharing their first `keep` bytes with `from` (when `from` was marked). */
export function markGrownBytes(bytes: Uint8Array, from?: Uint8Array, keep = 0): void {
  const before = from ? (from as { [GROWN]?: GrownMark })[GROWN] : undefined;
  const mark: GrownMark = { token: {}, from: before && keep > 0 && keep <= from!.byteLength ? { token: before.token, keep } : null };
  Object.defineProperty(bytes, GROWN, { value: mark, enumerable: false });
}

/** What stands for these bytes' contents: their token when marked, else the array itself. */
export function bytesIdentity(bytes: Uint8Array): object {
  return (bytes as { [GROWN]?: GrownMark })[GROWN]?.token ?? bytes;
}

/** The identity of the bytes these grew from and how many leading bytes they share, when known. */
export function grownFrom(bytes: Uint8Array): { identity: object; keep: number } | null {
  const from = (bytes as { [GROWN]?: GrownMark })[GROWN]?.from;
  return from ? { identity: from.token, keep: from.keep } : null;
}
