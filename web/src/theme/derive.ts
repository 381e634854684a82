// Derives a whole theme from a background, a panel and an accent so that
// text stays readable; the other tokens of a custom theme override the result.
import { BUILT_IN_THEMES } from './builtins';
import { BLACK, WHITE, contrast, fromOklch, luminance, mix, toOklch, withAlpha } from './color';
import { GUARD_RAIL_TOKENS, HEX6, HEX6_OR_8, TOKENS, type ThemeMode, type ThemeRecord, type TokenName } from './tokens';

export interface DerivedTheme {
  theme: ThemeRecord;
  status: 'ok' | 'mode-mismatch';
  accentUsable: boolean;
}

export interface DeriveInput {
  bg: string;
  panel: string;
  accent: string;
  id?: string;
  name?: string;
  overrides?: Partial<Record<string, string>>;
  /** When false, the chart backdrop takes the background colour. */
  neutralChart?: boolean;
}

export class ThemeColorError extends Error {}

const LIGHT_THRESHOLD = 0.18;

/** Steps the OKLCh lightness towards black (light) or white (dark) until every pair passes. */
function searchLightness(
  mode: ThemeMode,
  start: number,
  chroma: number,
  hue: number,
  targets: [string, number][],
): string {
  const step = mode === 'light' ? -0.02 : 0.02;
  for (let L = start; ; L += step) {
    if (L < 0) return BLACK;
    if (L > 1) return WHITE;
    const candidate = fromOklch(L, chroma, hue);
    if (targets.every(([against, min]) => contrast(candidate, against) >= min)) return candidate;
  }
}

export function deriveTheme(input: DeriveInput): DerivedTheme {
  for (const token of ['bg', 'panel', 'accent'] as const) {
    if (!HEX6.test(input[token])) throw new ThemeColorError(`${token} must be an opaque #RRGGBB color`);
  }
  const bg = input.bg.toUpperCase();
  const panel = input.panel.toUpperCase();
  const accent = input.accent.toUpperCase();
  const light = luminance(panel) >= LIGHT_THRESHOLD;
  const mode: ThemeMode = light ? 'light' : 'dark';
  const status = (luminance(bg) >= LIGHT_THRESHOLD) === light ? 'ok' : 'mode-mismatch';
  const { C, h } = toOklch(panel);

  const ink = searchLightness(mode, light ? 0.24 : 0.93, Math.min(C, light ? 0.02 : 0.015), h, [
    [panel, 7],
    [bg, 4.5],
  ]);
  const controlFill = mix(panel, ink, light ? 0.08 : 0.07);
  const panelRaised = light ? mix(panel, WHITE, 0.55) : mix(panel, ink, 0.05);
  const panelSunken = light ? (bg === panel ? mix(panel, ink, 0.05) : bg) : mix(panel, BLACK, 0.3);
  const line = mix(panel, ink, light ? 0.13 : 0.14);
  const muted = searchLightness(mode, light ? 0.46 : 0.74, Math.min(C, light ? 0.025 : 0.02), h, [
    [panel, 4.5],
    [bg, 4.5],
    [controlFill, 4.5],
  ]);
  let g = 0.5;
  let lineStrong = mix(panel, ink, g);
  while (g < 1 && (contrast(lineStrong, panel) < 3 || contrast(lineStrong, bg) < 3)) {
    g = Math.min(1, g + 0.04);
    lineStrong = mix(panel, ink, g);
  }
  const darkInk = mix(BLACK, panel, 0.12);
  const lightInk = mix(WHITE, panel, 0.25);
  const onAccent = contrast(lightInk, accent) >= contrast(darkInk, accent) ? lightInk : darkInk;
  const accentOutline = contrast(WHITE, accent) >= contrast(darkInk, accent) ? WHITE : darkInk;
  const accentUsable = contrast(accent, panel) >= 3;
  let a = light ? 0.16 : 0.24;
  let accentBg = mix(panel, accent, a);
  const accentBgFails = (c: string) => contrast(ink, c) < 4.5 || contrast(accent, c) < 3;
  while (a > 0.04 && accentBgFails(accentBg)) {
    a -= 0.02;
    accentBg = mix(panel, accent, a);
  }
  if (accentBgFails(accentBg)) accentBg = controlFill;

  const base = BUILT_IN_THEMES[light ? 'linen' : 'charcoal'];
  const tokens = { ...base.tokens } as Record<TokenName, string>;
  Object.assign(tokens, {
    bg, panel, panelRaised, panelSunken, line, lineStrong, ink, muted, inkInverse: panel, accent, accentBg,
    onAccent, accentOutline, controlFill,
    hover: withAlpha(ink, light ? 0.06 : 0.07),
    pressed: withAlpha(ink, light ? 0.11 : 0.13),
    selection: withAlpha(accent, light ? 0.18 : 0.24),
    focusRing: ink,
    scrim: light ? withAlpha(ink, 0.4) : withAlpha('#0A0806', 0.6),
    shadow: light ? withAlpha(mix(ink, BLACK, 0.3), 0.14) : '#00000066',
  });
  if (input.neutralChart === false) tokens.chartBackdrop = bg;
  for (const [token, value] of Object.entries(input.overrides ?? {})) {
    if ((TOKENS as readonly string[]).includes(token) && !GUARD_RAIL_TOKENS.has(token) && typeof value === 'string' && HEX6_OR_8.test(value))
      tokens[token as TokenName] = value.toUpperCase();
  }
  const ordered = Object.fromEntries(TOKENS.map((t) => [t, tokens[t]])) as Record<TokenName, string>;
  return {
    theme: {
      schemaVersion: 1,
      id: input.id ?? 'custom',
      name: input.name ?? 'Custom',
      basedOn: light ? 'linen' : 'charcoal',
      mode,
      tokens: ordered,
    },
    status,
    accentUsable,
  };
}
