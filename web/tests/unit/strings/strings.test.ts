import { describe, expect, it, vi } from 'vitest';
import { createLookup, mergeTables, modifierNames, resolveMessage, shellStrings, shellTableLayers, stripMnemonic } from '../../../src/strings';
import { layeredTable } from '../../../src/strings/lookup';
import { editorStrings } from '../../../src/strings/en-editor';

const ctx = { locale: 'en', builtins: { appName: 'Quillora' } };

describe('message resolver', () => {
  it.each([
    ['{n, plural, =0 {none} one {# one} other {# many}}', { n: 0 }, 'none'],
    ['{n, plural, =0 {none} one {# one} other {# many}}', { n: 1 }, '1 one'],
    ['{n, plural, one {# color} other {# colors}}', { n: 1200 }, '1,200 colors'],
    ['{n, plural, one {# x}}', { n: 5 }, ''],
    ['{s, select, yes {same} other {lot {lot}}}', { s: 'no', lot: 'A7' }, 'lot A7'],
    ['{s, select, yes {same} other {lot {lot}}}', { s: 'yes', lot: 'A7' }, 'same'],
    ['Hello {who}', {}, 'Hello {who}'],
    ['Total {n}', { n: 12345.5 }, 'Total 12,345.5'],
    ['{v, date}', {}, ''],
    ['open {brace', {}, 'open {brace'],
    ['{n, plural, one {#} other {{k, select, a {A #} other {B}}}}', { n: 3, k: 'a' }, 'A 3'],
    ['{n, plural, one {ok} bad other {x}}', { n: 2 }, ''],
    ['{appName} rocks', {}, 'Quillora rocks'],
    ['{appName}', { appName: 'Other' }, 'Other'],
    ['Plain text # with a hash', {}, 'Plain text # with a hash'],
    ['a {who} b {who} c', { who: 'W' }, 'a W b W c'],
    ['before {n, plural, other {# left, # right}} after', { n: 2 }, 'before 2 left, 2 right after'],
    ['lead {x} tail {unclosed', { x: 1 }, 'lead 1 tail {unclosed'],
    ['', {}, ''],
  ])('%s with %j → %s', (text, vars, expected) => {
    expect(resolveMessage(text, vars, ctx)).toBe(expected);
  });
});

describe('lookup', () => {
  it('fills built-ins, keeps missing keys and prefers the override', () => {
    const onMissing = vi.fn();
    const t = createLookup(shellStrings, { onMissing, override: (k) => (k === 'crash.title' ? 'X' : undefined) });
    expect(t('cmd.quit')).toBe('Quit Quillora');
    expect(t('no.such.key')).toBe('no.such.key');
    expect(onMissing).toHaveBeenCalledWith('no.such.key');
    expect(t('crash.title')).toBe('X');
    expect(t('palette.summary', { colors: 1 })).toMatch(/^1 color\b/);
    expect(t('palette.summary', { colors: 1200 })).toMatch(/^1,200 colors/);
    expect(t('materials.lotWarn.short', { same: 'yes' })).toContain('the same lot');
    expect(t('materials.lotWarn.short', { same: 'no', lot: '42' })).toContain('lot 42');
  });

  it('lets the shell table win over the editor table and drops notes', () => {
    const table = mergeTables({ a: 'editor', b: 'editor b', _metaNote: 'note' }, { a: 'shell' });
    expect(table).toMatchObject({ a: 'shell', b: 'editor b' });
    expect('_metaNote' in table).toBe(false);
  });

  it('answers over layered tables exactly as over the merged table, for every key of both and for notes and missing keys', () => {
    const merged = createLookup(mergeTables(editorStrings, shellStrings));
    const layered = createLookup([editorStrings, shellStrings]);
    const keys = [...Object.keys(editorStrings), ...Object.keys(shellStrings), '_metaNote', 'no.such.key', '__proto__', 'constructor', 'toString'];
    // The shell's tables handed over one by one, as the start's lookup takes them.
    const byTable = createLookup([editorStrings, ...shellTableLayers]);
    for (const key of keys) {
      const text = merged(key, { count: 2, name: 'N' });
      expect([key, layered(key, { count: 2, name: 'N' }), byTable(key, { count: 2, name: 'N' })]).toEqual([key, text, text]);
    }
    const small = createLookup([{ a: 'editor', b: 'editor b', _metaNote: 'note' }, null, { a: 'shell' }]);
    expect([small('a'), small('b'), small('_metaNote')]).toEqual(['shell', 'editor b', '_metaNote']);
  });

  it('reads tables in layers as the spread of them in the reverse order, without being written to', () => {
    const lower = JSON.parse('{"a":"lower a","b":"lower b","__proto__":"lower proto"}') as Record<string, string>;
    const upper = { c: 'upper c', a: 'upper a' };
    const spread: Record<string, string> = { ...lower, ...upper };
    const layered = layeredTable([upper, lower]);
    expect(Object.keys(layered)).toEqual(Object.keys(spread));
    for (const key of ['a', 'b', 'c', '__proto__', 'constructor', 'toString', 'd']) {
      expect([key, Object.hasOwn(layered, key), layered[key]]).toEqual([key, Object.hasOwn(spread, key), spread[key]]);
    }
    expect(createLookup(layered)('a')).toBe('upper a');
    expect(() => {
      (layered as Record<string, string>).a = 'changed';
    }).toThrow(TypeError);
    expect(() => delete (layered as Record<string, string>).b).toThrow(TypeError);
    expect([layered.a, layered.b]).toEqual(['upper a', 'lower b']);
  });

  it('uses the platform modifier names', () => {
    expect(modifierNames('macos')).toEqual({ mod: '⌘', alt: '⌥' });
    const t = createLookup({ k: '{mod}+S' }, { modifiers: modifierNames('linux') });
    expect(t('k')).toBe('Ctrl+S');
  });

  it('has the craft nouns for every craft', () => {
    const t = createLookup(shellStrings);
    expect(t('noun.cells.c2c', { count: 2 })).toBe('2 tiles');
    expect(t('noun.cells.crossStitch', { count: 1 })).toBe('1 stitch');
    expect(t('noun.cellsPlural.graphghan')).toBe('blocks');
  });
});

describe('mnemonic marker', () => {
  it.each([
    ['&File', 'File', 0, 'f'],
    ['Save &As…', 'Save As…', 5, 'a'],
    ['Cut && &Paste', 'Cut & Paste', 6, 'p'],
    ['Plain', 'Plain', -1, null],
    ['Save & Close', 'Save & Close', -1, null],
    ['Save & &Close', 'Save & Close', 7, 'c'],
    ['Trailing &', 'Trailing &', -1, null],
  ])('%s', (label, text, index, letter) => {
    expect(stripMnemonic(label)).toEqual({ text, index, letter });
  });
});
