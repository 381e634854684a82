/**
 * The run-length lists used inside extension records:
 * {e: "rle1", d: [value, count, value, count, …]}.
 */
export interface Rle1 {
  e: 'rle1';
  d: number[];
}

/** Turns a long list of values into its stored run-length form. */
export type RleEncoder = (values: ArrayLike<number>) => unknown;

/** Calls `visit` with each run of equal neighbouring values in [start, end): its value and length. */
export function forEachRun(values: ArrayLike<number>, start: number, end: number, visit: (value: number, count: number) => void): void {
  let i = start;
  while (i < end) {
    const v = values[i]!;
    let j = i + 1;
    while (j < end && values[j] === v) j++;
    visit(v, j - i);
    i = j;
  }
}

export function encodeRle(values: ArrayLike<number>): Rle1 {
  const d: number[] = [];
  forEachRun(values, 0, values.length, (v, count) => d.push(v, count));
  return { e: 'rle1', d };
}

/**
 * Decodes a run-length list into `length` values. Every value must be an
 * integer 0…maxValue and every count an integer > 0, else the whole list is
 * unreadable (null). Runs past `length` are cut; a short list leaves the rest 0.
 */
export function decodeRle(record: unknown, length: number, maxValue = 65535): Uint16Array | null {
  if (typeof record !== 'object' || record === null) return null;
  const rec = record as Record<string, unknown>;
  if (rec.e !== 'rle1' || !Array.isArray(rec.d) || rec.d.length % 2 !== 0) return null;
  const d = rec.d as unknown[];
  const out = new Uint16Array(length);
  let at = 0;
  for (let i = 0; i < d.length; i += 2) {
    const v = d[i];
    const count = d[i + 1];
    if (typeof v !== 'number' || !Number.isInteger(v) || v < 0 || v > maxValue) return null;
    if (typeof count !== 'number' || !Number.isInteger(count) || count <= 0) return null;
    if (at < length) {
      const end = Math.min(length, at + count);
      if (v !== 0) out.fill(v, at, end);
      at = end;
    }
  }
  return out;
}
