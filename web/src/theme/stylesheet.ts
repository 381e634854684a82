// The CSS of the built-in themes: one block of custom properties per theme,
// selected by data-theme on the document element. themes.css is generated
// from this and a test keeps the two the same.
import { BUILT_IN_THEMES } from './builtins';
import { TOKENS, tokenProperty } from './tokens';

export function builtInThemeCss(): string {
  const blocks = Object.values(BUILT_IN_THEMES).map((theme) => {
    const selector = theme.id === 'linen' ? `:root, :root[data-theme="linen"]` : `:root[data-theme="${theme.id}"]`;
    const props = TOKENS.map((t) => `  ${tokenProperty(t)}: ${theme.tokens[t]};`).join('\n');
    return `${selector} {\n  color-scheme: ${theme.mode};\n${props}\n}\n`;
  });
  return `/* Generated from the built-in theme table; do not edit by hand. */\n${blocks.join('\n')}`;
}
