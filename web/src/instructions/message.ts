/**
 * The message syntax of the instruction languages: a strict subset of ICU
 * MessageFormat. Unlike the interface strings, a broken message is refused
 * with a reason, because a translated table is checked before it is used.
 */

export class MessageFormatError extends Error {
  override readonly name = 'MessageFormatError';
}

export type MessageNode =
  | string
  | { type: 'arg'; name: string }
  | { type: 'pound' }
  | { type: 'plural' | 'selectordinal' | 'select'; name: string; cases: Map<string, MessageNode[]> };

/** Nesting deeper than this is refused, so a hostile text cannot exhaust the stack. */
const MAX_DEPTH = 32;

const isSpace = (c: string | undefined): boolean => c !== undefined && /\s/.test(c);
const isNameChar = (c: string | undefined): boolean => c !== undefined && !/[\s,{}]/.test(c);

class Parser {
  pos = 0;
  constructor(readonly text: string) {}

  fail(message: string): never {
    throw new MessageFormatError(`${message} in: ${this.text}`);
  }

  skipSpace(): void {
    while (isSpace(this.text[this.pos])) this.pos++;
  }

  readName(): string {
    const start = this.pos;
    while (isNameChar(this.text[this.pos])) this.pos++;
    return this.text.slice(start, this.pos);
  }

  /** Text up to the end, or up to the "}" that closes a case when `inCase`. */
  parseText(inPlural: boolean, inCase: boolean, depth: number): MessageNode[] {
    const out: MessageNode[] = [];
    let literal = '';
    const flush = () => {
      if (literal) out.push(literal);
      literal = '';
    };
    const { text } = this;
    while (this.pos < text.length) {
      const c = text[this.pos]!;
      if (c === "'") {
        const next = text[this.pos + 1];
        if (next === "'") {
          literal += "'";
          this.pos += 2;
        } else if (next === '{' || next === '}' || (inPlural && next === '#')) {
          this.pos++;
          while (this.pos < text.length) {
            if (text[this.pos] === "'") {
              if (text[this.pos + 1] === "'") {
                literal += "'";
                this.pos += 2;
                continue;
              }
              this.pos++;
              break;
            }
            literal += text[this.pos++];
          }
        } else {
          literal += "'";
          this.pos++;
        }
      } else if (c === '{') {
        flush();
        out.push(this.parseArgument(depth));
      } else if (c === '}') {
        if (inCase) {
          flush();
          return out;
        }
        this.fail(`Unmatched "}" at ${this.pos}`);
      } else if (c === '#' && inPlural) {
        flush();
        out.push({ type: 'pound' });
        this.pos++;
      } else {
        literal += c;
        this.pos++;
      }
    }
    flush();
    return out;
  }

  parseArgument(depth: number): MessageNode {
    if (depth >= MAX_DEPTH) this.fail(`Message nests deeper than ${MAX_DEPTH} levels at ${this.pos}`);
    const open = this.pos;
    this.pos++;
    this.skipSpace();
    const name = this.readName();
    if (!name) this.fail(`Empty argument at ${open}`);
    this.skipSpace();
    const c = this.text[this.pos];
    if (c === '}') {
      this.pos++;
      return { type: 'arg', name };
    }
    if (c !== ',') this.fail(`Expected "," or "}" after {${name}`);
    this.pos++;
    this.skipSpace();
    if (this.text[this.pos] === '}') this.fail(`Unexpected "}" at ${this.pos}`);
    const type = this.readName();
    this.skipSpace();
    if (type === 'number') {
      if (this.text[this.pos] !== '}') this.fail(`Unsupported number style in {${name}, number…}`);
      this.pos++;
      return { type: 'arg', name };
    }
    if (type !== 'plural' && type !== 'selectordinal' && type !== 'select') this.fail(`Unsupported argument type "${type}"`);
    if (this.text[this.pos] !== ',') this.fail(`Expected "," after {${name}, ${type}`);
    this.pos++;
    const cases = new Map<string, MessageNode[]>();
    for (;;) {
      this.skipSpace();
      const at = this.text[this.pos];
      if (at === '}') {
        if (cases.size === 0) this.fail(`Expected a case name in {${name}, ${type}}`);
        this.pos++;
        break;
      }
      const caseName = this.readName();
      if (!caseName) this.fail(`Expected a case name in {${name}, ${type}}`);
      if (caseName.startsWith('offset:')) this.fail('"offset:" is not supported');
      this.skipSpace();
      if (this.text[this.pos] !== '{') this.fail(`Expected "{" after case "${caseName}"`);
      this.pos++;
      const body = this.parseText(type !== 'select', true, depth + 1);
      if (this.text[this.pos] !== '}') this.fail(`Unclosed case "${caseName}"`);
      this.pos++;
      if (cases.has(caseName)) this.fail(`Duplicate case "${caseName}"`);
      cases.set(caseName, body);
    }
    if (!cases.has('other')) this.fail(`{${name}, ${type}} has no "other" case`);
    return { type, name, cases };
  }
}

/** Parses a message; raises `MessageFormatError` with the reason. */
export function parseMessage(text: string): MessageNode[] {
  const parser = new Parser(text);
  return parser.parseText(false, false, 0);
}

/** Every argument name a message reads, and those it prints (outside a choice's selector). */
export function messageArguments(nodes: readonly MessageNode[]): { reads: Set<string>; prints: Set<string> } {
  const reads = new Set<string>();
  const prints = new Set<string>();
  const walk = (list: readonly MessageNode[], plural: string | null) => {
    for (const n of list) {
      if (typeof n === 'string') continue;
      if (n.type === 'arg') {
        reads.add(n.name);
        prints.add(n.name);
      } else if (n.type === 'pound') {
        if (plural) prints.add(plural);
      } else {
        reads.add(n.name);
        for (const body of n.cases.values()) walk(body, n.type === 'select' ? plural : n.name);
      }
    }
  };
  walk(nodes, null);
  return { reads, prints };
}

export type MessageArgs = Readonly<Record<string, unknown>>;

export interface MessageFormatter {
  readonly locale: string;
  number(n: number): string;
  format(message: string, args?: MessageArgs): string;
}

/** Parsed trees are shared by every formatter: a message text always parses the same way. */
const TREES = new Map<string, MessageNode[]>();
const TREE_CACHE_LIMIT = 4096;

function treeOf(message: string): MessageNode[] {
  let tree = TREES.get(message);
  if (!tree) {
    tree = parseMessage(message);
    if (TREES.size >= TREE_CACHE_LIMIT) TREES.clear();
    TREES.set(message, tree);
  }
  return tree;
}

export function messageFormatter(locale: string): MessageFormatter {
  const decimals = new Intl.NumberFormat(locale, { maximumFractionDigits: 6, useGrouping: false });
  const cardinal = new Intl.PluralRules(locale, { type: 'cardinal' });
  const ordinal = new Intl.PluralRules(locale, { type: 'ordinal' });
  const number = (n: number): string => (Number.isInteger(n) ? String(n) : decimals.format(n));
  const show = (v: unknown): string => (typeof v === 'number' ? number(v) : String(v));

  function run(nodes: readonly MessageNode[], args: MessageArgs, message: string, pound: number | null): string {
    let out = '';
    for (const n of nodes) {
      if (typeof n === 'string') {
        out += n;
        continue;
      }
      if (n.type === 'pound') {
        out += pound === null ? '#' : number(pound);
        continue;
      }
      if (!Object.hasOwn(args, n.name)) throw new MessageFormatError(`Missing argument "${n.name}" for: ${message}`);
      const value = args[n.name];
      if (n.type === 'arg') {
        out += show(value);
      } else if (n.type === 'select') {
        const chosen = n.cases.get(String(value)) ?? n.cases.get('other')!;
        out += run(chosen, args, message, pound);
      } else {
        const num = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : Number.NaN;
        if (!Number.isFinite(num)) throw new MessageFormatError(`Argument "${n.name}" is not a number for: ${message}`);
        const rules = n.type === 'plural' ? cardinal : ordinal;
        const chosen = n.cases.get(`=${num}`) ?? n.cases.get(rules.select(num)) ?? n.cases.get('other')!;
        out += run(chosen, args, message, num);
      }
    }
    return out;
  }

  return {
    locale,
    number,
    format: (message, args = {}) => run(treeOf(message), args, message, null),
  };
}
