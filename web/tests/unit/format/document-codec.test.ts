import { describe, expect, it } from 'vitest';
import { parsePatternJson, patternToJson } from '../../../src/format/document-codec';
import { FormatError } from '../../../src/format/format-error';
import { scanUnknownFields } from '../../../src/format/json-fields';
import { RleError, decodeRleRow, encodeRleRow } from '../../../src/format/rle-rows';
import { makeChart } from './fixtures';

/** pattern.json of the fixture chart as a JSON object to edit. */
function doc(): Record<string, unknown> {
  return JSON.parse(patternToJson(makeChart()));
}
const fails = (text: string, code: string, message: string) => {
  let caught: unknown;
  try {
    parsePatternJson(text);
  } catch (err) {
    caught = err;
  }
  expect(caught).toBeInstanceOf(FormatError);
  expect([(caught as FormatError).code, (caught as FormatError).message]).toEqual([code, message]);
};

describe('run-length rows', () => {
  it.each([
    ['012x1', 'expected a run count 1-9 followed by digits', 0],
    ['3x01 9x2', 'leading zero in key', 2],
    ['3x0 9x2 ', 'expected a single space between runs', 7],
    ['3x0  9x2', 'expected a run count 1-9 followed by digits', 4],
    ['3x70000 9x2', 'palette key above 65535', 2],
    ['5x1 8x2', 'runs exceed 12 cells', 4],
    ['5x1 6x2', 'runs cover 11 cells, expected 12', 7],
    ['', 'empty row', 0],
    ['3y0', 'expected "x" after count', 1],
    ['3x', 'expected a palette key after "x"', 2],
    ['99999999999999x1', 'runs exceed 12 cells', 0],
  ])('%j fails with "%s" at %i', (row, message, position) => {
    let caught: unknown;
    try {
      decodeRleRow(row, new Uint16Array(12), 0, 12);
    } catch (err) {
      caught = err;
    }
    expect(caught).toBeInstanceOf(RleError);
    expect([(caught as RleError).message, (caught as RleError).position]).toEqual([message, position]);
  });

  it('writes the shortest form and reads it back', () => {
    const row = Uint16Array.from([0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 17]);
    expect(encodeRleRow(row, 0, 16)).toBe('3x0 12x4 1x17');
    expect(encodeRleRow(Uint16Array.from([9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65535]), 1, 12)).toBe('12x0');
    const out = new Uint16Array(20).fill(7);
    decodeRleRow('3x0 12x4 1x17', out, 2, 16);
    expect([...out.subarray(2, 18)]).toEqual([...row]);
    expect([out[1], out[18]]).toEqual([7, 7]);
  });

  it('reports a bad row under its index', () => {
    const d = doc();
    (d.cells as { rows: string[] }).rows[1] = '3x0 9x2 ';
    fails(JSON.stringify(d), 'INVALID_PATTERN', 'cells.rows[1]: expected a single space between runs (at character 7)');
  });
});

describe('format versions', () => {
  const withVersion = (v: unknown) => JSON.stringify({ ...doc(), formatVersion: v });

  it.each([
    [1.5, '1.5'],
    ['1', '"1"'],
    [-1, '-1'],
    [null, 'null'],
  ])('refuses formatVersion %j', (v, shown) => {
    fails(withVersion(v), 'INVALID_PATTERN', `formatVersion must be a non-negative integer (got ${shown}).`);
  });

  it('has no migration from 0 in this version, and runs a given one', () => {
    fails(withVersion(0), 'MIGRATION_MISSING', 'No migration from format version 0 to 1.');
    const upgraded = parsePatternJson(withVersion(0), { migrations: { 0: (d) => ({ ...d, units: 'metric' }) } });
    expect([upgraded.pattern.formatVersion, upgraded.pattern.units, upgraded.fileFormatVersion]).toEqual([1, 'metric', 0]);
    expect(upgraded.warnings).toContain('Upgraded file from format 0 to 1.');
    const throwing = () => {
      throw new Error('boom');
    };
    expect(() => parsePatternJson(withVersion(0), { migrations: { 0: throwing } })).toThrow('Migration 0 → 1 failed.');
    expect(() => parsePatternJson(withVersion(0), { migrations: { 0: () => 3 } })).toThrow(
      'Migration 0 → 1 did not return an object.',
    );
  });

  it('opens a newer file view-only and refuses to save it', () => {
    const read = parsePatternJson(withVersion(2));
    expect([read.readOnly, read.fileFormatVersion, read.pattern.formatVersion]).toEqual([true, 2, 2]);
    expect(read.warnings).toContain('File format 2 is newer than this app supports (1); opened read-only.');
    expect(() => patternToJson(read.pattern)).toThrow(
      new FormatError('NEWER_VERSION_READ_ONLY', 'This pattern uses format 2 (newer than 1); saving would lose data.'),
    );
    const broken = JSON.parse(withVersion(2));
    broken.palette = 'none';
    fails(JSON.stringify(broken), 'UNSUPPORTED_VERSION', 'palette: must be an array');
  });
});

describe('checks and repairs on reading', () => {
  it.each<[string, (d: Record<string, any>) => void, string, string]>([
    ['unknown craft', (d) => (d.craft = 'macrame'), 'UNSUPPORTED_CRAFT', 'This pattern uses a craft ("macrame") that this version of the app does not support yet.'],
    ['no grid', (d) => delete d.grid, 'INVALID_PATTERN', 'grid: missing'],
    ['fractional grid', (d) => (d.grid.cols = 2.5), 'INVALID_PATTERN', 'grid: Grid size must be positive integers (got 2.5×3).'],
    ['oversized grid', (d) => (d.grid.rows = 2001), 'INVALID_PATTERN', 'grid: Grid 12×2001 exceeds the 2000×2000 limit.'],
    ['bad aspect', (d) => (d.grid.cellAspect = 0), 'INVALID_PATTERN', 'grid.cellAspect: must be a finite number > 0'],
    ['palette not a list', (d) => (d.palette = {}), 'INVALID_PATTERN', 'palette: must be an array'],
    ['palette entry', (d) => (d.palette[1] = 4), 'INVALID_PATTERN', 'palette[1]: must be an object'],
    ['palette key', (d) => (d.palette[0].key = 0), 'INVALID_PATTERN', 'palette[0].key: must be an integer 1..65535'],
    ['duplicate key', (d) => (d.palette[1].key = 1), 'INVALID_PATTERN', 'palette[1].key: duplicate key 1'],
    ['bad rgb', (d) => (d.palette[0].rgb.g = 256), 'INVALID_PATTERN', 'palette[0].rgb: must be {r,g,b} integers 0..255'],
    ['no cells', (d) => delete d.cells, 'INVALID_PATTERN', 'cells: missing'],
    ['encoding', (d) => (d.cells.encoding = 'raw'), 'INVALID_PATTERN', 'cells.encoding: unsupported encoding "raw"'],
    ['row count', (d) => d.cells.rows.pop(), 'INVALID_PATTERN', 'cells.rows: has 2 rows, grid says 3'],
    ['row type', (d) => (d.cells.rows[2] = 12), 'INVALID_PATTERN', 'cells.rows[2]: must be a string'],
    ['not an object', (d) => Object.keys(d).forEach((k) => delete d[k]), 'INVALID_PATTERN', 'formatVersion must be a non-negative integer (got undefined).'],
  ])('refuses %s', (_label, edit, code, message) => {
    const d = doc();
    edit(d);
    fails(JSON.stringify(d), code, message);
  });

  it('refuses text that is not a JSON object, and lists at most ten missing colours', () => {
    fails('[1]', 'INVALID_PATTERN', 'pattern.json must contain a JSON object.');
    expect(() => parsePatternJson('{"a":')).toThrow(/^pattern\.json is not valid JSON: /);
    const d = doc();
    (d.cells as { rows: string[] }).rows[0] = '1x5 1x0 1x5 1x9 1x10 1x11 1x12 1x13 1x14 1x15 1x16 1x17';
    fails(
      JSON.stringify(d),
      'INVALID_PATTERN',
      'cells: The chart cannot be verified because it uses missing palette colours: 5, 9, 10, 11, 12, 13, 14, 15, 16, 17',
    );
  });

  it('repairs what it safely can, with one warning each', () => {
    const d = doc() as Record<string, any>;
    d.id = '';
    d.units = 'furlongs';
    d.grid.offset = 'diagonal';
    d.meta.designer = 7;
    d.meta.hook = false;
    d.palette[0].order = 'first';
    d.palette[1].name = null;
    d.palette[1].yarn = { strands: 1.5 };
    d.instructions.terms = 'AU';
    d.instructions.rowStitch = 'xx';
    d.gauge = { stitchesPer4in: 0 };
    d.fabric = { count: 14 };
    d.extensions = { 'quillora.filetYarnKey': 9 };
    const read = parsePatternJson(JSON.stringify(d));
    expect(read.warnings).toEqual([
      'id: missing; generated a new id',
      'grid.offset: unknown value "diagonal"; treated as an unstaggered grid',
      'meta.designer: not a string; cleared',
      'meta.hook: not a string; cleared',
      'palette[0].order: missing; using array position',
      'palette[1].name: not a string; cleared',
      'palette[1].yarn.strands: The thread strand count must be a positive whole number. Its automatic amount is unavailable until corrected.',
      'instructions.terms: invalid "AU"; using default',
      'instructions.rowStitch: invalid "xx"; using sc',
      'units: invalid "furlongs"; using imperial',
      'extensions.quillora.filetYarnKey: invalid palette key; ignored',
      'gauge: invalid; ignored',
      'fabric: invalid; ignored',
    ]);
    const p = read.pattern;
    expect(p.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect([p.units, p.grid.offset, p.meta.designer, 'hook' in p.meta, p.palette[0].order]).toEqual(['imperial', undefined, '', false, 0]);
    expect([p.instructions.terms, 'rowStitch' in p.instructions, p.gauge, p.fabric]).toEqual(['US', false, undefined, undefined]);
    expect(read.readOnly).toBe(false);
  });

  it('caps long notes and opens the chart view-only; refuses to save notes over the cap', () => {
    const d = doc() as Record<string, any>;
    d.meta.notes = 'a\u0001'.repeat(150_000);
    const read = parsePatternJson(JSON.stringify(d));
    expect(read.pattern.meta.notes).toBe('a'.repeat(150_000));
    expect([read.readOnly, read.hasDroppedEntries]).toEqual([true, true]);
    expect(read.warnings).toContain('meta.notes: capped at 262144 characters; opened view-only');
    const chart = makeChart();
    chart.meta.notes = 'n'.repeat(262_145);
    expect(() => patternToJson(chart)).toThrow('Notes exceed the persisted limit of 262144 characters.');
    chart.meta.notes = '';
    chart.cells = new Uint16Array(5);
    expect(() => patternToJson(chart)).toThrow('cells.length 5 ≠ 12×3.');
  });

  it('refuses a known key that appears twice where it matters', () => {
    const text = patternToJson(makeChart());
    fails(text.replace('"grid": {', '"grid": {"cols": 1}, "grid": {'), 'INVALID_PATTERN', 'The chart cannot be verified because grid appears twice.');
    fails(text.replace('"r": 200,', '"r": 200, "r": 1,'), 'INVALID_PATTERN', 'The chart cannot be verified because palette.1.rgb.r appears twice.');
    const twoTitles = parsePatternJson(text.replace('"title": "Sampler",', '"title": "x", "title": "Sampler",'));
    expect(twoTitles.pattern.meta.title).toBe('Sampler');
  });
});

describe('unknown fields', () => {
  it('writes unknown keys back where they stood', () => {
    const text = patternToJson(makeChart())
      .replace('"extensions": {', '"tint": [1, {"z": 2}],\n  "extensions": {')
      .replace('"title": "Sampler",', '"mood": "calm", "title": "Sampler",');
    const read = parsePatternJson(text);
    expect(read.skippedSections.map((s) => s.type)).toEqual(['JSON field meta.mood (preserved)', 'JSON field tint (preserved)']);
    const written = patternToJson(read.pattern);
    const d = JSON.parse(written);
    expect(Object.keys(d).slice(-2)).toEqual(['extensions', 'tint']);
    expect(d.tint).toEqual([1, { z: 2 }]);
    expect(Object.keys(d.meta)).toEqual(['title', 'designer', 'copyright', 'notes', 'createdAt', 'updatedAt', 'mood']);
    expect(patternToJson(parsePatternJson(written).pattern)).toBe(written);
  });

  it('keeps "__proto__", "constructor" and integer-like keys as plain keys in file order', () => {
    const base = patternToJson(makeChart()).trimEnd().slice(0, -2);
    const text = `${base},\n  "zeta": 1,\n  "10": "ten",\n  "__proto__": {"polluted": true},\n  "constructor": {"prototype": 1},\n  "2": "two"\n}\n`;
    const read = parsePatternJson(text.replace('"title":', '"__proto__": {"x": 1}, "title":'));
    const { pattern } = read;
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.getPrototypeOf(pattern.meta)).toBe(Object.prototype);
    expect(Object.hasOwn(pattern.meta, '__proto__')).toBe(true);
    const parked = pattern.extensions.$unknownTopLevel as Map<string, unknown>;
    expect([...parked.keys()]).toEqual(['zeta', '10', '__proto__', 'constructor', '2']);
    const again = patternToJson(structuredClone(pattern));
    const topKeys = [...again.matchAll(/^ {2}"([^"]+)":/gm)].map((m) => m[1]);
    expect(topKeys.slice(-6)).toEqual(['extensions', 'zeta', '10', '__proto__', 'constructor', '2']);
    expect(JSON.parse(again).__proto__).toEqual({ polluted: true });
    expect(again).toContain('"__proto__": {\n      "x": 1\n    }');
  });

  // Each case adds keys right after a known key of the fixture's compact text; the
  // kept text is that key and what follows it, as it must come back.
  it.each([
    ['meta', '"updatedAt":"2024-05-06T07:08:09.000Z"', ',"7":"a","b":1,"3":{"9":0,"1":0}'],
    ['grid', '"cellAspect":1', ',"z":1,"0":2'],
    ['a palette entry', '"nameAuto":true', ',"tint":1,"12":"x","4":"y"'],
    ['a colour', '"rgb":{"r":200,"g":20,"b":30', ',"q":0,"1":0'],
    ['the instructions', '"c2cTile":"dc"', ',"format":{"preset":"p","x":1,"8":2},"20":true'],
  ])('keeps integer-like keys of %s in file order, through a copy and an edit', (_place, after, added) => {
    const base = JSON.stringify(doc());
    expect(base).toContain(after);
    const read = parsePatternJson(base.replace(after, after + added));
    const kept = after + added;
    const compact = (t: string) => t.replace(/\s+/g, '');
    const written = patternToJson(read.pattern);
    expect(compact(written)).toContain(kept);
    // The serialiser's worker copies the chart; edits spread a record and change a field.
    const copy = structuredClone(read.pattern);
    copy.meta = { ...copy.meta, title: 'Edited' };
    copy.palette = copy.palette.map((e) => ({ ...e, abbrev: e.abbrev + 'x' }));
    expect(compact(patternToJson(copy))).toContain(kept);
    expect(patternToJson(parsePatternJson(written).pattern)).toBe(written);
  });

  it('gives UTF-8 byte offsets and caps the list at 4,096 sections', () => {
    const text = '{"formatVersion": 1, "meta": {"title": "ñ€😀", "odd": true}}';
    const [section] = scanUnknownFields(text);
    const offset = new TextEncoder().encode(text.slice(0, text.indexOf('"odd"'))).length;
    expect(section).toEqual({ type: 'JSON field meta.odd (preserved)', offset, size: '"odd": true'.length });
    const many = `{${Array.from({ length: 4100 }, (_, i) => `"k${i}": ${i}`).join(', ')}}`;
    const sections = scanUnknownFields(many);
    expect(sections.length).toBe(4097);
    expect(sections[4096]).toEqual({ type: '4 additional unknown JSON fields (preserved; diagnostics capped)', offset: 0, size: many.length });
  });

  it('reads an old pattern maker record as "legacy" without writing that back', () => {
    const chart = makeChart();
    chart.extensions['quillora.patternMaker'] = { version: 1, garment: 'hat' };
    const read = parsePatternJson(patternToJson(chart));
    expect(read.pattern.extensions['quillora.patternMaker']).toEqual({ version: 1, garment: 'hat', chartOrientation: 'legacy' });
    expect(JSON.parse(patternToJson(read.pattern)).extensions['quillora.patternMaker']).toEqual({ version: 1, garment: 'hat' });
  });
});
