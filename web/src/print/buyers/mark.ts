/**
 * A buyer's mark: the copy id, the token that repeats the licence facts, the
 * 41 grid bits that move a chart's minor lines, the XMP packet, and the
 * visible licence line. The mark is not a secret: it restates what the page
 * says, so it is built to survive re-saving and printing, not to resist a
 * forger.
 */
import type { PrintFonts } from '../pdf-page';
import type { BuyerMarkPlacement, PrintBuyerMark } from '../print-document';
import type { PrintWording } from '../print-wording';
import { fnv1aUnits } from '../../core/fnv1a';

export type MarkCarrier = 'metadata' | 'text' | 'grid';
export const MARK_CARRIERS: readonly MarkCarrier[] = ['metadata', 'text', 'grid'];

export interface MarkPlan {
  name: string;
  order: string;
  /** Eight lower-case hexadecimal digits. */
  copyId: string;
  /** YYYY-MM-DD. */
  madeOn: string;
  title: string;
  placement: BuyerMarkPlacement;
}

/** What a decoded token says. */
export interface DecodedMark {
  name: string;
  order: string;
  copyId: string;
  madeOn: string;
  title: string;
  carriers: MarkCarrier[];
}

export interface PreparedBuyerMark extends PrintBuyerMark {
  plan: MarkPlan;
  /** True when a character of the name or order had to be replaced for the print font. */
  simplified: boolean;
  /** True when the name or order was cut to fit the line. */
  shortened: boolean;
}

export const COPY_ID = /^[0-9a-f]{8}$/;
export const GRID_BITS = 41;
/** The namespace of the mark's own XMP elements. */
export const BUYER_MARK_NS = 'https://quillora.app/ns/buyer-mark/1.0/';

const FNV_PRIME = 16777619;

export interface CopyIdFacts { patternKey: string; name: string; order: string; madeOn: string }

/** The copy id of one buyer's copy; the batch raises `counter` until the id is free. */
export function makeCopyId(facts: CopyIdFacts, counter: number): string {
  const s = [facts.patternKey, facts.name, facts.order, facts.madeOn, String(counter)].join('\u0000');
  const r = fnv1aUnits(s);
  const i = fnv1aUnits(s, (FNV_PRIME ^ r) >>> 0);
  const id = (r ^ Math.imul(i, 2654435761)) >>> 0;
  return id.toString(16).padStart(8, '0');
}

/** CRC-8, polynomial 0x07, initial 0, no reflection, no final XOR. */
export function crc8(bytes: ArrayLike<number>): number {
  let crc = 0;
  for (let i = 0; i < bytes.length; i++) {
    crc ^= bytes[i] & 0xff;
    for (let b = 0; b < 8; b++) crc = crc & 0x80 ? ((crc << 1) ^ 0x07) & 0xff : (crc << 1) & 0xff;
  }
  return crc;
}

function idBytes(copyId: string): number[] {
  const value = parseInt(copyId, 16) >>> 0;
  return [value >>> 24, (value >>> 16) & 0xff, (value >>> 8) & 0xff, value & 0xff];
}

/** The copy id, its CRC-8 and a parity bit: 41 values of 0 or 1, most significant first. */
export function gridBits(copyId: string): number[] {
  if (!COPY_ID.test(copyId)) throw new Error('A copy id is eight lower-case hexadecimal digits.');
  const bytes = idBytes(copyId);
  bytes.push(crc8(bytes));
  const bits: number[] = [];
  for (const byte of bytes) for (let b = 7; b >= 0; b--) bits.push((byte >>> b) & 1);
  bits.push(bits.reduce((x, bit) => x ^ bit, 0));
  return bits;
}

/** The copy id the bits carry, or null when the parity or the CRC fails. */
export function copyIdFromBits(bits: readonly number[]): string | null {
  if (bits.length !== GRID_BITS) return null;
  if (bits.reduce((x, bit) => x ^ (bit & 1), 0) !== 0) return null;
  const bytes: number[] = [];
  for (let i = 0; i < 5; i++) {
    let byte = 0;
    for (let b = 0; b < 8; b++) byte = (byte << 1) | (bits[i * 8 + b] & 1);
    bytes.push(byte);
  }
  if (crc8(bytes.slice(0, 4)) !== bytes[4]) return null;
  return (((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]) >>> 0).toString(16).padStart(8, '0');
}

const B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
const B64_INDEX = new Map([...B64].map((ch, i) => [ch, i]));

export function base64Url(bytes: Uint8Array): string {
  let out = '';
  for (let i = 0; i < bytes.length; i += 3) {
    const n = (bytes[i] << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
    const chars = Math.min(4, Math.ceil(((bytes.length - i) * 8) / 6));
    for (let c = 0; c < chars; c++) out += B64[(n >>> (18 - 6 * c)) & 63];
  }
  return out;
}

/** Longest token text read back; the decoded record is at most 65,536 bytes. */
export const MAX_TOKEN_CHARS = Math.ceil((65536 * 4) / 3) + 2;

function fromBase64Url(text: string): Uint8Array | null {
  const body = text.replace(/=+$/, '');
  if (body.length % 4 === 1 || body.length > MAX_TOKEN_CHARS) return null;
  const out = new Uint8Array(Math.floor((body.length * 6) / 8));
  let bits = 0;
  let value = 0;
  let at = 0;
  for (const ch of body) {
    const index = B64_INDEX.get(ch);
    if (index === undefined) return null;
    value = ((value << 6) | index) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[at++] = (value >>> bits) & 0xff;
    }
  }
  return out;
}

/** The token: the mark's facts as JSON, base64 with the URL alphabet, no padding. Always lists all three carriers. */
export function markToken(plan: Pick<MarkPlan, 'name' | 'order' | 'copyId' | 'madeOn' | 'title'>): string {
  const record = { v: 1, n: plan.name, o: plan.order, id: plan.copyId, d: plan.madeOn, t: plan.title, c: [...MARK_CARRIERS] };
  return base64Url(new TextEncoder().encode(JSON.stringify(record)));
}

/** What a token says, or null when it is not a mark this program made (any fault, or another version). */
export function decodeMarkToken(token: string): DecodedMark | null {
  const bytes = fromBase64Url(token);
  if (!bytes || bytes.length < 1 || bytes.length > 65536) return null;
  let record: unknown;
  try {
    record = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    return null;
  }
  if (typeof record !== 'object' || record === null || Array.isArray(record)) return null;
  const r = record as Record<string, unknown>;
  if (r.v !== 1 || typeof r.n !== 'string' || typeof r.id !== 'string' || !COPY_ID.test(r.id)) return null;
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  const listed = Array.isArray(r.c) ? MARK_CARRIERS.filter((carrier) => (r.c as unknown[]).includes(carrier)) : [];
  return { name: r.n, order: text(r.o), copyId: r.id, madeOn: text(r.d), title: text(r.t), carriers: Array.isArray(r.c) ? listed : [...MARK_CARRIERS] };
}

/** Drops the characters XML 1.0 does not allow, then escapes the markup characters. */
export function xmlText(value: string): string {
  let out = '';
  for (const ch of value) {
    const c = ch.codePointAt(0)!;
    const allowed = c === 0x9 || c === 0xa || c === 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
    if (!allowed) continue;
    out += ch === '&' ? '&amp;' : ch === '<' ? '&lt;' : ch === '>' ? '&gt;' : ch === '"' ? '&quot;' : ch;
  }
  return out;
}

/** The XMP packet that carries the mark in the file's metadata. */
export function buyerMarkXmp(plan: MarkPlan, token: string): string {
  const lines = [
    '<?xpacket begin="\uFEFF" id="W5M0MpCehiHzreSzNTczkc9d"?>',
    '<x:xmpmeta xmlns:x="adobe:ns:meta/">',
    '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">',
    `<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:qlb="${BUYER_MARK_NS}">`,
  ];
  if (plan.title) lines.push(`<dc:title><rdf:Alt><rdf:li xml:lang="x-default">${xmlText(plan.title)}</rdf:li></rdf:Alt></dc:title>`);
  lines.push(
    `<qlb:licensedTo>${xmlText(plan.name)}</qlb:licensedTo>`,
    `<qlb:order>${xmlText(plan.order)}</qlb:order>`,
    `<qlb:copyId>${xmlText(plan.copyId)}</qlb:copyId>`,
    `<qlb:madeOn>${xmlText(plan.madeOn)}</qlb:madeOn>`,
    `<qlb:mark>${xmlText(token)}</qlb:mark>`,
    '</rdf:Description>',
    '</rdf:RDF>',
    '</x:xmpmeta>',
    '<?xpacket end="w"?>',
  );
  return lines.join('\n');
}

const REPLACEMENTS: Readonly<Record<string, string>> = {
  'Ł': 'L', 'ł': 'l', 'Ø': 'O', 'ø': 'o', 'Đ': 'D', 'đ': 'd', 'Ħ': 'H', 'ħ': 'h', 'ß': 'ss',
  'Æ': 'AE', 'æ': 'ae', 'Œ': 'OE', 'œ': 'oe', 'Þ': 'Th', 'þ': 'th', 'ı': 'i',
};
export const MARK_LINE_MAX = 60;

/** The text as the print font can set it: kept, replaced by the table or by its letters without accents, else "?". */
export function simplifyForFont(text: string, has: (codePoint: number) => boolean): { text: string; simplified: boolean; shortened: boolean } {
  let out = '';
  let simplified = false;
  for (const ch of text) {
    const code = ch.codePointAt(0)!;
    if (ch === ' ' || has(code)) {
      out += ch;
      continue;
    }
    simplified = true;
    const replacement = REPLACEMENTS[ch] ?? ch.normalize('NFD').replace(/\p{M}/gu, '');
    out += replacement !== '' && replacement !== ch && [...replacement].every((r) => r === ' ' || has(r.codePointAt(0)!)) ? replacement : '?';
  }
  const chars = [...out];
  const shortened = chars.length > MARK_LINE_MAX;
  return { text: shortened ? `${chars.slice(0, MARK_LINE_MAX - 1).join('')}…` : out, simplified, shortened };
}

/** The prepared mark a print document carries: token, grid bits, XMP and the visible line in the writing language. */
export function prepareBuyerMark(plan: MarkPlan, wording: Pick<PrintWording, 'licensedTo'>, fonts: Pick<PrintFonts, 'sans'>): PreparedBuyerMark {
  const token = markToken(plan);
  const has = (code: number) => fonts.sans.hasGlyph(code);
  const name = simplifyForFont(plan.name, has);
  const order = simplifyForFont(plan.order, has);
  const line = plan.placement === 'hidden' ? '' : wording.licensedTo({ name: name.text, ...(plan.order ? { order: order.text } : {}) });
  return {
    plan, token, gridBits: gridBits(plan.copyId), line, placement: plan.placement, metadataXml: buyerMarkXmp(plan, token),
    simplified: name.simplified || order.simplified, shortened: name.shortened || order.shortened,
  };
}
