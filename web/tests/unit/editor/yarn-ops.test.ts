import { describe, expect, it } from 'vitest';
import { createPattern, paletteEntry, setCells } from '../../../src/core';
import { buildYarnLibrary } from '../../../src/yarn';
import { closenessOf, libraryOf, linkToShade, makeOwnColor, matchAllToLine, setYarnField, withYarnField } from '../../../src/editor/yarn-ops';
import { rig } from './harness';

const library = buildYarnLibrary([
  { id: 'soft', brand: 'Knotty', line: 'Soft', weight: 4, yards: 200, grams: 100, shades: [['Ocean', '123', '#1E4FA0', ''], ['Snow', '5', '#FAFAFA', ''], ['Ember', '7', '#C02020', '']] },
]);
const soft = library.findLine('soft')!;
const shade = (code: string) => library.findShade('soft', code)!;

function yarnRig(units: 'imperial' | 'metric' = 'imperial') {
  const pattern = createPattern({
    craft: 'graphghan', cols: 4, rows: 4, id: 'c', now: new Date(0),
    palette: [
      { key: 1, name: 'Blue', nameAuto: true, abbrev: 'A', rgb: { r: 30, g: 80, b: 160 }, symbolId: '', order: 0 },
      { key: 2, name: 'Sea', abbrev: 'B', rgb: { r: 32, g: 82, b: 158 }, symbolId: '', order: 1 },
      { key: 3, name: 'Paper', abbrev: 'C', rgb: { r: 250, g: 250, b: 245 }, symbolId: '', order: 2 },
    ],
  });
  pattern.units = units;
  return rig({ pattern, props: { yarnLibrary: library } });
}

describe('typed yarn fields', () => {
  it('drop blanks and bad numbers, and a change of brand, line, colour name or number (in its normal form) drops the link', () => {
    const linked = { brand: 'Knotty', line: 'Soft', colorName: 'Ocean', colorCode: '0123', weight: 4, lineId: 'soft' } as never;
    const cases: [string, unknown, Record<string, unknown> | undefined][] = [
      ['colorCode', '#123', { colorCode: '#123', lineId: 'soft' }],
      ['colorCode', '124', { colorCode: '124', lineId: undefined }],
      ['brand', '  ', { brand: undefined, lineId: undefined }],
      ['line', 'x'.repeat(90), { line: 'x'.repeat(80), lineId: undefined }],
      ['weight', '9', { weight: undefined, lineId: 'soft' }],
      ['weight', '2', { weight: 2 }],
      ['gramsPerSkein', 'NaN', { gramsPerSkein: undefined }],
      ['gramsPerSkein', '0', { gramsPerSkein: undefined }],
      ['yardsPerSkein', '220', { yardsPerSkein: 220 }],
    ];
    for (const [field, value, want] of cases) {
      const got = withYarnField(linked, field as never, value) as Record<string, unknown>;
      for (const [k, v] of Object.entries(want!)) expect([field, value, k, got[k]]).toEqual([field, value, k, v]);
    }
    expect(withYarnField(undefined, 'brand', '')).toBeUndefined();
  });

  it('a typed value is one step "Changed {color}"; a metric chart takes metres per skein', () => {
    const r = yarnRig('metric');
    expect(setYarnField(r.ctl, 1, 'yardsPerSkein', '100')).toBe(true);
    expect(paletteEntry(r.doc.pattern, 1)!.yarn).toEqual({ yardsPerSkein: 109.36 });
    expect(setYarnField(r.ctl, 1, 'yardsPerSkein', '100')).toBe(false);
    expect(r.labels()).toEqual(['Changed Blue']);
  });
});

describe('linking colours to shades', () => {
  it('takes the shade’s yarn and colour, the name when it was automatic; another colour on that shade is merged into', () => {
    const r = yarnRig();
    r.doc.execute(setCells([0, 1], 2));
    expect(linkToShade(r.ctl, 1, soft, shade('0123'))).toBe(true);
    expect(paletteEntry(r.doc.pattern, 1)).toMatchObject({
      name: 'Ocean', rgb: { r: 30, g: 79, b: 160 },
      yarn: { brand: 'Knotty', line: 'Soft', colorName: 'Ocean', colorCode: '123', weight: 4, yardsPerSkein: 200, gramsPerSkein: 100, lineId: 'soft' },
    });
    expect(r.labels().at(-1)).toBe('Matched Blue to Ocean');

    expect(linkToShade(r.ctl, 2, soft, shade('0123'))).toBe(true);
    expect(paletteEntry(r.doc.pattern, 2)).toBeUndefined();
    expect(Array.from(r.doc.pattern.cells.slice(0, 2))).toEqual([1, 1]);

    expect(linkToShade(r.ctl, 3, soft, shade('5'))).toBe(true);
    expect(paletteEntry(r.doc.pattern, 3)!.name).toBe('Paper'); // a name of one's own stays
    expect(makeOwnColor(r.ctl, 3)).toBe(true);
    expect(paletteEntry(r.doc.pattern, 3)!.yarn!.lineId).toBeUndefined();
    expect(r.labels().at(-1)).toBe('Made Paper your own color');
  });

  it('matching every colour to a line merges two near-identical blues into one entry, the background kept, and says so', () => {
    const r = yarnRig();
    r.doc.execute(setCells([0, 1, 2], 2));
    r.doc.execute(setCells([3], 1));
    r.ctl.store.set({ currentKey: 2, colorOpenKey: 2 });
    expect(matchAllToLine(r.ctl, 'soft')).toBe(true);
    expect(r.doc.pattern.palette.map((e) => [e.key, e.name, e.yarn?.colorCode])).toEqual([[1, 'Ocean', '123'], [3, 'Paper', '5']]);
    expect(Array.from(r.doc.pattern.cells.slice(0, 4))).toEqual([1, 1, 1, 1]);
    expect([r.ctl.store.get().currentKey, r.ctl.store.get().colorOpenKey]).toEqual([1, 1]);
    expect(r.labels().at(-1)).toBe('Matched all colors to Knotty Soft');
    expect(r.toasts.at(-1)!.message).toBe('Matched 2 colors to Knotty Soft. 1 color became the same shade as another, so they were merged.');
    expect(matchAllToLine(r.ctl, 'soft')).toBe(false);
    expect(r.toasts.at(-1)!.message).toBe('Every color already uses its closest shade in Knotty Soft.');
    r.toasts.at(-2)!.action!.run();
    expect(r.doc.pattern.palette.length).toBe(3);
  });

  it('refuses on a read-only chart', () => {
    const r = rig({ pattern: yarnRig().doc.pattern, props: { yarnLibrary: library, readOnly: true } });
    expect(linkToShade(r.ctl, 1, soft, shade('5'))).toBe(false);
    expect(paletteEntry(r.doc.pattern, 1)!.yarn).toBeUndefined();
  });
});

describe('the remote configuration’s yarn settings', () => {
  it('hide lines from the built-in library and set the closeness limits', () => {
    const r = rig({ props: { yarnLibrary: { hiddenLineIds: ['baby-bee-sweet-delight'] }, yarnCloseness: { veryCloseDeltaE: 3, closeDeltaE: 9 } } });
    expect(libraryOf(r.ctl).findLine('baby-bee-sweet-delight')).toBeUndefined();
    expect(closenessOf(r.ctl)).toEqual({ veryClose: 3, close: 9 });
    const plain = rig();
    expect(libraryOf(plain.ctl).findLine('baby-bee-sweet-delight')).toBeDefined();
    expect(closenessOf(plain.ctl)).toEqual({ veryClose: 6, close: 12 });
  });
});
