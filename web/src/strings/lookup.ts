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

export function createLookup(table: Readonly<Record<string, string>>, options: LookupOptions = {}): Lookup {
  const modifiers = options.modifiers ?? modifierNames('linux');
  const ctx = {
    locale: options.locale ?? 'en',
    builtins: { appName: PRODUCT_NAME, fileExt: CHART_EXTENSION, mod: modifiers.mod, alt: modifiers.alt },
  };
  return (key, vars = {}) => {
    const text =
      options.override?.(key) ??
      (Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined);
    if (text === undefined) {
      options.onMissing?.(key);
      return key;
    }
    return resolveMessage(text, vars, ctx);
  };
}
