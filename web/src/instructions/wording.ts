/**
 * A wording: the compiled form of an instruction language that every
 * generator and formatter reads. English is compiled once from its table.
 */
import { abbreviationPairs, termsRecord, type AbbreviationPair, type StitchId, type TermsRecord, type TermsSystem } from '../core';
import { EN_TABLE } from './en-table';
import { checkInstructionLanguage, DISPLAY_WORD_ARGS, incompleteLanguageText, withRegion } from './language-check';
import type { LanguageTable, RawStrings } from './language-table';
import { messageFormatter, MessageFormatError, parseMessage, type MessageArgs } from './message';
import type { PlanKind } from './plan';

export interface Wording {
  readonly language: string;
  readonly region: string | null;
  readonly locale: string;
  readonly raw: RawStrings;
  readonly headingSuffix: string;
  /** The language's own stitch words; English answers the US or UK record the chart asks for. */
  termsFor(terms: TermsSystem | string | undefined): TermsRecord;
  /** A message by key with named arguments; derived arguments are added here. */
  msg(key: string, args?: MessageArgs): string;
  /**
   * The message as a function, for keys a long text asks for again and
   * again (runs): plain substitutions skip the general formatter.
   */
  compiled(key: string): (args: MessageArgs) => string;
  /** A member of a word family ("phase", "direction", "edge", …). */
  word(family: string, member: string): string;
  lineWord(kind: PlanKind, round?: boolean): string;
  /** Items joined with the language's conjunction. */
  list(items: readonly string[]): string;
  /** Row numbers, at most ten, then how many more. */
  rowList(numbers: readonly number[]): string;
  number(n: number): string;
  plural(n: number, one: string, other: string): string;
  yarnBrandLine(brand: string | undefined, line: string | undefined): string;
  abbreviationGlossary(terms: TermsRecord): AbbreviationPair[];
}

/** Display words the generators pass in; translated tables may read their ids instead. */
const ID_ARG_SET = new Set(DISPLAY_WORD_ARGS);
const ROW_LIST_LIMIT = 10;

export interface CompileOptions {
  region?: string | null;
  /** The table to check this one against; an incomplete table is refused. */
  source?: LanguageTable;
}

export function compileInstructionLanguage(base: LanguageTable, options: CompileOptions = {}): Wording {
  if (options.source) {
    const problems = checkInstructionLanguage(options.source, base);
    if (problems.length > 0) throw new MessageFormatError(incompleteLanguageText(base._meta.language, problems));
  }
  const { table, region } = withRegion(base, options.region);
  const language = table._meta.language;
  const locale = table._meta.locale;
  const formatter = messageFormatter(locale);
  const cardinal = new Intl.PluralRules(locale);
  const listFormat = new Intl.ListFormat(locale, { type: 'conjunction' });
  const { raw, messages } = table;
  const isEnglish = language === 'en';

  // Own stitch words for a translated language; English keeps its US and UK records.
  const ownTerms = (label: TermsSystem): TermsRecord => ({
    terms: label,
    abbr: { ...table.terms.abbr },
    name: { ...table.terms.name },
    skip: table.terms.skip,
    yarnOver: table.terms.yarnOver,
    yarnOverAbbr: table.terms.yarnOverAbbr,
    gauge: table.terms.gauge,
  });
  const termsFor = (terms: TermsSystem | string | undefined): TermsRecord =>
    isEnglish ? termsRecord(terms) : ownTerms(terms === 'UK' ? 'UK' : 'US');

  const family = (name: string): Map<string, string> => {
    const out = new Map<string, string>();
    const prefix = `${name}.`;
    for (const [k, v] of Object.entries(messages)) if (k.startsWith(prefix)) out.set(k.slice(prefix.length), v);
    return out;
  };
  const families = new Map<string, Map<string, string>>();
  const familyOf = (name: string) => {
    let f = families.get(name);
    if (!f) families.set(name, (f = family(name)));
    return f;
  };
  const word = (name: string, member: string): string => {
    const v = familyOf(name).get(member);
    if (v === undefined) throw new MessageFormatError(`Instruction language "${language}" has no message "${name}.${member}".`);
    return v;
  };

  // Display word → id, for the "…Id" arguments.
  const idOfWord = new Map<string, string>();
  for (const name of ['direction', 'edge', 'listEdge', 'corner', 'listCorner']) {
    for (const [id, w] of familyOf(name)) if (!idOfWord.has(w)) idOfWord.set(w, id);
  }

  const list = (items: readonly string[]): string => {
    if (items.length <= 1) return items[0] ?? '';
    if (raw.listConjunction) return items.slice(0, -1).join(raw.rowListSeparator) + raw.listConjunction + items[items.length - 1];
    return listFormat.format(items);
  };

  const message = (key: string): string => {
    if (!Object.hasOwn(messages, key)) throw new MessageFormatError(`Instruction language "${language}" has no message "${key}".`);
    return messages[key]!;
  };

  const rowList = (numbers: readonly number[]): string => {
    const shown = numbers.slice(0, ROW_LIST_LIMIT).map(String).join(raw.rowListSeparator);
    return numbers.length > ROW_LIST_LIMIT ? shown + formatter.format(message('rowListMore'), { n: numbers.length - ROW_LIST_LIMIT }) : shown;
  };

  const stitchNameOf = (abbr: unknown): string => {
    for (const rec of isEnglish ? [termsRecord('US'), termsRecord('UK')] : [ownTerms('US')]) {
      for (const [id, a] of Object.entries(rec.abbr)) if (a === abbr) return rec.name[id as StitchId];
    }
    return String(abbr);
  };

  function derive(key: string, input: MessageArgs): Record<string, unknown> {
    const args: Record<string, unknown> = {};
    for (const k in input) {
      if (!Object.hasOwn(input, k)) continue;
      const v = input[k];
      args[k] = typeof v === 'boolean' ? (v ? 'yes' : 'no') : v;
      if (ID_ARG_SET.has(k)) args[`${k}Id`] = typeof v === 'string' && idOfWord.has(v) ? idOfWord.get(v) : 'none';
    }
    switch (key) {
      case 'c2cTileRecipe':
      case 'c2cTileEdges': {
        const dc = args.tile === 'dc';
        args.startChains = dc ? 6 : 5;
        args.turnChains = dc ? 3 : 2;
        args.intoCh = formatter.format(message('ordinal'), { n: dc ? 4 : 3 });
        break;
      }
      case 'filetFoundation':
      case 'filetStitches':
      case 'filetRowStart': {
        const w = Number(args.w);
        if (Object.hasOwn(args, 'squares')) args.sts = 1 + Number(args.squares) * (w + 1);
        args.w1 = w + 1;
        args.w3 = w + 3;
        break;
      }
      case 'countStitches':
      case 'cellMeans':
        args.name = stitchNameOf(args.abbr);
        break;
      case 'cornerNote': {
        const corners = (args.corners as string[]) ?? [];
        const inc = (args.inc as string[]) ?? [];
        const dec = (args.dec as string[]) ?? [];
        args.corners = list(corners.map((c) => word('listCorner', c)));
        args.inc = list(inc.map((e) => word('listEdge', e)));
        args.dec = list(dec.map((e) => word('listEdge', e)));
        args.incCount = inc.length;
        args.decCount = dec.length;
        args.hasInc = inc.length > 0 ? 'yes' : 'no';
        args.hasDec = dec.length > 0 ? 'yes' : 'no';
        break;
      }
      case 'warnEmptyCells':
      case 'warnTooManyCarried': {
        const rows = (args.rows as number[]) ?? [];
        args.rowCount = rows.length;
        args.rows = rowList(rows);
        if (key === 'warnEmptyCells') {
          args.advice = word('emptyCellAdvice', String(args.family));
          args.blank = message('blank');
        }
        break;
      }
      case 'pieceHeading':
        args.sameRow = args.from === args.to ? 'yes' : 'no';
        args.sameCount = args.first === args.last ? 'yes' : 'no';
        break;
    }
    return args;
  }

  const DERIVED = new Set(['c2cTileRecipe', 'c2cTileEdges', 'filetFoundation', 'filetStitches', 'filetRowStart', 'countStitches', 'cellMeans', 'cornerNote', 'warnEmptyCells', 'warnTooManyCarried', 'pieceHeading']);
  const compiledCache = new Map<string, (args: MessageArgs) => string>();
  const compiled = (key: string): ((args: MessageArgs) => string) => {
    let f = compiledCache.get(key);
    if (f) return f;
    const tree = parseMessage(message(key));
    const plain = !DERIVED.has(key) && tree.every((n) => typeof n === 'string' || (n.type === 'arg' && !ID_ARG_SET.has(n.name)));
    if (plain) {
      const parts = tree as (string | { type: 'arg'; name: string })[];
      const show = (v: unknown) => (typeof v === 'number' ? formatter.number(v) : typeof v === 'boolean' ? (v ? 'yes' : 'no') : String(v));
      f = (args) => {
        let out = '';
        for (const p of parts) {
          if (typeof p === 'string') out += p;
          else if (Object.hasOwn(args, p.name)) out += show(args[p.name]);
          else throw new MessageFormatError(`Missing argument "${p.name}" for: ${message(key)}`);
        }
        return out;
      };
    } else f = (args) => formatter.format(message(key), derive(key, args));
    compiledCache.set(key, f);
    return f;
  };

  return {
    language,
    region,
    locale,
    raw,
    compiled,
    headingSuffix: raw.headingSuffix,
    termsFor,
    msg: (key, args = {}) => formatter.format(message(key), derive(key, args)),
    word,
    lineWord: (kind, round = false) => (round ? message('roundWord') : word('lineWord', kind)),
    list,
    rowList,
    number: formatter.number,
    plural: (n, one, other) => (cardinal.select(n) === 'one' ? one : other),
    yarnBrandLine: (brand, line) => [brand?.trim(), line?.trim()].filter((s) => s).join(' '),
    abbreviationGlossary: (terms) => {
      const pairs = abbreviationPairs(terms);
      for (const s of ['sc', 'hdc', 'dc', 'tr'] as const) {
        pairs.push({ abbr: `f${terms.abbr[s]}`, meaning: formatter.format(message('foundationStitch'), { name: terms.name[s] }) });
      }
      const blk = message('filetBlockAbbr');
      const sp = message('filetSpaceAbbr');
      for (const [abbr, meaning] of Object.entries(table.abbreviations)) {
        pairs.push(abbr === blk || abbr === sp ? { abbr, meaning, afterDigit: true } : { abbr, meaning });
      }
      return pairs;
    },
  };
}

export const EN_WORDING: Wording = compileInstructionLanguage(EN_TABLE);
