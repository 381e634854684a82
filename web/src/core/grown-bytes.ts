/**
 * Bytes made by growing earlier bytes (the time-lapse journal's stored form
 * gains a few steps at every save): each such array carries a token of its
 * own and the tokens of the arrays it grew from, nearest first, each with how
 * many leading bytes the two share. Whoever sent one of those earlier arrays
 * somewhere can then send only the rest, even when the arrays between were
 * never sent. Tokens are plain objects, so a grown array keeps nothing of
 * the arrays it grew from alive.
 */

const GROWN = Symbol('quillora.grownBytes');

/** Arrays grown from that are remembered: enough for a few made between two sends. */
const ANCESTORS = 4;

interface GrownMark {
  token: object;
  from: { token: object; keep: number }[];
}

const markOf = (bytes: Uint8Array) => (bytes as { [GROWN]?: GrownMark })[GROWN];

/** Marks `bytes` as new, or as sharing their first `keep` bytes with `from` (when `from` was marked). */
export function markGrownBytes(bytes: Uint8Array, from?: Uint8Array, keep = 0): void {
  const before = from ? markOf(from) : undefined;
  const ancestry =
    before && keep > 0 && keep <= from!.byteLength
      ? [{ token: before.token, keep }, ...before.from.map((a) => ({ token: a.token, keep: Math.min(a.keep, keep) }))].slice(0, ANCESTORS)
      : [];
  Object.defineProperty(bytes, GROWN, { value: { token: {}, from: ancestry } satisfies GrownMark, enumerable: false });
}

/** What stands for these bytes' contents: their token when marked, else the array itself. */
export function bytesIdentity(bytes: Uint8Array): object {
  return markOf(bytes)?.token ?? bytes;
}

/** The identities of the bytes these grew from, nearest first, with how many leading bytes each shares with these. */
export function grownFrom(bytes: Uint8Array): readonly { identity: object; keep: number }[] {
  return markOf(bytes)?.from.map((a) => ({ identity: a.token, keep: a.keep })) ?? [];
}

const HELD = Symbol('quillora.heldBytes');

/**
 * Marks bytes as read by someone who may read them again later (a save or
 * recovery copy still queued or waiting for its answer) until the answered
 * function is called; `bytesHeld` tells a writer that would reuse their
 * buffer that it must leave it alone. Holds are counted.
 */
export function holdBytes(bytes: Uint8Array): () => void {
  const count = () => (bytes as { [HELD]?: number })[HELD] ?? 0;
  Object.defineProperty(bytes, HELD, { value: count() + 1, writable: true, enumerable: false, configurable: true });
  let done = false;
  return () => {
    if (done) return;
    done = true;
    (bytes as { [HELD]?: number })[HELD] = count() - 1;
  };
}

/** Whether someone holds these bytes (`holdBytes`). */
export function bytesHeld(bytes: Uint8Array): boolean {
  return ((bytes as { [HELD]?: number })[HELD] ?? 0) > 0;
}
