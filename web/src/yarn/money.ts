/**
 * Money as the user types it and as the program shows it: a typed amount read
 * with a decimal point or comma and rounded to the currency's minor digits,
 * the currencies the platform knows, and the default one for a region.
 */
import { fractionDigitsOf } from './cost';

export const MAX_MONEY = 1_000_000;

export type MoneyInput = { kind: 'empty' } | { kind: 'amount'; amount: number } | { kind: 'invalid' };

const AMOUNT = /^(?:\d+(?:[.,]\d*)?|[.,]\d+)$/;

/** A typed amount: blank removes it; anything but a plain number 0–1,000,000 is invalid. */
export function readMoney(text: string, currency: string | null): MoneyInput {
  const trimmed = text.trim();
  if (trimmed === '') return { kind: 'empty' };
  if (trimmed.length > 32 || !AMOUNT.test(trimmed)) return { kind: 'invalid' };
  const value = Number(trimmed.replace(',', '.'));
  if (!Number.isFinite(value) || value < 0 || value > MAX_MONEY) return { kind: 'invalid' };
  const digits = currency ? fractionDigitsOf(currency) : 2;
  const scale = 10 ** digits;
  return { kind: 'amount', amount: Math.round(value * scale) / scale };
}

/** Every currency code the platform lists, upper case, sorted. */
export function supportedCurrencies(): string[] {
  const intl = Intl as unknown as { supportedValuesOf?: (key: string) => string[] };
  try {
    return intl.supportedValuesOf ? intl.supportedValuesOf('currency').map((c) => c.toUpperCase()).sort() : [];
  } catch {
    return [];
  }
}

/** The one currency whose code starts with the region (two letters), when exactly one does. */
export function defaultCurrency(region: string | null | undefined, codes: readonly string[]): string | null {
  if (!region || !/^[A-Za-z]{2}$/.test(region)) return null;
  const prefix = region.toUpperCase();
  const hits = codes.filter((c) => c.startsWith(prefix));
  return hits.length === 1 ? hits[0]! : null;
}

/** The region of a locale tag ("en-GB" → "GB"), filled in by likely subtags when the tag has none. */
export function regionOf(locale: string): string | null {
  try {
    const l = new Intl.Locale(locale);
    return l.region ?? l.maximize().region ?? null;
  } catch {
    return null;
  }
}

/** The platform's display name of a currency (its code when it has none). */
export function currencyName(code: string, locale: string): string {
  try {
    return new Intl.DisplayNames([locale], { type: 'currency' }).of(code) ?? code;
  } catch {
    return code;
  }
}

/** An amount in a currency as the locale writes money. */
export function formatMoney(amount: number, currency: string, locale: string): string {
  try {
    return new Intl.NumberFormat(locale, { style: 'currency', currency }).format(amount);
  } catch {
    return `${amount.toFixed(fractionDigitsOf(currency))} ${currency}`;
  }
}

/** Whole minor units back to an amount. */
export const fromMinor = (minor: number, fractionDigits: number): number => minor / 10 ** fractionDigits;

/** The amount as a field shows it, without grouping. */
export function moneyFieldText(amount: number | null | undefined): string {
  return typeof amount === 'number' && Number.isFinite(amount) ? String(amount) : '';
}
