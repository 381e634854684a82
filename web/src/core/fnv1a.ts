/**
 * 32-bit FNV-1a, the one small hash behind chart look keys, lock file names,
 * shared row hashes and PDF subset tags. Each function can continue from an
 * earlier state, so several parts hash as one run.
 */
export const FNV_OFFSET = 0x811c9dc5;
const FNV_PRIME = 0x01000193;

/** Over bytes (each value's low 8 bits). */
export function fnv1aBytes(bytes: ArrayLike<number>, state = FNV_OFFSET): number {
  let h = state;
  for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ (bytes[i]! & 0xff), FNV_PRIME);
  return h >>> 0;
}

/** Over the UTF-16 code units of a text, each unit taken whole. */
export function fnv1aUnits(text: string, state = FNV_OFFSET): number {
  let h = state;
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), FNV_PRIME);
  return h >>> 0;
}

/** Over 16-bit values, each as its low byte then its high byte. */
export function fnv1aWords(words: ArrayLike<number>, state = FNV_OFFSET): number {
  let h = state;
  for (let i = 0; i < words.length; i++) {
    const v = words[i]!;
    h = Math.imul(h ^ (v & 0xff), FNV_PRIME);
    h = Math.imul(h ^ ((v >>> 8) & 0xff), FNV_PRIME);
  }
  return h >>> 0;
}

/** A hash as 8 lower-case hex digits. */
export const hex8 = (value: number): string => (value >>> 0).toString(16).padStart(8, '0');
