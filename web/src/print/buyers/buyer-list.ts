/**
 * Who gets a copy: buyers typed row by row, pasted one per line, or read
 * from an order export (CSV or tab-separated) with its header recognised
 * or its columns chosen by the maker, and the batch limits.
 */

export interface Buyer { name: string; order: string }

/** An optional "#", then letters, digits and "-", with at least one digit, at most 40 characters. */
const ORDER_NUMBER = /^#?[\p{L}\p{N}-]{1,40}$/u;
const looksLikeOrder = (field: string) => field.length <= 40 && ORDER_NUMBER.test(field) && /\p{N}/u.test(field);
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
export const isEmail = (text: string) => EMAIL.test(text.trim());

/** Typed rows: empty names ignored; a row repeating an earlier name (any case) and order is flagged. */
export function typedBuyers(rows: readonly Buyer[]): { buyers: Buyer[]; duplicates: number[] } {
  const seen = new Set<string>();
  const buyers: Buyer[] = [];
  const duplicates: number[] = [];
  rows.forEach((row, index) => {
    const name = row.name.trim();
    if (!name) return;
    const key = `${name.toLowerCase()}\u0000${row.order.trim()}`;
    if (seen.has(key)) duplicates.push(index);
    seen.add(key);
    buyers.push({ name, order: row.order.trim() });
  });
  return { buyers, duplicates };
}

/** Pasted lines: split at tabs, else ";", else ","; a last field that looks like an order number is the order; e-mail addresses are dropped. */
export function pastedBuyers(text: string): { buyers: Buyer[]; bad: number[] } {
  const buyers: Buyer[] = [];
  const bad: number[] = [];
  text.split(/\r\n|\r|\n/).forEach((line, index) => {
    if (!line.trim()) return;
    const separator = line.includes('\t') ? '\t' : line.includes(';') ? ';' : ',';
    const fields = line.split(separator).map((f) => f.trim()).filter((f) => f !== '');
    let order = '';
    if (fields.length >= 2 && looksLikeOrder(fields[fields.length - 1])) order = fields.pop()!;
    const name = fields.filter((f) => !isEmail(f)).join(', ');
    if (!name) bad.push(index + 1);
    else buyers.push({ name, order });
  });
  return { buyers, bad };
}

/** Rows of a delimited file: ";" when the first line has more semicolons than commas, a tab when it has tabs and no comma, else ",". */
export function readDelimited(text: string): string[][] {
  const body = text.replace(/^\uFEFF/, '');
  const firstLine = body.split(/\r\n|\r|\n/, 1)[0] ?? '';
  const count = (ch: string) => firstLine.split(ch).length - 1;
  const separator = count(';') > count(',') ? ';' : count('\t') > 0 && count(',') === 0 ? '\t' : ',';
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  let at = 0;
  const endCell = () => { row.push(cell); cell = ''; };
  const endRow = () => { endCell(); if (row.some((c) => c.trim() !== '')) rows.push(row); row = []; };
  while (at < body.length) {
    const ch = body[at];
    if (quoted) {
      if (ch === '"') {
        if (body[at + 1] === '"') { cell += '"'; at += 2; continue; }
        quoted = false;
      } else cell += ch;
      at++;
      continue;
    }
    if (ch === '"' && cell.trim() === '') { quoted = true; cell = ''; at++; continue; }
    if (ch === separator) endCell();
    else if (ch === '\r' || ch === '\n') {
      endRow();
      if (ch === '\r' && body[at + 1] === '\n') at++;
    } else cell += ch;
    at++;
  }
  if (cell !== '' || row.length > 0) endRow();
  return rows;
}

export interface HeaderWords { nameHeaders: readonly string[]; orderHeaders: readonly string[] }
export const DEFAULT_HEADERS: HeaderWords = {
  nameHeaders: ['name', 'full name', 'buyer', 'buyer name', 'customer', 'customer name', 'ship name', 'shipping name', 'billing name', 'recipient'],
  orderHeaders: ['order', 'order id', 'order number', 'order no', 'order #', 'order no.', 'transaction id', 'receipt id', 'sale id'],
};
const headerWord = (cell: string) => cell.trim().toLowerCase().replace(/_/g, ' ').replace(/\s+/g, ' ');

export type FileColumns = { name: number; order: number | null; header: boolean };

export type BuyerFile =
  | { kind: 'ok'; rows: string[][]; columns: FileColumns }
  /** No header recognised: the maker picks the columns; `header` is the guess for the first row. */
  | { kind: 'chooseColumns'; rows: string[][]; header: boolean }
  | { kind: 'unreadable' };

/** A file's rows, with the name and order columns when its header names them. */
export function readBuyerFile(text: string, words: HeaderWords = DEFAULT_HEADERS): BuyerFile {
  const rows = readDelimited(text);
  if (rows.length === 0) return { kind: 'unreadable' };
  const first = rows[0].map(headerWord);
  const names = new Set(words.nameHeaders.map(headerWord));
  const orders = new Set(words.orderHeaders.map(headerWord));
  const name = first.findIndex((cell) => names.has(cell));
  const order = first.findIndex((cell) => orders.has(cell));
  if (name >= 0) return { kind: 'ok', rows, columns: { name, order: order >= 0 ? order : null, header: true } };
  const header = rows[0].some((cell) => /\p{L}/u.test(cell) && !/\p{N}/u.test(cell));
  return { kind: 'chooseColumns', rows, header };
}

/** The buyers of a file's rows by the chosen columns; rows with an empty name or an e-mail address as name are reported (1-based row numbers). */
export function buyersFromRows(rows: readonly string[][], columns: FileColumns): { buyers: Buyer[]; bad: number[] } {
  const buyers: Buyer[] = [];
  const bad: number[] = [];
  rows.forEach((row, index) => {
    if (columns.header && index === 0) return;
    const name = (row[columns.name] ?? '').trim();
    const order = columns.order === null ? '' : (row[columns.order] ?? '').trim();
    if (!name || isEmail(name)) bad.push(index + 1);
    else buyers.push({ name, order });
  });
  return { buyers, bad };
}

export interface BatchLimits { batchMax: number; batchWarn: number }
export const DEFAULT_LIMITS: BatchLimits = { batchMax: 2000, batchWarn: 500 };

/** Whether a batch of this many buyers may run, and whether it warns first. */
export function batchCheck(count: number, limits: BatchLimits = DEFAULT_LIMITS): 'none' | 'tooMany' | 'many' | 'ok' {
  if (count === 0) return 'none';
  if (count > limits.batchMax) return 'tooMany';
  if (count > limits.batchWarn) return 'many';
  return 'ok';
}

/** The remote configuration's buyer-copies block, each value checked: limits 1–5000, header lists of texts; the built-in values otherwise. */
export function buyerCopiesSettings(block: unknown): { limits: BatchLimits; headers: HeaderWords } {
  const record = typeof block === 'object' && block !== null ? (block as Record<string, unknown>) : {};
  const limit = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isInteger(value) && value >= 1 && value <= 5000 ? value : fallback);
  const words = (value: unknown, fallback: readonly string[]) =>
    (Array.isArray(value) && value.length > 0 && value.every((w) => typeof w === 'string' && w.trim() !== '') ? (value as string[]) : fallback);
  return {
    limits: { batchMax: limit(record.batchMax, DEFAULT_LIMITS.batchMax), batchWarn: limit(record.batchWarn, DEFAULT_LIMITS.batchWarn) },
    headers: { nameHeaders: words(record.nameHeaders, DEFAULT_HEADERS.nameHeaders), orderHeaders: words(record.orderHeaders, DEFAULT_HEADERS.orderHeaders) },
  };
}
