// Chooses the active theme from the settings and applies it to the document.
import { BUILT_IN_THEMES, builtInTheme } from './builtins';
import type { CustomTheme } from './custom';
import { deriveTheme } from './derive';
import { TOKENS, tokenProperty, type ThemeRecord } from './tokens';

export interface AppearanceSettings {
  follow: 'system' | 'light' | 'dark';
  lightTheme: string;
  darkTheme: string;
  highContrast: boolean;
  customThemes: CustomTheme[];
  uiScale: number;
  reduceMotion: boolean;
  largePointer: boolean;
}

export interface ActiveTheme {
  theme: ThemeRecord;
  builtIn: boolean;
}

export const LIGHT_THEME_IDS = ['linen', 'paper', 'sage', 'blush'] as const;
export const DARK_THEME_IDS = ['charcoal', 'midnight'] as const;

export function resolveTheme(appearance: AppearanceSettings, systemIsDark: boolean): ActiveTheme {
  if (appearance.highContrast) return { theme: BUILT_IN_THEMES['high-contrast'], builtIn: true };
  const dark = appearance.follow === 'dark' || (appearance.follow === 'system' && systemIsDark);
  const id = dark ? appearance.darkTheme : appearance.lightTheme;
  const builtIn = builtInTheme(id);
  if (builtIn) return { theme: builtIn, builtIn: true };
  const custom = appearance.customThemes.find((t) => t.id === id);
  if (custom && custom.tokens.bg && custom.tokens.panel && custom.tokens.accent) {
    const { bg, panel, accent, ...overrides } = custom.tokens;
    const derived = deriveTheme({ bg, panel, accent, id: custom.id, name: custom.name, overrides });
    return { theme: { ...derived.theme, basedOn: custom.basedOn }, builtIn: false };
  }
  return { theme: BUILT_IN_THEMES[dark ? 'charcoal' : 'linen'], builtIn: true };
}

export type Density = 'touch' | 'comfortable';

export function applyTheme(
  root: HTMLElement,
  active: ActiveTheme,
  appearance: Pick<AppearanceSettings, 'uiScale' | 'reduceMotion' | 'largePointer'>,
  density: Density,
): void {
  if (active.builtIn) {
    for (const token of TOKENS) root.style.removeProperty(tokenProperty(token));
    root.style.removeProperty('color-scheme');
    root.dataset.theme = active.theme.id;
  } else {
    for (const token of TOKENS) root.style.setProperty(tokenProperty(token), active.theme.tokens[token]);
    root.style.setProperty('color-scheme', active.theme.mode);
    root.dataset.theme = 'custom';
  }
  root.dataset.density = density;
  root.style.setProperty('--ui-scale', String(appearance.uiScale));
  if (appearance.reduceMotion) root.dataset.motion = 'reduced';
  else delete root.dataset.motion;
  root.dataset.pointer = appearance.largePointer ? 'large' : 'normal';
}

/** Colours the chart renderer takes from the theme. */
export function chartColors(theme: ThemeRecord) {
  const t = theme.tokens;
  return {
    chartBackdrop: t.chartBackdrop,
    gridLine: t.gridLine,
    gridLineMajor: t.gridLineMajor,
    centerMarker: t.centerMarker,
    accent: t.accent,
    accentOutline: t.accentOutline,
    selectionFill: t.selection,
    dimOverlay: t.dimOverlay,
    hoverOutline: t.ink,
    rulerBackground: t.chartBackdrop,
    rulerInk: t.muted,
    rulerTick: t.gridLineMajor,
    cellCursor: t.focusRing,
    reviewMark: t.accent,
    reviewFlag: t.warning,
    noStitchWash: t.noStitchWash,
    noStitchHatch: t.noStitchHatch,
    noStitchEdge: t.noStitchEdge,
  };
}

/** Which mark suits the theme: black in high contrast, reversed on dark. */
export function markVariant(theme: ThemeRecord): 'color' | 'reversed' | 'black' {
  if (theme.id === 'high-contrast') return 'black';
  return theme.mode === 'dark' ? 'reversed' : 'color';
}
