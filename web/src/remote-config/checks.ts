// A small toolkit of value checks for JSON read from elsewhere. A check either
// answers the clean value (listed keys only, defaults filled in) or throws a
// SchemaError naming where and why the value was refused.

export class SchemaError extends Error {
  constructor(
    readonly path: string,
    readonly reason: string,
  ) {
    super(`${path}: ${reason}`);
    this.name = 'SchemaError';
  }
}

export type Check<T> = (value: unknown, path: string) => T;

/** A key that may be left out; it then takes `fallback`. */
export type Optional<T> = { readonly optional: Check<T>; readonly fallback: T };
type Field = Check<unknown> | Optional<unknown>;
type FieldValue<F> = F extends Optional<infer T> ? T : F extends Check<infer T> ? T : never;
export type Shape = Record<string, Field>;
export type ShapeValue<S extends Shape> = { [K in keyof S]: FieldValue<S[K]> };

export function fail(path: string, reason: string): never {
  throw new SchemaError(path, reason);
}

export function optional<T>(check: Check<T>, fallback: T): Optional<T> {
  return { optional: check, fallback };
}

function isOptional(field: Field): field is Optional<unknown> {
  return typeof field === 'object';
}

export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Length in characters (code points), not UTF-16 units. */
export function charCount(text: string): number {
  let n = 0;
  for (const _ of text) n++;
  return n;
}

export const bool: Check<boolean> = (value, path) =>
  typeof value === 'boolean' ? value : fail(path, 'must be true or false');

export function integer(min: number, max: number): Check<number> {
  return (value, path) => {
    if (typeof value !== 'number' || !Number.isSafeInteger(value)) return fail(path, 'must be a whole number');
    if (value < min || value > max) return fail(path, `must be from ${min} to ${max}`);
    return value;
  };
}

/** Any finite number within the bounds; `above`/`below` make a bound exclusive. */
export function number(min: number, max: number, bounds: { above?: boolean; below?: boolean } = {}): Check<number> {
  return (value, path) => {
    if (typeof value !== 'number' || !Number.isFinite(value)) return fail(path, 'must be a number');
    const low = bounds.above ? value <= min : value < min;
    const high = bounds.below ? value >= max : value > max;
    if (low || high) {
      if (!bounds.above && !bounds.below) return fail(path, `must be from ${min} to ${max}`);
      const lower = bounds.above ? `more than ${min}` : `at least ${min}`;
      const upper = bounds.below ? `less than ${max}` : `at most ${max}`;
      return fail(path, `must be ${lower} and ${upper}`);
    }
    return value;
  };
}

export function text(max: number, min = 0): Check<string> {
  return (value, path) => {
    if (typeof value !== 'string') return fail(path, 'must be a text');
    const n = charCount(value);
    if (n < min || n > max) return fail(path, min > 0 ? `must be ${min} to ${max} characters` : `must be at most ${max} characters`);
    return value;
  };
}

export function matching(pattern: RegExp, max: number, reason: string): Check<string> {
  return (value, path) => {
    if (typeof value !== 'string' || charCount(value) > max || !pattern.test(value)) return fail(path, reason);
    return value;
  };
}

export function oneOf<const T extends readonly (string | number)[]>(values: T): Check<T[number]> {
  return (value, path) =>
    values.includes(value as T[number]) ? (value as T[number]) : fail(path, `must be one of ${values.join(', ')}`);
}

export function nullable<T>(check: Check<T>): Check<T | null> {
  return (value, path) => (value === null ? null : check(value, path));
}

export function list<T>(
  item: Check<T>,
  size: { min?: number; max: number },
  distinct?: string,
): Check<T[]> {
  return (value, path) => {
    if (!Array.isArray(value)) return fail(path, 'must be a list');
    const min = size.min ?? 0;
    if (value.length < min || value.length > size.max) {
      return fail(path, min > 0 ? `must hold ${min} to ${size.max} entries` : `must hold at most ${size.max} entries`);
    }
    const out = value.map((entry, i) => item(entry, `${path}[${i}]`));
    if (distinct !== undefined && new Set(out).size !== out.length) return fail(path, distinct);
    return out;
  };
}

/** A map with free keys; keys and values are both checked. The result has no prototype. */
export function map<T>(key: Check<string>, entry: Check<T>, maxEntries?: { max: number; reason: string }): Check<Record<string, T>> {
  return (value, path) => {
    if (!isObject(value)) return fail(path, 'must be an object');
    const keys = Object.keys(value);
    if (maxEntries && keys.length > maxEntries.max) return fail(path, maxEntries.reason);
    const out: Record<string, T> = Object.create(null);
    for (const k of keys) {
      key(k, `${path}.${k}`);
      out[k] = entry(value[k], `${path}.${k}`);
    }
    return out;
  };
}

/** An object of listed keys; others are dropped. `rule` checks across keys. */
export function record<S extends Shape>(shape: S, rule?: (value: ShapeValue<S>, path: string) => void): Check<ShapeValue<S>> {
  return (value, path) => {
    if (!isObject(value)) return fail(path, 'must be an object');
    const out: Record<string, unknown> = {};
    for (const [key, field] of Object.entries(shape)) {
      const at = `${path}.${key}`;
      if (isOptional(field)) {
        out[key] = Object.hasOwn(value, key) ? field.optional(value[key], at) : field.fallback;
      } else {
        if (!Object.hasOwn(value, key)) return fail(at, 'required');
        out[key] = field(value[key], at);
      }
    }
    const result = out as ShapeValue<S>;
    rule?.(result, path);
    return result;
  };
}

export function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const inner of Object.values(value)) deepFreeze(inner);
  }
  return value;
}
