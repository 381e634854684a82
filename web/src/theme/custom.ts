// Reads a user's theme (JSON text or an object) into a normalised record with
// notes, or answers a failure code.
import { builtInTheme } from './builtins';
import { GUARD_RAIL_TOKENS, HEX6, HEX6_OR_8, TOKENS, type ThemeMode, type ThemeRecord, type TokenName } from './tokens';

export type CustomThemeFailure =
  | { code: 'bad-json' }
  | { code: 'not-an-object' }
  | { code: 'bad-schema-version' }
  | { code: 'newer-schema-version'; version: number }
  | { code: 'bad-id' }
  | { code: 'bad-name' }
  | { code: 'bad-mode' }
  | { code: 'missing-tokens' }
  | { code: 'missing-required-token'; token: string }
  | { code: 'bad-hex'; token: string };

export type CustomThemeNote =
  | { code: 'dropped-unknown-tokens'; tokens: string[] }
  | { code: 'ignored-guardrail-tokens'; tokens: string[] }
  | { code: 'reset-based-on' }
  | { code: 'renamed-id'; from: string; to: string };

/** A user theme keeps only the tokens it sets; the rest are derived when it is used. */
export interface CustomTheme extends Omit<ThemeRecord, 'tokens'> {
  tokens: Partial<Record<TokenName, string>>;
}

export type CustomThemeResult =
  | { ok: true; theme: CustomTheme; notes: CustomThemeNote[] }
  | { ok: false; failure: CustomThemeFailure };

const REQUIRED = ['bg', 'panel', 'accent'] as const;
const ID = /^[a-z0-9][a-z0-9-]{0,47}$/;

function fail(failure: CustomThemeFailure): CustomThemeResult {
  return { ok: false, failure };
}

export function readCustomTheme(
  input: unknown,
  takenIds: ReadonlySet<string> = new Set(),
  suffixes?: Map<string, number>,
): CustomThemeResult {
  let value = input;
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value);
    } catch {
      return fail({ code: 'bad-json' });
    }
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return fail({ code: 'not-an-object' });
  const v = value as Record<string, unknown>;
  const version = v.schemaVersion;
  if (typeof version !== 'number' || !Number.isInteger(version) || version < 1) return fail({ code: 'bad-schema-version' });
  if (version > 1) return fail({ code: 'newer-schema-version', version });
  if (typeof v.id !== 'string' || !ID.test(v.id)) return fail({ code: 'bad-id' });
  if (typeof v.name !== 'string' || v.name.trim() === '' || v.name.trim().length > 40) return fail({ code: 'bad-name' });
  if (v.mode !== 'light' && v.mode !== 'dark') return fail({ code: 'bad-mode' });
  const raw = v.tokens;
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return fail({ code: 'missing-tokens' });
  const given = raw as Record<string, unknown>;
  for (const token of REQUIRED) if (given[token] === undefined) return fail({ code: 'missing-required-token', token });
  for (const token of REQUIRED) {
    if (typeof given[token] !== 'string' || !HEX6.test(given[token] as string)) return fail({ code: 'bad-hex', token });
  }
  const notes: CustomThemeNote[] = [];
  const unknown: string[] = [];
  const guarded: string[] = [];
  const tokens: Partial<Record<TokenName, string>> = {};
  for (const [token, hex] of Object.entries(given)) {
    if (!(TOKENS as readonly string[]).includes(token)) {
      unknown.push(token);
      continue;
    }
    if (GUARD_RAIL_TOKENS.has(token)) {
      guarded.push(token);
      continue;
    }
    if (typeof hex !== 'string' || !HEX6_OR_8.test(hex)) return fail({ code: 'bad-hex', token });
    tokens[token as TokenName] = hex.toUpperCase();
  }
  if (unknown.length) notes.push({ code: 'dropped-unknown-tokens', tokens: unknown });
  if (guarded.length) notes.push({ code: 'ignored-guardrail-tokens', tokens: guarded });
  const mode = v.mode as ThemeMode;
  let basedOn = typeof v.basedOn === 'string' ? v.basedOn : '';
  if (!builtInTheme(basedOn)) {
    basedOn = mode === 'light' ? 'linen' : 'charcoal';
    notes.push({ code: 'reset-based-on' });
  }
  let id = v.id;
  const taken = (candidate: string) => builtInTheme(candidate) !== undefined || takenIds.has(candidate);
  if (taken(id)) {
    const stem = id.slice(0, 44);
    // Many themes sharing one id would make the search start over each time:
    // the caller may remember where the last search for this stem ended.
    let n = suffixes?.get(stem) ?? 2;
    while (taken(`${stem}-${n}`)) n++;
    suffixes?.set(stem, n + 1);
    notes.push({ code: 'renamed-id', from: id, to: `${stem}-${n}` });
    id = `${stem}-${n}`;
  }
  const ordered = Object.fromEntries(
    TOKENS.filter((t) => tokens[t] !== undefined).map((t) => [t, tokens[t]]),
  ) as Partial<Record<TokenName, string>>;
  return { ok: true, theme: { schemaVersion: 1, id, name: v.name.trim(), basedOn, mode, tokens: ordered }, notes };
}
