// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import {
  BUILT_IN_THEMES, TOKENS, applyTheme, contrast, contrastReport, deriveTheme, markVariant, mix, readCustomTheme,
  resolveTheme, tokenProperty, withAlpha, type AppearanceSettings,
} from '../../../src/theme';

const appearance = (over: Partial<AppearanceSettings> = {}): AppearanceSettings => ({
  follow: 'system', lightTheme: 'linen', darkTheme: 'charcoal', highContrast: false, customThemes: [],
  uiScale: 1, reduceMotion: false, largePointer: false, ...over,
});

describe('colour arithmetic', () => {
  it('computes WCAG contrast and OKLab mixes', () => {
    expect(contrast('#FFFFFF', '#000000')).toBeCloseTo(21, 5);
    expect(contrast('#777777', '#777777')).toBe(1);
    expect(mix('#FF0000', '#0000FF', 0)).toBe('#FF0000');
    expect(mix('#FF0000', '#0000FF', 1)).toBe('#0000FF');
    expect(mix('#000000', '#FFFFFF', 0.5)).toBe('#636363');
    expect(withAlpha('#211C17', 0.06)).toBe('#211C170F');
  });
});

describe('theme derivation', () => {
  it('a white panel on white keeps a distinct sunken panel and 7:1 ink', () => {
    const { theme, status, accentUsable } = deriveTheme({ bg: '#FFFFFF', panel: '#FFFFFF', accent: '#B23A26' });
    expect(theme.mode).toBe('light');
    expect(status).toBe('ok');
    expect(accentUsable).toBe(true);
    expect(theme.tokens.panelSunken).not.toBe('#FFFFFF');
    expect(contrast(theme.tokens.ink, '#FFFFFF')).toBeGreaterThanOrEqual(7);
    expect(Object.keys(theme.tokens)).toEqual([...TOKENS]);
    expect(contrastReport(theme).results.filter((r) => r.category === 'text').every((r) => r.passes)).toBe(true);
  });

  it('derives dark themes and flags a mode mismatch', () => {
    const dark = deriveTheme({ bg: '#101010', panel: '#202020', accent: '#E4694E' });
    expect(dark.theme.mode).toBe('dark');
    expect(contrast(dark.theme.tokens.ink, '#202020')).toBeGreaterThanOrEqual(7);
    expect(dark.theme.tokens.chartBackdrop).toBe(BUILT_IN_THEMES.charcoal.tokens.chartBackdrop);
    expect(deriveTheme({ bg: '#101010', panel: '#F0F0F0', accent: '#B23A26' }).status).toBe('mode-mismatch');
  });

  it('lets overrides win except on guard-rail tokens, and refuses non-opaque base colours', () => {
    const { theme } = deriveTheme({
      bg: '#FFFFFF', panel: '#FFFFFF', accent: '#B23A26', overrides: { ink: '#112233', gridLine: '#FF0000' },
    });
    expect(theme.tokens.ink).toBe('#112233');
    expect(theme.tokens.gridLine).toBe(BUILT_IN_THEMES.linen.tokens.gridLine);
    expect(() => deriveTheme({ bg: '#FFFFFF80', panel: '#FFFFFF', accent: '#B23A26' })).toThrow(
      'bg must be an opaque #RRGGBB color',
    );
  });
});

describe('custom theme reader', () => {
  const good = { schemaVersion: 1, id: 'mine', name: ' Mine ', mode: 'light', tokens: { bg: '#ffffff', panel: '#FFFFFF', accent: '#B23A26' } };
  it.each([
    ['{', 'bad-json'],
    ['[]', 'not-an-object'],
    [{ ...good, schemaVersion: 0 }, 'bad-schema-version'],
    [{ ...good, schemaVersion: 1.5 }, 'bad-schema-version'],
    [{ ...good, schemaVersion: 2 }, 'newer-schema-version'],
    [{ ...good, id: '-x' }, 'bad-id'],
    [{ ...good, id: 'A' }, 'bad-id'],
    [{ ...good, name: '   ' }, 'bad-name'],
    [{ ...good, name: 'n'.repeat(41) }, 'bad-name'],
    [{ ...good, mode: 'dim' }, 'bad-mode'],
    [{ ...good, tokens: null }, 'missing-tokens'],
    [{ ...good, tokens: { bg: '#FFFFFF', panel: '#FFFFFF' } }, 'missing-required-token'],
    [{ ...good, tokens: { ...good.tokens, accent: '#B23A2680' } }, 'bad-hex'],
    [{ ...good, tokens: { ...good.tokens, ink: 'red' } }, 'bad-hex'],
  ])('%j → %s', (input, code) => {
    const result = readCustomTheme(input);
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.failure.code).toBe(code);
  });

  it('normalises with notes', () => {
    const result = readCustomTheme({
      ...good, id: 'linen', basedOn: 'nope', tokens: { ...good.tokens, sparkle: '#000000', gridLine: '#000000' },
    });
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.theme).toMatchObject({ id: 'linen-2', name: 'Mine', basedOn: 'linen', tokens: { bg: '#FFFFFF' } });
    expect(result.theme.tokens).not.toHaveProperty('gridLine');
    expect(result.notes.map((n) => n.code)).toEqual(['dropped-unknown-tokens', 'ignored-guardrail-tokens', 'reset-based-on', 'renamed-id']);
  });
});

describe('resolving and applying', () => {
  it('high contrast wins over dark; unknown ids fall back', () => {
    expect(resolveTheme(appearance({ highContrast: true, follow: 'dark' }), true).theme.id).toBe('high-contrast');
    expect(resolveTheme(appearance(), true).theme.id).toBe('charcoal');
    expect(resolveTheme(appearance({ follow: 'light' }), true).theme.id).toBe('linen');
    expect(resolveTheme(appearance({ lightTheme: 'gone' }), false).theme.id).toBe('linen');
    expect(markVariant(BUILT_IN_THEMES['high-contrast'])).toBe('black');
    expect(markVariant(BUILT_IN_THEMES.midnight)).toBe('reversed');
  });

  it('applies a custom theme as properties and a built-in as an id', () => {
    const custom = readCustomTheme({ schemaVersion: 1, id: 'mine', name: 'Mine', mode: 'light', tokens: { bg: '#FFFFFF', panel: '#FFFFFF', accent: '#B23A26' } });
    if (!custom.ok) throw new Error('fixture');
    const root = document.documentElement;
    const active = resolveTheme(appearance({ lightTheme: 'mine', customThemes: [custom.theme] }), false);
    applyTheme(root, active, { uiScale: 1.25, reduceMotion: true, largePointer: false }, 'touch');
    expect(root.dataset.theme).toBe('custom');
    expect(root.style.getPropertyValue(tokenProperty('panelRaised'))).toMatch(/^#/);
    expect(tokenProperty('panelRaised')).toBe('--color-panel-raised');
    expect(root.dataset).toMatchObject({ density: 'touch', motion: 'reduced', pointer: 'normal' });
    applyTheme(root, resolveTheme(appearance(), false), { uiScale: 1, reduceMotion: false, largePointer: true }, 'comfortable');
    expect(root.dataset.theme).toBe('linen');
    expect(root.style.getPropertyValue('--color-panel-raised')).toBe('');
    expect(root.dataset.motion).toBeUndefined();
  });

  it('built-in themes pass their own contrast report', () => {
    for (const theme of Object.values(BUILT_IN_THEMES)) {
      const failing = contrastReport(theme).results.filter((r) => !r.passes && r.category === 'text');
      expect(failing, theme.id).toEqual([]);
    }
  });
});

describe('built-in theme stylesheet', () => {
  it('matches the theme table', async () => {
    const { readFileSync } = await import('node:fs');
    const { builtInThemeCss } = await import('../../../src/theme/stylesheet');
    const css = readFileSync(`${process.cwd()}/src/theme/themes.css`, 'utf8');
    expect(css).toBe(builtInThemeCss());
  });
});
