/**
 * The cost of a project in whole minor units of one currency (yarn at the
 * user's prices, with what is owned taken off, and labour), and the hours a
 * chart remembers in its `quillora.cost` record.
 */
import { extensionEdit, type Pattern } from '../core';
import { skeinsToBuy } from './amounts';

export const COST_EXTENSION = 'quillora.cost';

export interface Price {
  amount: number;
  currency: string;
}

export interface CostColor {
  key: number;
  skeins?: number;
  owned?: number;
  price?: Price | null;
}

export interface CostInput {
  currency: string;
  colors: readonly CostColor[];
  labour?: { hours: number; rate: Price };
}

export type LeftOut = 'noSkeinSize' | 'noPrice' | 'otherCurrency';

export interface CostLine {
  key: number;
  leftOut: LeftOut | null;
  skeins: number | null;
  toBuy: number | null;
  priceMinor: number | null;
  yarnMinor: number | null;
  spendMinor: number | null;
}

export interface ProjectCost {
  currency: string;
  fractionDigits: number;
  lines: CostLine[];
  yarnMinor: number;
  spendMinor: number | null;
  labourMinor: number | null;
  labourOtherCurrency: boolean;
  totalMinor: number;
  skeins: number;
  noPrice: number;
  otherCurrency: number;
  noSkeinSize: number;
  complete: boolean;
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function currencyCode(code: unknown): string {
  if (typeof code !== 'string' || !/^[A-Za-z]{3}$/.test(code)) throw new RangeError(`Not an ISO 4217 currency code: "${String(code)}".`);
  return code.toUpperCase();
}

/** Digits after the decimal point for a currency, as the platform formats it (2 when it gives none). */
export function fractionDigitsOf(currency: string): number {
  try {
    const digits = new Intl.NumberFormat('en', { style: 'currency', currency }).resolvedOptions().maximumFractionDigits;
    return finite(digits) ? digits : 2;
  } catch {
    return 2;
  }
}

export function projectCost(input: CostInput): ProjectCost {
  const currency = currencyCode(input.currency);
  const fractionDigits = fractionDigitsOf(currency);
  const toMinor = (amount: number) => Math.round(amount * 10 ** fractionDigits);
  const lines: CostLine[] = [];
  let yarnMinor = 0;
  let spendMinor = 0;
  let anyOwned = false;
  let skeinsTotal = 0;
  const left = { noSkeinSize: 0, noPrice: 0, otherCurrency: 0 };
  for (const c of input.colors) {
    if (c.skeins !== undefined && !(Number.isSafeInteger(c.skeins) && c.skeins >= 0)) throw new RangeError(`skeins for colour ${c.key} must be a whole number ≥ 0.`);
    if (c.owned !== undefined && !(finite(c.owned) && c.owned >= 0)) throw new RangeError(`owned skeins for colour ${c.key} must be ≥ 0.`);
    const skeins = c.skeins ?? null;
    const toBuy = skeins !== null && c.owned !== undefined ? skeinsToBuy(skeins, c.owned) : skeins;
    if (c.owned !== undefined) anyOwned = true;
    const price = c.price;
    let leftOut: LeftOut | null = null;
    if (skeins === null) leftOut = 'noSkeinSize';
    else if (!price || !finite(price.amount) || price.amount < 0) leftOut = 'noPrice';
    else if (typeof price.currency !== 'string' || price.currency.toUpperCase() !== currency) leftOut = 'otherCurrency';
    if (leftOut !== null || skeins === null || !price) {
      if (leftOut) left[leftOut]++;
      lines.push({ key: c.key, leftOut, skeins, toBuy, priceMinor: null, yarnMinor: null, spendMinor: null });
      continue;
    }
    const priceMinor = toMinor(price.amount);
    const lineYarn = priceMinor * skeins;
    const lineSpend = c.owned !== undefined ? priceMinor * (toBuy ?? 0) : lineYarn;
    yarnMinor += lineYarn;
    spendMinor += lineSpend;
    skeinsTotal += skeins;
    lines.push({ key: c.key, leftOut: null, skeins, toBuy, priceMinor, yarnMinor: lineYarn, spendMinor: lineSpend });
  }
  let labourMinor: number | null = null;
  let labourOtherCurrency = false;
  if (input.labour) {
    const { hours, rate } = input.labour;
    if (!(finite(hours) && hours >= 0)) throw new RangeError('hours must be ≥ 0.');
    if (!(rate && finite(rate.amount) && rate.amount >= 0)) throw new RangeError('the hourly rate must be ≥ 0.');
    if (typeof rate.currency === 'string' && rate.currency.toUpperCase() === currency) labourMinor = Math.round(toMinor(rate.amount) * hours);
    else labourOtherCurrency = true;
  }
  return {
    currency, fractionDigits, lines, yarnMinor, spendMinor: anyOwned ? spendMinor : null, labourMinor, labourOtherCurrency,
    totalMinor: yarnMinor + (labourMinor ?? 0), skeins: skeinsTotal, ...left,
    complete: left.noSkeinSize + left.noPrice + left.otherCurrency === 0,
  };
}

/** The hours the chart remembers: a finite number 0–100000 in a version-1 record, else none. */
export function projectHours(pattern: Pick<Pattern, 'extensions'>): number | null {
  const record = Object.hasOwn(pattern.extensions, COST_EXTENSION) ? pattern.extensions[COST_EXTENSION] : undefined;
  if (!record || typeof record !== 'object' || Array.isArray(record)) return null;
  const { version, hours } = record as Record<string, unknown>;
  return version === 1 && finite(hours) && hours >= 0 && hours <= 100_000 ? hours : null;
}

/** One undoable step setting the hours (or removing the record for none). */
export function setProjectHours(hours: number | null, label = 'Set your time') {
  const value = hours !== null && finite(hours) && hours >= 0 && hours <= 100_000 ? { version: 1, hours } : undefined;
  return extensionEdit('setProjectHours', label, () => ({ [COST_EXTENSION]: value }));
}
