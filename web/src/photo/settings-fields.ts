/**
 * Reading a settings record field by field: each field that is missing, of
 * the wrong type or out of range takes its default, so a damaged record never
 * stops a run.
 */

/** Own field of a record (never one it inherits, such as `constructor`). */
export function ownField(record: unknown, key: string): unknown {
  if (!record || typeof record !== 'object' || Array.isArray(record)) return undefined;
  return Object.prototype.hasOwnProperty.call(record, key) ? (record as Record<string, unknown>)[key] : undefined;
}

/** A finite number within min..max, else the default. */
export function numberIn(record: unknown, key: string, min: number, max: number, fallback: number): number {
  const v = ownField(record, key);
  return typeof v === 'number' && Number.isFinite(v) && v >= min && v <= max ? v : fallback;
}

/** An integer within min..max, else the default. */
export function integerIn(record: unknown, key: string, min: number, max: number, fallback: number): number {
  const v = ownField(record, key);
  return typeof v === 'number' && Number.isInteger(v) && v >= min && v <= max ? v : fallback;
}

/** A flag, else the default. */
export function flag(record: unknown, key: string, fallback: boolean): boolean {
  const v = ownField(record, key);
  return typeof v === 'boolean' ? v : fallback;
}

/** A list of lo..max integers of length minLength..maxLength, else null. */
export function integerList(record: unknown, key: string, minLength: number, maxLength: number, lo: number, hi: number): number[] | null {
  const v = ownField(record, key);
  if (!Array.isArray(v) || v.length < minLength || v.length > maxLength) return null;
  return v.every((x) => typeof x === 'number' && Number.isInteger(x) && x >= lo && x <= hi) ? (v as number[]).slice() : null;
}
