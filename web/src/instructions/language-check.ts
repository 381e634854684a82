/**
 * The completeness check of a translated instruction language against the
 * English table: every key present, every message parsing, reading only the
 * arguments the generators pass and printing what English prints. A table
 * with problems is refused when it is compiled, so these texts are what a
 * translator sees.
 */
import { STITCH_IDS } from '../core';
import type { LanguageRegion, LanguageTable, RawStrings } from './language-table';
import { messageArguments, parseMessage, type MessageNode } from './message';
import { DIRECTIONS } from './plan';

export interface LanguageProblem {
  key: string;
  problem: string;
}

/** Display-word arguments a table may read as their ids instead ("edgeId" …). */
export const DISPLAY_WORD_ARGS: readonly string[] = ['edge', 'corner', 'from', 'to', 'dir', 'direction', 'first', 'second', 'forward', 'back', 'startEdge', 'v', 'h', 'two', 'three'];

const REGION_FIELDS = new Set(['label', 'locale', 'terms', 'raw', 'messages', 'abbreviations']);
const TERM_WORDS = ['skip', 'yarnOver', 'yarnOverAbbr', 'gauge'] as const;
const EMPTY_ALLOWED = new Set(['phase.first', 'termsLabel']);
/** Arguments the code passes to one message although English does not read them. */
const EXTRA_READS: Record<string, readonly string[]> = {
  warnEmptyCells: ['blank'],
  countStitches: ['name'],
  cellMeans: ['name'],
  mergeSummary: ['count'],
};

const YES_NO = ['yes', 'no'];
const EDGES = ['top', 'bottom', 'left', 'right'];
const CORNERS = ['bottomRight', 'bottomLeft', 'topRight', 'topLeft'];
const ALWAYS_ALLOWED = new Set(['other', 'zero', 'one', 'two', 'few', 'many']);
const YES_NO_ARGS = [
  'left', 'alternating', 'firstIsBlock', 'hasDec', 'hasInc', 'same', 'hasDetail', 'hasLabel', 'hasSecond', 'hasThree', 'square', 'round',
  'hasBlanks', 'hasEpi', 'enough', 'sameRow', 'sameCount', 'hasSkip', 'fromStart', 'lead', 'hasAfter',
];
const DIRECTION_ID_ARGS = ['dirId', 'firstId', 'secondId', 'directionId', 'forwardId', 'backId'];

/** The select cases the generators can pass for an argument of a message, or null when not fixed here. */
function selectValues(key: string, arg: string): readonly string[] | null {
  if (arg === 'tile') return ['dc', 'hdc', 'sc'];
  if (YES_NO_ARGS.includes(arg)) return YES_NO;
  if (arg === 'first') return ['odd', 'even'];
  if (arg === 'count') return ['even', 'odd'];
  if (arg === 'terms') return ['US', 'UK'];
  if (DIRECTION_ID_ARGS.includes(arg)) return [...DIRECTIONS, 'none'];
  if (arg === 'cornerId' || (key === 'plainC2CWorking' && (arg === 'fromId' || arg === 'toId'))) return CORNERS;
  if (arg.endsWith('Id') && DISPLAY_WORD_ARGS.includes(arg.slice(0, -2))) return [...EDGES, 'none'];
  return null;
}

/** Every select of a message with its argument and case names. */
function selects(nodes: readonly MessageNode[], out: { name: string; cases: string[] }[] = []): { name: string; cases: string[] }[] {
  for (const n of nodes) {
    if (typeof n === 'string' || n.type === 'arg' || n.type === 'pound') continue;
    if (n.type === 'select') out.push({ name: n.name, cases: [...n.cases.keys()] });
    for (const body of n.cases.values()) selects(body, out);
  }
  return out;
}

const isText = (v: unknown): v is string => typeof v === 'string';
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const own = (r: unknown, k: string): unknown => (isRecord(r) && Object.hasOwn(r, k) ? r[k] : undefined);

function validLocale(locale: unknown): boolean {
  if (!isText(locale) || locale === '') return false;
  try {
    return Intl.PluralRules.supportedLocalesOf(locale).length > 0;
  } catch {
    return false;
  }
}

function parsed(text: string): { nodes: MessageNode[] } | { error: string } {
  try {
    return { nodes: parseMessage(text) };
  } catch (e) {
    return { error: e instanceof Error ? e.message : String(e) };
  }
}

interface EnglishMessage {
  allowed: Set<string>;
  prints: Set<string>;
  cases: Map<string, Set<string>>;
}

/** What each English message reads, prints and chooses by, worked out once per source table. */
const englishInfo = new WeakMap<LanguageTable, Map<string, EnglishMessage | null>>();

function englishMessage(source: LanguageTable, key: string): EnglishMessage | null {
  let byKey = englishInfo.get(source);
  if (!byKey) englishInfo.set(source, (byKey = new Map()));
  if (byKey.has(key)) return byKey.get(key)!;
  const theirs = parsed(source.messages[key]!);
  let info: EnglishMessage | null = null;
  if (!('error' in theirs)) {
    const en = messageArguments(theirs.nodes);
    const allowed = new Set(en.reads);
    for (const a of en.reads) if (DISPLAY_WORD_ARGS.includes(a)) allowed.add(`${a}Id`);
    for (const a of EXTRA_READS[key] ?? []) allowed.add(a);
    const cases = new Map<string, Set<string>>();
    for (const s of selects(theirs.nodes)) {
      const set = cases.get(s.name) ?? new Set<string>();
      for (const c of s.cases) set.add(c);
      cases.set(s.name, set);
    }
    info = { allowed, prints: en.prints, cases };
  }
  byKey.set(key, info);
  return info;
}

function checkMessage(source: LanguageTable, key: string, text: string, out: LanguageProblem[]): void {
  const mine = parsed(text);
  if ('error' in mine) {
    out.push({ key, problem: mine.error });
    return;
  }
  const en = englishMessage(source, key);
  if (!en) return;
  const own = messageArguments(mine.nodes);
  for (const a of own.reads) if (!en.allowed.has(a)) out.push({ key, problem: `reads {${a}}, which the code does not pass` });
  for (const a of en.prints) {
    if (!own.prints.has(a) && !own.prints.has(`${a}Id`)) out.push({ key, problem: `never prints {${a}} (English does)` });
  }
  const englishCases = en.cases;
  for (const s of selects(mine.nodes)) {
    const values = selectValues(key, s.name) ?? [...(englishCases.get(s.name) ?? [])];
    for (const c of s.cases) {
      if (ALWAYS_ALLOWED.has(c) || /^=/.test(c) || values.includes(c)) continue;
      out.push({ key, problem: `select {${s.name}} has case "${c}", which the code never passes` });
    }
  }
}

/**
 * The problems of one whole table (a base table, or one with a region merged
 * in); `onlyMessages` limits the message checks to a region's own messages.
 */
function checkWhole(source: LanguageTable, table: LanguageTable, out: LanguageProblem[], onlyMessages?: ReadonlySet<string>): void {
  if (!validLocale(own(table._meta, 'locale'))) out.push({ key: '_meta.locale', problem: `not a valid locale: ${String(own(table._meta, 'locale'))}` });

  const terms = table.terms;
  for (const part of ['abbr', 'name'] as const) {
    for (const id of STITCH_IDS) {
      if (!Object.hasOwn(source.terms[part], id)) continue;
      const v = own(own(terms, part), id);
      if (!isText(v) || v === '') out.push({ key: `terms.${part}.${id}`, problem: 'missing' });
    }
  }
  for (const w of TERM_WORDS) {
    const v = own(terms, w);
    if (!isText(v) || v === '') out.push({ key: `terms.${w}`, problem: 'missing' });
  }

  const abbreviations = isRecord(table.abbreviations) ? table.abbreviations : {};
  for (const [abbr, meaning] of Object.entries(abbreviations)) {
    if (abbr.trim() === '' || abbr.trim() !== abbr) out.push({ key: `abbreviations.${abbr}`, problem: `abbreviation "${abbr}" is empty or padded` });
    if (!isText(meaning) || meaning.trim() === '') out.push({ key: `abbreviations.${abbr}`, problem: 'has no meaning' });
  }

  const raw = isRecord(table.raw) ? (table.raw as unknown as Record<string, unknown>) : {};
  for (const k of Object.keys(source.raw) as (keyof RawStrings)[]) {
    if (k === 'arrow') {
      for (const d of Object.keys(source.raw.arrow)) {
        const v = own(raw.arrow, d);
        if (!isText(v) || v === '') out.push({ key: `raw.arrow.${d}`, problem: 'missing' });
      }
    } else if (!isText(own(raw, k))) out.push({ key: `raw.${k}`, problem: 'missing' });
  }
  for (const k of Object.keys(raw)) if (!Object.hasOwn(source.raw, k)) out.push({ key: `raw.${k}`, problem: 'not in English' });
  for (const k of ['rowPrefixDefault', 'rowPrefixBraced']) {
    const v = own(raw, k);
    if (!isText(v)) continue;
    if (!v.includes('{R}')) out.push({ key: `raw.${k}`, problem: 'must contain {R}' });
    if (!v.includes('{n}')) out.push({ key: `raw.${k}`, problem: 'must contain {n}' });
  }

  const messages = isRecord(table.messages) ? table.messages : {};
  if (!onlyMessages) for (const k of Object.keys(messages)) if (!Object.hasOwn(source.messages, k)) out.push({ key: k, problem: 'not in English' });
  for (const [k, english] of Object.entries(source.messages)) {
    if (onlyMessages && !onlyMessages.has(k)) continue;
    const v = own(messages, k);
    if (!isText(v)) {
      out.push({ key: k, problem: 'missing' });
      continue;
    }
    if (v === '') {
      if (english !== '' && !EMPTY_ALLOWED.has(k)) out.push({ key: k, problem: 'empty' });
      continue;
    }
    checkMessage(source, k, v, out);
  }
}

function mergedWith(table: LanguageTable, region: LanguageRegion): LanguageTable {
  return {
    ...table,
    _meta: { ...table._meta, locale: region.locale ?? table._meta.locale },
    terms: {
      ...table.terms,
      ...region.terms,
      abbr: { ...table.terms.abbr, ...region.terms?.abbr },
      name: { ...table.terms.name, ...region.terms?.name },
    },
    raw: { ...table.raw, ...region.raw, arrow: { ...table.raw.arrow, ...region.raw?.arrow } },
    messages: { ...table.messages, ...region.messages },
    abbreviations: { ...table.abbreviations, ...region.abbreviations },
  };
}

/** A region laid over its base table; the default region, or one the table lacks, leaves it as it is. */
export function withRegion(table: LanguageTable, region: string | null | undefined): { table: LanguageTable; region: string | null } {
  const regions = table.regions;
  if (!region || !regions || !Object.hasOwn(regions, region)) return { table, region: null };
  if (region === table._meta.defaultRegion) return { table, region };
  return { table: mergedWith(table, regions[region]!), region };
}

/** Every problem of a table and of each of its regions, in a stable order. */
export function checkInstructionLanguage(source: LanguageTable, table: LanguageTable): LanguageProblem[] {
  const out: LanguageProblem[] = [];
  checkWhole(source, table, out);
  const seen = new Set(out.map((p) => `${p.key}\u0000${p.problem}`));
  const regions = isRecord(table.regions) ? table.regions : {};
  for (const [id, region] of Object.entries(regions)) {
    const at = `regions.${id}`;
    if (!isRecord(region)) {
      out.push({ key: at, problem: 'missing' });
      continue;
    }
    for (const field of Object.keys(region)) if (!REGION_FIELDS.has(field)) out.push({ key: at, problem: `unknown field "${field}"` });
    const overrides = isRecord(region.messages) ? region.messages : {};
    for (const k of Object.keys(overrides)) {
      if (!Object.hasOwn(source.messages, k)) out.push({ key: `${at}.${k}`, problem: 'region overrides a key English does not have' });
    }
    const inRegion: LanguageProblem[] = [];
    checkWhole(source, mergedWith(table, region as unknown as LanguageRegion), inRegion, new Set(Object.keys(overrides)));
    for (const p of inRegion) {
      if (seen.has(`${p.key}\u0000${p.problem}`)) continue;
      out.push({ key: `${at}.${p.key}`, problem: p.problem });
    }
  }
  return out;
}

const SHOWN_PROBLEMS = 8;

/** The refusal text of an incomplete table. */
export function incompleteLanguageText(language: string, problems: readonly LanguageProblem[]): string {
  return `Instruction language "${language}" is incomplete: ${problems
    .slice(0, SHOWN_PROBLEMS)
    .map((p) => `${p.key}: ${p.problem}`)
    .join('; ')}`;
}
