// Byte-level reading shared by the readers of other programs' files: bounded
// integer reads, Windows-1252 and ISO-8859-1 text, and the cleaning every
// stored text gets.
import type { SkippedSection } from '../format';

export type { SkippedSection };

/** A failure inside a reader whose message is shown as the reason. */
export class ReaderFailure extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ReaderFailure';
  }
}

/** Fails unless `size` bytes from `offset` lie in the file. */
export function need(bytes: Uint8Array, label: string, offset: number, size: number): void {
  if (!Number.isSafeInteger(offset) || !Number.isSafeInteger(size) || offset < 0 || size < 0 || offset + size > bytes.length) {
    throw new ReaderFailure(`The file is incomplete: ${label} at offset ${offset} needs ${size} bytes.`);
  }
}

/** Fails when a stated count is above what a reader accepts. */
export function checkCount(label: string, value: number, max: number): void {
  if (!Number.isSafeInteger(value) || value < 0 || value > max) throw new ReaderFailure(`The file has an unsafe ${label}: ${value}.`);
}

export const u16le = (b: Uint8Array, at: number): number => b[at]! | (b[at + 1]! << 8);
export const u24le = (b: Uint8Array, at: number): number => b[at]! | (b[at + 1]! << 8) | (b[at + 2]! << 16);
export const u32le = (b: Uint8Array, at: number): number => (b[at]! | (b[at + 1]! << 8) | (b[at + 2]! << 16) | (b[at + 3]! << 24)) >>> 0;
export const i32le = (b: Uint8Array, at: number): number => b[at]! | (b[at + 1]! << 8) | (b[at + 2]! << 16) | (b[at + 3]! << 24);
export const u16be = (b: Uint8Array, at: number): number => (b[at]! << 8) | b[at + 1]!;
export const i16be = (b: Uint8Array, at: number): number => ((b[at]! << 24) >> 16) | b[at + 1]!;
export const i32be = (b: Uint8Array, at: number): number => (b[at]! << 24) | (b[at + 1]! << 16) | (b[at + 2]! << 8) | b[at + 3]!;
/** A byte as two's complement. */
export const s8 = (v: number): number => (v > 127 ? v - 256 : v);

export const hex2 = (v: number): string => v.toString(16).toUpperCase().padStart(2, '0');

/** Bytes as ISO-8859-1 characters. */
export function latin1(b: Uint8Array, from = 0, to = b.length): string {
  let out = '';
  for (let i = from; i < to; i += 8192) out += String.fromCharCode(...b.subarray(i, Math.min(to, i + 8192)));
  return out;
}

const CP1252_HIGH = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

/** One Windows-1252 byte as its character. */
export function cp1252Char(v: number): string {
  return String.fromCharCode(v >= 0x80 && v < 0xa0 ? CP1252_HIGH[v - 0x80]! : v);
}

export function cp1252(b: Uint8Array, from = 0, to = b.length): string {
  let out = '';
  for (let i = from; i < to; i++) out += cp1252Char(b[i]!);
  return out;
}

/** A stored text: up to its first NUL, without control characters, trailing white space dropped. */
export function cleanText(text: string): string {
  const nul = text.indexOf('\0');
  const cut = nul >= 0 ? text.slice(0, nul) : text;
  return cut.replace(/[\u0000-\u001f\u007f-\u009f]/g, '').trimEnd();
}

/** A fixed-width Windows-1252 text field, cleaned. */
export function textField(b: Uint8Array, at: number, size: number): string {
  return cleanText(cp1252(b, at, Math.min(b.length, at + size)));
}

/** Where `needle` next occurs in `b` from `from`, looking no further than `limit` bytes; -1 when absent. */
export function findBytes(b: Uint8Array, needle: Uint8Array, from: number, limit = Infinity): number {
  const last = Math.min(b.length - needle.length, from + limit);
  const first = needle[0];
  outer: for (let i = Math.max(0, from); i <= last; i++) {
    if (b[i] !== first) continue;
    for (let j = 1; j < needle.length; j++) if (b[i + j] !== needle[j]) continue outer;
    return i;
  }
  return -1;
}

export const asciiBytes = (text: string): Uint8Array => Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);

/** Skipped sections and their warnings, as every reader keeps them. */
export class SkipList {
  readonly sections: SkippedSection[] = [];
  constructor(private readonly onSkip?: (section: SkippedSection) => void) {}
  add(type: string, offset: number, size: number): void {
    if (!(size > 0)) return;
    const section = { type, offset, size };
    this.sections.push(section);
    this.onSkip?.(section);
  }
}

export const skippedDetail = (s: SkippedSection): string => `skipped: ${s.type} at offset ${s.offset}, ${s.size} bytes`;

/** "N thing(s)" wording: the singular when the count is 1. */
export const plural = (n: number, one: string, other: string): string => (n === 1 ? one : other);
