import { resolveMessage, type MessageVars } from './resolve';

export interface ModifierNames {
  mod: string;
  alt: string;
}

export const PRODUCT_NAME = 'Quillora';
export const CHART_EXTENSION = 'quillora';

/** The platform's modifier names: symbols on macOS, words elsewhere. */
export function modifierNames(platform: string): ModifierNames {
  return platform === 'macos' ? { mod: '⌘', alt: '⌥' } : { mod: 'Ctrl', alt: 'Alt' };
}

export interface LookupOptions {
  locale?: string;
  modifiers?: ModifierNames;
  /** Gives a text to use instead of the table's, or undefined. */
  override?: (key: string) => string | undefined;
  onMissing?: (key: string) => void;
}

export type Lookup = (key: string, vars?: MessageVars) => string;

/** The editor's table overlaid by the shell's: a shell key wins. */
export function mergeTables(
  editor: Readonly<Record<string, string>> | null,
  shell: Readonly<Record<string, string>>,
): Record<string, string> {
  const table: Record<string, string> = Object.create(null);
  for (const source of [editor ?? {}, shell]) {
    for (const [key, text] of Object.entries(source)) {
      // Plain-text "_meta" keys are translators' notes, never shown.
      if (typeof text === 'string' && !key.startsWith('_meta')) table[key] = text;
    }
  }
  return table;
}

type Table = Readonly<Record<string, string>>;
/** A table, none, or a table that comes later (read at each look-up: null until it is in). */
export type TableLayer = Table | null | (() => Table | null);

/** A text of layered tables, read where it is asked for: the last table holding the key wins, as `mergeTables` would give. */
function layeredText(tables: readonly TableLayer[], key: string): string | undefined {
  if (key.startsWith('_meta')) return undefined;
  for (let i = tables.length - 1; i >= 0; i--) {
    const layer = tables[i];
    const table = typeof layer === 'function' ? layer() : layer;
    if (table && Object.prototype.hasOwnProperty.call(table, key)) {
      const text = table[key];
      if (typeof text === 'string') return text;
    }
  }
  return undefined;
}

/**
 * Tables read as one without being copied into one: `tables` in the order they are looked in, the
 * first holding a key giving its text, as a spread of them in the reverse order would. Copying
 * the shell's tables into one object cost the start script more than any other single step; this
 * answers each key when it is asked for. Read-only, like the frozen object it stands for; its
 * keys (for the checks that walk a whole table) are listed when first asked for.
 */
export function layeredTable(tables: readonly Table[]): Table {
  const holder = (key: string | symbol): Table | undefined =>
    typeof key === 'string' ? tables.find((table) => Object.prototype.hasOwnProperty.call(table, key)) : undefined;
  let keys: string[] | null = null;
  const refuse = () => false;
  // An empty plain object underneath, so what is not a text (`toString`, `Symbol.toStringTag`)
  // is what any object literal's would be.
  return new Proxy({} as Record<string, string>, {
    get: (target, key, receiver) => {
      const table = holder(key);
      return table ? table[key as string] : Reflect.get(target, key, receiver);
    },
    has: (target, key) => holder(key) !== undefined || Reflect.has(target, key),
    getOwnPropertyDescriptor(_target, key) {
      const table = holder(key);
      return table ? { value: table[key as string], writable: false, enumerable: true, configurable: true } : undefined;
    },
    ownKeys() {
      if (!keys) {
        const all = new Set<string>();
        for (let i = tables.length - 1; i >= 0; i--) for (const key of Object.keys(tables[i])) all.add(key);
        keys = [...all];
      }
      return [...keys];
    },
    set: refuse,
    defineProperty: refuse,
    deleteProperty: refuse,
    setPrototypeOf: refuse,
  });
}

/**
 * A lookup over one table, or over tables layered as `mergeTables` layers them (a later
 * table wins). Layered tables are not copied into one: at start-up the thousands of
 * texts stay where they are and each is found when it is first asked for.
 */
export function createLookup(table: Table | readonly TableLayer[], options: LookupOptions = {}): Lookup {
  const modifiers = options.modifiers ?? modifierNames('linux');
  const ctx = {
    locale: options.locale ?? 'en',
    builtins: { appName: PRODUCT_NAME, fileExt: CHART_EXTENSION, mod: modifiers.mod, alt: modifiers.alt },
  };
  const textOf: (key: string) => string | undefined = Array.isArray(table)
    ? (key) => layeredText(table as readonly TableLayer[], key)
    : (key) => (Object.prototype.hasOwnProperty.call(table, key) ? (table as Table)[key] : undefined);
  return (key, vars = {}) => {
    const text = options.override?.(key) ?? textOf(key);
    if (text === undefined) {
      options.onMissing?.(key);
      return key;
    }
    return resolveMessage(text, vars, ctx);
  };
}
