// One-pass resolver for ICU-style messages: {name}, {n, plural, …},
// {v, select, …} and {v, kind}. Never throws: a malformed placeholder is
// copied or dropped, an unbalanced "{" copies the rest as it stands.

export type MessageValue = string | number | boolean | null | undefined;
export type MessageVars = Record<string, MessageValue>;

export interface ResolveContext {
  locale: string;
  /** Values used when the caller passes no variable of that name. */
  builtins: MessageVars;
}

// Intl objects are costly to make; keep one per locale.
function perLocale<T>(make: (locale: string) => T): (locale: string) => T {
  const cache = new Map<string, T>();
  return (locale) => {
    let value = cache.get(locale);
    if (value === undefined) {
      value = make(locale);
      cache.set(locale, value);
    }
    return value;
  };
}

const numberFormat = perLocale((locale) => new Intl.NumberFormat(locale));
const pluralRule = perLocale((locale) => new Intl.PluralRules(locale));

// The first number formatter or plural rule a page makes loads the locale data,
// tens of milliseconds at launch for a count of nothing. In plain English a whole
// number under a thousand is its digits and only ±1 is singular, so those never
// wait for the data; every other number and locale takes the Intl objects.
const PLAIN_ENGLISH = /^en(-[A-Z]{2})?$/;
const plainEnglishCount = (n: number, locale: string): boolean =>
  Number.isInteger(n) && n > -1000 && n < 1000 && !Object.is(n, -0) && PLAIN_ENGLISH.test(locale);

function formatNumber(n: number, locale: string): string {
  return plainEnglishCount(n, locale) ? String(n) : numberFormat(locale).format(n);
}

function pluralOf(n: number, locale: string): string {
  if (plainEnglishCount(n, locale)) return n === 1 || n === -1 ? 'one' : 'other';
  return pluralRule(locale).select(n);
}

function formatValue(value: MessageValue, locale: string): string {
  if (typeof value === 'number') return formatNumber(value, locale);
  return String(value);
}

function lookupVar(name: string, vars: MessageVars, ctx: ResolveContext): MessageValue {
  if (Object.prototype.hasOwnProperty.call(vars, name)) return vars[name];
  if (Object.prototype.hasOwnProperty.call(ctx.builtins, name)) return ctx.builtins[name];
  return undefined;
}

/** Index of the "}" closing the "{" at `open`, counting nested braces; -1 when unbalanced. */
function closingBrace(text: string, open: number): number {
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    const c = text[i];
    if (c === '{') depth++;
    else if (c === '}') {
      depth--;
      if (depth === 0) return i;
    }
  }
  return -1;
}

/** Selector words each followed by a braced body; stops at the first malformed branch. */
function parseBranches(text: string): Map<string, string> {
  const branches = new Map<string, string>();
  let i = 0;
  while (i < text.length) {
    while (i < text.length && /\s/.test(text[i])) i++;
    if (i >= text.length) break;
    const start = i;
    while (i < text.length && !/[\s{}]/.test(text[i])) i++;
    const selector = text.slice(start, i);
    while (i < text.length && /\s/.test(text[i])) i++;
    if (selector === '' || text[i] !== '{') break;
    const end = closingBrace(text, i);
    if (end < 0) break;
    if (!branches.has(selector)) branches.set(selector, text.slice(i + 1, end));
    i = end + 1;
  }
  return branches;
}

function resolvePlaceholder(
  inner: string,
  vars: MessageVars,
  ctx: ResolveContext,
  pound: string | undefined,
): string {
  const firstComma = inner.indexOf(',');
  if (firstComma < 0) {
    const name = inner.trim();
    const value = lookupVar(name, vars, ctx);
    return value === undefined ? `{${inner}}` : formatValue(value, ctx.locale);
  }
  const name = inner.slice(0, firstComma).trim();
  const rest = inner.slice(firstComma + 1);
  const secondComma = rest.indexOf(',');
  const kind = (secondComma < 0 ? rest : rest.slice(0, secondComma)).trim();
  const value = lookupVar(name, vars, ctx);
  if (kind === 'plural' || kind === 'select') {
    const branches = parseBranches(secondComma < 0 ? '' : rest.slice(secondComma + 1));
    if (kind === 'plural') {
      const n = typeof value === 'number' ? value : Number(value);
      let body = branches.get(`=${n}`);
      if (body === undefined && Number.isFinite(n)) body = branches.get(pluralOf(n, ctx.locale));
      if (body === undefined) body = branches.get('other');
      if (body === undefined) return '';
      return resolveMessage(body, vars, ctx, Number.isFinite(n) ? formatNumber(n, ctx.locale) : String(value));
    }
    let body = branches.get(String(value));
    if (body === undefined) body = branches.get('other');
    return body === undefined ? '' : resolveMessage(body, vars, ctx, pound);
  }
  return value === undefined || value === null ? '' : formatValue(value, ctx.locale);
}

/**
 * Resolves a message once from the left. `pound` is the formatted number that
 * "#" stands for inside a plural branch.
 */
export function resolveMessage(
  text: string,
  vars: MessageVars,
  ctx: ResolveContext,
  pound?: string,
): string {
  // Most texts hold no placeholder: they are answered as they stand (menus and panels look up thousands at start-up).
  if (text.indexOf('{') < 0 && (pound === undefined || text.indexOf('#') < 0)) return text;
  let out = '';
  let i = 0;
  // Plain text is copied a run at a time, from `run` up to the next placeholder.
  let run = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '#' && pound !== undefined) {
      out += text.slice(run, i) + pound;
      i++;
      run = i;
    } else if (c === '{') {
      const end = closingBrace(text, i);
      if (end < 0) return out + text.slice(run);
      out += text.slice(run, i) + resolvePlaceholder(text.slice(i + 1, end), vars, ctx, pound);
      i = end + 1;
      run = i;
    } else {
      i++;
    }
  }
  return out + text.slice(run);
}
