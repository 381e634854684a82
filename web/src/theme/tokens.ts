// The 36 colour tokens the interface is painted with, in canonical order.

export const INTERFACE_TOKENS = [
  'bg', 'panel', 'panelRaised', 'panelSunken', 'line', 'lineStrong', 'ink', 'muted', 'inkInverse', 'accent',
  'accentBg', 'onAccent', 'accentOutline', 'controlFill', 'hover', 'pressed', 'selection', 'focusRing', 'scrim',
  'shadow',
] as const;
export const CHART_TOKENS = [
  'chartBackdrop', 'chartPaper', 'gridLine', 'gridLineMajor', 'centerMarker', 'dimOverlay', 'noStitchWash',
  'noStitchHatch', 'noStitchEdge',
] as const;
export const STATUS_TOKENS = ['danger', 'dangerBg', 'onDanger', 'warning', 'warningBg', 'success', 'successBg'] as const;

export const TOKENS = [...INTERFACE_TOKENS, ...CHART_TOKENS, ...STATUS_TOKENS] as const;
export type TokenName = (typeof TOKENS)[number];

/** Chart and status tokens: a custom theme can never set them. */
export const GUARD_RAIL_TOKENS: ReadonlySet<string> = new Set<string>([...CHART_TOKENS, ...STATUS_TOKENS]);

export type ThemeMode = 'light' | 'dark';

export interface ThemeRecord {
  schemaVersion: 1;
  id: string;
  name: string;
  basedOn: string | null;
  mode: ThemeMode;
  tokens: Record<TokenName, string>;
}

export const HEX6 = /^#[0-9A-Fa-f]{6}$/;
export const HEX6_OR_8 = /^#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$/;

/** "--color-" plus the token in kebab case. */
export function tokenProperty(token: TokenName): string {
  return `--color-${token.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}`;
}
