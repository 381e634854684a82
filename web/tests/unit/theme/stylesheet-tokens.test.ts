// Every custom property a stylesheet or an inline style reads must be one the
// themes define (in every built-in theme) or one the theme applier sets; a
// misspelt or invented name silently paints nothing.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { BUILT_IN_THEME_IDS, TOKENS, tokenProperty } from '../../../src/theme';

const SRC = join(__dirname, '../../../src');
/** Set on the document element by applyTheme besides the colour tokens. */
const APPLIED_PROPERTIES = new Set(['--ui-scale']);

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(css|tsx?)$/.test(name) ? [path] : [];
  });
}

/** Each `var(--name` read, with where it is. */
function propertiesRead(): { name: string; where: string }[] {
  const found: { name: string; where: string }[] = [];
  for (const file of sourceFiles(SRC)) {
    if (file.endsWith('themes.css')) continue;
    const lines = readFileSync(file, 'utf8').split('\n');
    lines.forEach((line, i) => {
      for (const m of line.matchAll(/var\(\s*(--[A-Za-z0-9_-]+)/g)) found.push({ name: m[1], where: `${relative(SRC, file)}:${i + 1}` });
    });
  }
  return found;
}

/** The properties each built-in theme's block of themes.css defines. */
function themeBlocks(css: string): Map<string, Set<string>> {
  const blocks = new Map<string, Set<string>>();
  for (const m of css.matchAll(/([^{}]+)\{([^}]*)\}/g)) {
    const names = new Set(Array.from(m[2].matchAll(/(--[A-Za-z0-9-]+)\s*:/g), (d) => d[1]));
    for (const id of m[1].matchAll(/data-theme="([a-z-]+)"/g)) blocks.set(id[1], names);
  }
  return blocks;
}

describe('stylesheets use the theme tokens only', () => {
  const css = readFileSync(join(SRC, 'theme/themes.css'), 'utf8');
  const blocks = themeBlocks(css);

  it('themes.css defines every token in every built-in theme', () => {
    expect([...blocks.keys()].sort()).toEqual([...BUILT_IN_THEME_IDS].sort());
    for (const [id, names] of blocks) expect([id, TOKENS.filter((t) => !names.has(tokenProperty(t)))]).toEqual([id, []]);
  });

  it('no stylesheet or inline style reads a property that a theme does not define', () => {
    const reads = propertiesRead();
    expect(reads.length).toBeGreaterThan(100);
    const undefinedReads = BUILT_IN_THEME_IDS.flatMap((id) =>
      reads
        .filter((r) => !APPLIED_PROPERTIES.has(r.name) && !blocks.get(id)?.has(r.name))
        .map((r) => `${id}: ${r.name} at ${r.where}`),
    );
    expect(undefinedReads).toEqual([]);
  });

  it('the check itself catches an invented name', () => {
    const names = blocks.get('high-contrast')!;
    expect(names.has('--color-focus-ring')).toBe(true);
    expect(names.has('--accent')).toBe(false);
    expect(names.has('--color-selected')).toBe(false);
  });
});
