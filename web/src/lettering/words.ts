/** Limits on words: the cut every text stamp takes, letters counted without white space, fitting into a box. */
import type { Stamp } from '../core';

export const MAX_WORDS_UNITS = 400;

/** The words cut to at most `max` UTF-16 units, never inside a surrogate pair. */
export function cutWords(text: string, max = MAX_WORDS_UNITS): string {
  if (text.length <= max) return text;
  let end = max;
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end--;
  return text.slice(0, end);
}

const isSpace = (ch: string) => /\s/u.test(ch);

/** Characters kept until `limit` letters (anything but white space) are reached; no limit keeps it all. */
export function limitLetters(text: string, limit: number | null | undefined): string {
  if (limit === null || limit === undefined || !Number.isFinite(limit)) return text;
  let letters = 0;
  let out = '';
  for (const ch of text) {
    if (!isSpace(ch)) {
      if (letters >= limit) break;
      letters++;
    }
    out += ch;
  }
  return out;
}

const letterCount = (text: string) => [...text].filter((ch) => !isSpace(ch)).length;

export interface FitBox { cols: number; rows: number }
export type FitResult = { ok: true; stamp: Stamp; size: number; shrunk: boolean } | { ok: false; reason: 'tooBig'; maxLetters: number };

/**
 * The first size whose stamp fits the box (turned boxes swap their sides),
 * else how many letters of the words would fit at the last size.
 */
export function fitPlaceholder<P>(
  box: FitBox,
  orientation: 'across' | 'down',
  placeholder: P,
  text: string,
  sizes: readonly number[],
  stampAt: (placeholder: P, text: string, size: number) => Stamp,
): FitResult {
  if (sizes.length === 0) throw new Error('fitPlaceholder needs at least one size.');
  const cols = orientation === 'down' ? box.rows : box.cols;
  const rows = orientation === 'down' ? box.cols : box.rows;
  const fits = (s: Stamp) => s.cols <= cols && s.rows <= rows;
  for (let i = 0; i < sizes.length; i++) {
    const stamp = stampAt(placeholder, text, sizes[i]!);
    if (fits(stamp)) return { ok: true, stamp, size: sizes[i]!, shrunk: i > 0 };
  }
  const last = sizes[sizes.length - 1]!;
  // The longest beginning that fits, by halving over the letter count.
  let lo = 0;
  let hi = letterCount(text);
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if (fits(stampAt(placeholder, limitLetters(text, mid), last))) lo = mid;
    else hi = mid - 1;
  }
  return { ok: false, reason: 'tooBig', maxLetters: lo };
}
