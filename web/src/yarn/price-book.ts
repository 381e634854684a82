/**
 * The price book: what the user pays for one skein of each yarn, the currency
 * money is shown in and their hourly rate, kept in prices.json in the
 * configuration folder for every chart. Read through the shared person-file
 * reader; every change is written whole through one queue.
 */
import type { PaletteEntry } from '../core';
import type { PersonFileLog, PersonFileParse, PersonFileStorage } from '../storage/person-file';
import { readPersonFile } from '../storage/person-file';
import type { Price } from './cost';
import { MAX_MONEY } from './money';
import { PersonFileStore, storeFor } from '../storage/person-file-store';

export const PRICES_FILE = 'prices.json';
export const MAX_PRICE_KEY = 400;

export interface PriceEntry extends Price {
  /** The day it was set, YYYY-MM-DD. */
  at: string;
}

export interface PriceBook {
  currency: string | null;
  rate: Price | null;
  prices: ReadonlyMap<string, PriceEntry>;
}

export const EMPTY_PRICE_BOOK: PriceBook = Object.freeze({ currency: null, rate: null, prices: new Map() });

const norm = (text: unknown): string => (typeof text === 'string' ? text.trim().toLowerCase().replace(/\s+/g, ' ') : '');

/** The key a colour's price is remembered under; null when it would be too long. */
export function priceKey(entry: Pick<PaletteEntry, 'name' | 'yarn'>): string | null {
  const yarn = entry.yarn;
  const key = typeof yarn?.lineId === 'string' && yarn.lineId.trim() !== ''
    ? `line:${yarn.lineId.trim()}`
    : `yarn:${norm(yarn?.brand)}|${norm(yarn?.line)}|${norm(yarn?.colorName?.trim() ? yarn.colorName : entry.name)}`;
  return key.length > MAX_PRICE_KEY ? null : key;
}

const isCurrency = (v: unknown): v is string => typeof v === 'string' && /^[A-Za-z]{3}$/.test(v);
const isAmount = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= MAX_MONEY;
const isDay = (v: unknown): v is string => typeof v === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(v);
const isKey = (k: string) => k.length <= MAX_PRICE_KEY && (k.startsWith('line:') || k.startsWith('yarn:'));

function readPrice(raw: unknown): Price | null {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const { amount, currency } = raw as Record<string, unknown>;
  return isAmount(amount) && isCurrency(currency) ? { amount, currency: currency.toUpperCase() } : null;
}

/** The file's record: a wrong version or shape refuses it; bad entries (and a bad currency or rate) are dropped and counted. */
export function parsePriceBook(record: unknown): PersonFileParse<PriceBook> {
  if (typeof record !== 'object' || record === null || Array.isArray(record)) return { ok: false, message: 'not an object' };
  const r = record as Record<string, unknown>;
  if (r.version !== 1) return { ok: false, message: `unsupported version ${JSON.stringify(r.version) ?? 'undefined'}` };
  let dropped = 0;
  let currency: string | null = null;
  if (isCurrency(r.currency)) currency = r.currency.toUpperCase();
  else if (r.currency !== undefined && r.currency !== null) dropped++;
  let rate: Price | null = null;
  if (r.rate !== undefined && r.rate !== null) {
    rate = readPrice(r.rate);
    if (!rate) dropped++;
  }
  const prices = new Map<string, PriceEntry>();
  if (r.prices !== undefined) {
    if (typeof r.prices !== 'object' || r.prices === null || Array.isArray(r.prices)) return { ok: false, message: 'prices is not an object' };
    for (const [key, raw] of Object.entries(r.prices)) {
      const price = readPrice(raw);
      const at = (raw as Record<string, unknown> | null)?.at;
      if (!price || !isDay(at) || !isKey(key)) {
        dropped++;
        continue;
      }
      prices.set(key, { ...price, at });
    }
  }
  return { ok: true, value: { currency, rate, prices }, dropped };
}

export function priceBookText(book: PriceBook): string {
  const prices: Record<string, PriceEntry> = {};
  for (const [k, v] of book.prices) Object.defineProperty(prices, k, { value: { amount: v.amount, currency: v.currency, at: v.at }, enumerable: true });
  return JSON.stringify({ version: 1, currency: book.currency, rate: book.rate, prices }, null, 2);
}

export interface PriceBookSnapshot extends PriceBook {
  loaded: boolean;
  problem: null | 'partly' | 'unreadable';
  saveFailed: boolean;
}

const two = (n: number) => String(n).padStart(2, '0');
const today = (now: number) => {
  const d = new Date(now);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
};

type Change = (book: PriceBook) => PriceBook;

export class PriceBookStore extends PersonFileStore<PriceBookSnapshot> {
  private loading: Promise<void> | null = null;
  /** Changes made before the file was read, replayed over it. */
  private early: Change[] = [];
  /** Set once a damaged file could not be copied aside: this run never writes over it. */
  private writable: boolean;

  constructor(
    storage: PersonFileStorage | null,
    log: PersonFileLog | null = null,
    private readonly now: () => number = Date.now,
  ) {
    super(storage, log, PRICES_FILE, 'prices.saveFailed', { ...EMPTY_PRICE_BOOK, prices: new Map(), loaded: storage === null, problem: null, saveFailed: false });
    this.writable = storage !== null;
  }

  /** Loads the file once; changes made meanwhile are replayed over it and saved when it ends. */
  load(): Promise<void> {
    if (!this.storage) return Promise.resolve();
    this.loading ??= this.readFile(this.storage);
    return this.loading;
  }

  priceOf(entry: Pick<PaletteEntry, 'name' | 'yarn'>): PriceEntry | null {
    const key = priceKey(entry);
    return key === null ? null : this.snapshot.prices.get(key) ?? null;
  }

  /** Sets or (with null) removes the price of a colour's yarn; false when the yarn has no usable key. */
  setPrice(entry: Pick<PaletteEntry, 'name' | 'yarn'>, price: Price | null): boolean {
    const key = priceKey(entry);
    if (key === null) return false;
    const at = today(this.now());
    this.change((book) => {
      const prices = new Map(book.prices);
      if (price && isAmount(price.amount) && isCurrency(price.currency)) prices.set(key, { amount: price.amount, currency: price.currency.toUpperCase(), at });
      else prices.delete(key);
      return { ...book, prices };
    });
    return true;
  }

  setCurrency(currency: string | null): void {
    const code = isCurrency(currency) ? currency.toUpperCase() : null;
    this.change((book) => ({ ...book, currency: code }));
  }

  setRate(rate: Price | null): void {
    const valid = rate && isAmount(rate.amount) && isCurrency(rate.currency) ? { amount: rate.amount, currency: rate.currency.toUpperCase() } : null;
    this.change((book) => ({ ...book, rate: valid }));
  }

  private async readFile(storage: PersonFileStorage): Promise<void> {
    const outcome = await readPersonFile(storage, PRICES_FILE, parsePriceBook, { log: this.log, now: this.now });
    let book: PriceBook = EMPTY_PRICE_BOOK;
    let problem: PriceBookSnapshot['problem'] = null;
    if (outcome.kind === 'ok') {
      book = outcome.value;
      if (outcome.dropped > 0) problem = 'partly';
    } else if (outcome.kind === 'unreadable') {
      problem = 'unreadable';
      if (outcome.backup === null) this.writable = false;
    }
    const early = this.early;
    this.early = [];
    for (const change of early) book = change(book);
    this.snapshot = { ...this.snapshot, ...book, loaded: true, problem };
    this.notify();
    if (early.length > 0) this.save();
  }

  private change(change: Change): void {
    const { currency, rate, prices } = this.snapshot;
    this.snapshot = { ...this.snapshot, ...change({ currency, rate, prices }) };
    this.notify();
    if (this.snapshot.loaded) this.save();
    else this.early.push(change);
  }

  private save(): void {
    if (this.writable) this.write(priceBookText(this.snapshot));
  }
}

const stores = new WeakMap<object, PriceBookStore>();

/** The price book of one services record, made and loaded on first use. */
export function priceBookStore(services: { storage: PersonFileStorage } | null, log: PersonFileLog | null = null): PriceBookStore {
  return storeFor(stores, services, (storage) => new PriceBookStore(storage, log));
}
