// The contrast report the settings dialog shows for a theme.
import { contrast } from './color';
import type { ThemeRecord, TokenName } from './tokens';

export type RuleCategory = 'text' | 'accent' | 'onAccent' | 'nonText' | 'semantic';

export interface ContrastRule {
  fg: TokenName;
  bg: TokenName;
  min: number;
  minHighContrast: number;
  category: RuleCategory;
}

function rules(fg: TokenName, bgs: TokenName[], min: number, hc: number, category: RuleCategory): ContrastRule[] {
  return bgs.map((bg) => ({ fg, bg, min, minHighContrast: hc, category }));
}

export const CONTRAST_RULES: ContrastRule[] = [
  ...rules('ink', ['bg', 'panel', 'panelRaised'], 4.5, 7, 'text'),
  ...rules('muted', ['panel', 'bg', 'controlFill'], 4.5, 7, 'text'),
  ...rules('accent', ['panel'], 3, 4.5, 'accent'),
  ...rules('onAccent', ['accent'], 4.5, 7, 'onAccent'),
  ...rules('inkInverse', ['ink'], 4.5, 7, 'text'),
  ...rules('ink', ['accentBg'], 4.5, 7, 'text'),
  ...rules('accent', ['accentBg'], 3, 4.5, 'accent'),
  ...rules('lineStrong', ['panel'], 3, 3, 'nonText'),
  ...rules('focusRing', ['panel'], 3, 3, 'nonText'),
  ...(['danger', 'warning', 'success'] as TokenName[]).flatMap((t) => rules(t, ['panel', 'bg'], 4.5, 4.5, 'semantic')),
  ...rules('danger', ['dangerBg'], 4.5, 4.5, 'semantic'),
  ...rules('warning', ['warningBg'], 4.5, 4.5, 'semantic'),
  ...rules('success', ['successBg'], 4.5, 4.5, 'semantic'),
  ...rules('onDanger', ['danger'], 4.5, 4.5, 'semantic'),
];

export interface RuleResult extends ContrastRule {
  ratio: number;
  required: number;
  passes: boolean;
}

export interface ContrastReport {
  results: RuleResult[];
  message: { kind: 'text' | 'accent' | 'onAccent'; rule: RuleResult } | { kind: 'ok'; ratio: number };
}

export function contrastReport(theme: ThemeRecord): ContrastReport {
  const hc = theme.id === 'high-contrast';
  const results = CONTRAST_RULES.map((rule) => {
    const ratio = contrast(theme.tokens[rule.fg].slice(0, 7), theme.tokens[rule.bg].slice(0, 7));
    const required = hc ? rule.minHighContrast : rule.min;
    return { ...rule, ratio, required, passes: ratio >= required };
  });
  const worst = (cats: RuleCategory[]) =>
    results
      .filter((r) => !r.passes && cats.includes(r.category))
      .sort((a, b) => a.ratio / a.required - b.ratio / b.required)[0];
  const text = worst(['text', 'nonText', 'semantic']);
  if (text) return { results, message: { kind: 'text', rule: text } };
  const accent = worst(['accent']);
  if (accent) return { results, message: { kind: 'accent', rule: accent } };
  const onAccent = worst(['onAccent']);
  if (onAccent) return { results, message: { kind: 'onAccent', rule: onAccent } };
  return { results, message: { kind: 'ok', ratio: contrast(theme.tokens.ink, theme.tokens.panel) } };
}
