// Writing JSON text with two-space indentation where the key order is ours to
// fix: objects given as ordered entries or Maps keep exactly that order (an
// integer-like key is not moved to the front), everything else is written as
// JSON.stringify writes it.

/** An object to be written with exactly these entries, in this order. */
export class OrderedObject {
  constructor(readonly entries: readonly (readonly [string, unknown])[]) {}
}

/**
 * A part of the text written straight as bytes by its owner (a long list of
 * numbers, the rows of a chart), so that megabytes of it never become one
 * string. The text holds a marker in its place; `jsonBytes` puts it there.
 */
export interface ByteSection {
  /** The exact number of bytes it writes at this indentation (in spaces). */
  byteLength(indent: number): number;
  /** Writes its bytes at `at`; answers the position after them. */
  writeInto(out: Uint8Array, at: number, indent: number): number;
}

export const isByteSection = (v: unknown): v is ByteSection =>
  typeof v === 'object' && v !== null && typeof (v as Partial<ByteSection>).writeInto === 'function' && typeof (v as Partial<ByteSection>).byteLength === 'function';

/** JSON text cannot hold a raw NUL, so a NUL-framed number marks a byte section unambiguously. */
const SECTION_MARK = '\u0000';

export function jsonText(value: unknown): string | undefined {
  return write(value, '', null);
}

/** The JSON text as UTF-8 bytes in one buffer of exactly the right size, byte sections written in place. */
export function jsonBytes(value: unknown, trailer = ''): Uint8Array {
  const sections: { section: ByteSection; indent: number }[] = [];
  const text = (write(value, '', sections) ?? '') + trailer;
  const encoder = new TextEncoder();
  const parts = text.split(SECTION_MARK);
  // parts alternate: text, section number, text, …
  const encoded: Uint8Array[] = [];
  let size = 0;
  for (let k = 0; k < parts.length; k++) {
    if (k % 2 === 0) {
      const bytes = encoder.encode(parts[k]);
      encoded.push(bytes);
      size += bytes.length;
    } else {
      const { section, indent } = sections[Number(parts[k])]!;
      size += section.byteLength(indent);
    }
  }
  // The file's text, written once: text parts and sections in order.
  const out = new Uint8Array(size);
  let at = 0;
  for (let k = 0; k < parts.length; k++) {
    if (k % 2 === 0) {
      const bytes = encoded[k / 2]!;
      out.set(bytes, at);
      at += bytes.length;
    } else {
      const { section, indent } = sections[Number(parts[k])]!;
      at = section.writeInto(out, at, indent);
    }
  }
  return out;
}

type Sections = { section: ByteSection; indent: number }[] | null;

function write(value: unknown, indent: string, sections: Sections): string | undefined {
  if (isByteSection(value)) {
    if (!sections) return new TextDecoder().decode(sectionBytes(value, indent.length));
    sections.push({ section: value, indent: indent.length });
    return `${SECTION_MARK}${sections.length - 1}${SECTION_MARK}`;
  }
  if (value instanceof OrderedObject) return objectText(value.entries, indent, sections);
  if (value instanceof Map) return objectText([...value.entries()], indent, sections);
  if (isPlainRecord(value) && holdsSection(value)) return objectText(Object.entries(value), indent, sections);
  if (Array.isArray(value) && (holdsOrdered(value) || holdsSection(value))) {
    if (value.length === 0) return '[]';
    const inner = indent + '  ';
    const items = value.map((v) => inner + (write(v, inner, sections) ?? 'null'));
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

/** Sections are put only this deep (the writer's own records); deeper values are never searched. */
const SECTION_DEPTH = 80;

/** Whether a record or list holds a byte section. */
function holdsSection(value: object, depth = 0): boolean {
  if (depth > SECTION_DEPTH) return false;
  for (const v of Array.isArray(value) ? value : Object.values(value)) {
    if (typeof v !== 'object' || v === null) continue;
    if (isByteSection(v)) return true;
    if ((Array.isArray(v) || isPlainRecord(v)) && holdsSection(v, depth + 1)) return true;
  }
  return false;
}

function sectionBytes(section: ByteSection, indent: number): Uint8Array {
  const out = new Uint8Array(section.byteLength(indent));
  section.writeInto(out, 0, indent);
  return out;
}

function objectText(entries: readonly (readonly [string, unknown])[], indent: string, sections: Sections): string {
  const inner = indent + '  ';
  const parts: string[] = [];
  for (const [key, v] of entries) {
    const text = write(v, inner, sections);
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
