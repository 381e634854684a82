import { describe, expect, it } from 'vitest';
import { notesFromText } from '../../../src/imports';

describe('notes from other programs', () => {
  it.each([
    ['plain text keeps tabs and line feeds, drops other controls', 'a\tb\u0001\nc', 'a\tb\nc'],
    ['HTML loses comments, scripts and tags, keeps line breaks and entities', '<p>One<!-- x --><script>bad()</script></p>Two&nbsp;&#65;&#x42;&lt;', '\nOne\nTwo\u00a0AB<'],
    ['RTF skips tables, turns \\par into lines and decodes \\\'hh', "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\generator x;}Caf\\'e9\\par  \\tab B\\{\\}\\\\}", 'Café\n \tB{}\\'],
    ['RTF \\u uses the \\uc fallback count', '{\\rtf1\\uc2 A\\u8364 xyB\\u-10 ??C}', 'A€B\ufff6C'],
    ['RTF \\bin skips its bytes', '{\\rtf1 A\\bin3 xyzB}', 'AB'],
    ['RTF collapses blank lines and trailing spaces', '{\\rtf1 a  \\par\\par\\par\\par b}', 'a\n\nb'],
  ])('%s', (_name, input, output) => {
    expect(notesFromText(input)).toBe(output);
  });

  it('survives nesting 100,000 deep and cuts to 8,192 characters', () => {
    const deep = `{\\rtf1 ok${'{'.repeat(100_000)}hidden${'}'.repeat(100_000)} end}`;
    expect(notesFromText(deep)).toBe('ok end');
    expect(notesFromText('{\\rtf1 ' + 'x'.repeat(20_000) + '}').length).toBe(8192);
    expect(notesFromText('<'.repeat(200_000) + 'a').length).toBe(8192);
  });
});
