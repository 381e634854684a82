// Writing JSON text with two-space indentation where the key order is ours to
// fix: objects given as ordered entries or Maps keep exactly that order (an
// integer-like key is not moved to the front), everything else is written as
// JSON.stringify writes it.

/** An object to be written with exactly these entries, in this order. */
export class OrderedObject {
  constructor(readonly entries: readonly (readonly [string, unknown])[]) {}
}

export function jsonText(value: unknown): string | undefined {
  return write(value, '');
}

function write(value: unknown, indent: string): string | undefined {
  if (value instanceof OrderedObject) return objectText(value.entries, indent);
  if (value instanceof Map) return objectText([...value.entries()], indent);
  if (Array.isArray(value) && holdsOrdered(value)) {
    if (value.length === 0) return '[]';
    const inner = indent + '  ';
    const items = value.map((v) => inner + (write(v, inner) ?? 'null'));
    return `[\n${items.join(',\n')}\n${indent}]`;
  }
  const text = JSON.stringify(value, null, 2);
  // JSON strings never hold a raw line feed, so every one is a line break of the layout.
  return text === undefined || indent === '' ? text : text.replace(/\n/g, '\n' + indent);
}

/** Whether a list holds, at any depth of lists, something JSON.stringify would write wrongly. */
function holdsOrdered(list: readonly unknown[]): boolean {
  for (const v of list) {
    if (v instanceof OrderedObject || v instanceof Map) return true;
    if (Array.isArray(v) && holdsOrdered(v)) return true;
  }
  return false;
}

function objectText(entries: readonly (readonly [string, unknown])[], indent: string): string {
  const inner = indent + '  ';
  const parts: string[] = [];
  for (const [key, v] of entries) {
    const text = write(v, inner);
    if (text !== undefined) parts.push(`${inner}${JSON.stringify(key)}: ${text}`);
  }
  return parts.length === 0 ? '{}' : `{\n${parts.join(',\n')}\n${indent}}`;
}

/** Sets an own, enumerable property; unlike assignment, "__proto__" stays an ordinary key. */
export function defineOwn(target: object, key: string, value: unknown): void {
  Object.defineProperty(target, key, { value, enumerable: true, writable: true, configurable: true });
}

export function isPlainRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v) && !(v instanceof Map) && !ArrayBuffer.isView(v);
}

/** The value of an own property, never one found on the prototype chain. */
export function own(record: object, key: string): unknown {
  return Object.hasOwn(record, key) ? (record as Record<string, unknown>)[key] : undefined;
}

/**
 * Entries with `order` first (those present and defined), then the other keys
 * in their order: the given file order for the keys it names, then the rest
 * as the record lists them.
 */
export function orderedEntries(record: object, order: readonly string[], omit: readonly string[] = [], fileOrder?: readonly string[]): [string, unknown][] {
  const out: [string, unknown][] = [];
  for (const k of order) {
    const v = own(record, k);
    if (v !== undefined && !omit.includes(k)) out.push([k, v]);
  }
  let others = Object.keys(record).filter((k) => !order.includes(k) && !omit.includes(k));
  if (fileOrder) {
    const rank = new Map(fileOrder.map((k, i) => [k, i]));
    others = others.map((k, i) => [k, rank.get(k) ?? fileOrder.length + i] as const).sort((a, b) => a[1] - b[1]).map(([k]) => k);
  }
  for (const k of others) out.push([k, own(record, k)]);
  return out;
}

/** A plain object holding the entries in order; integer-like keys follow the language's own order. */
export function recordOf(entries: Iterable<readonly [string, unknown]>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of entries) defineOwn(out, k, v);
  return out;
}

/** A stored list: missing or unreadable text, or anything but a list, counts as empty. */
export function jsonList(text: string | null): unknown[] {
  if (text === null) return [];
  try {
    const json: unknown = JSON.parse(text);
    return Array.isArray(json) ? json : [];
  } catch {
    return [];
  }
}
