import { describe, expect, it } from 'vitest';
import { GraphicPackLimits, parseGraphicPack } from '../../../src/store/graphic-pack';
import { cellsOf, packBytes, validPack } from './pack-fixtures';

type Change = (p: Record<string, any>) => void;

function refusal(change: Change): { code: string; reason: string } | 'ok' {
  const pack = validPack();
  change(pack);
  const result = parseGraphicPack(JSON.stringify(pack));
  return result.ok ? 'ok' : { code: result.code, reason: result.reason };
}

const tulipSize = (p: Record<string, any>) => p.graphics[0].sizes[0];
const slot = (p: Record<string, any>) => p.graphics[1].logo.slots[0];

describe('reading a graphic pack', () => {
  it('reads a valid pack, keeping trimmed names, lower-case colours with their RGB and the cells', () => {
    const pack = validPack();
    pack.name = `  ${'n'.repeat(80)}  `;
    pack.unknownKey = { ignored: true };
    const result = parseGraphicPack(packBytes(pack));
    if (!result.ok) throw new Error(result.reason);
    expect(result.pack.name).toBe('n'.repeat(80));
    const full = result.pack.graphics[0]!.sizes[0]!.full;
    expect(full.palette[0]).toEqual({ hex: '#102030', name: 'Colour 1', rgb: { r: 0x10, g: 0x20, b: 0x30 } });
    expect([...full.cells]).toEqual([0, 1, 0, 1]);
    expect(result.pack.graphics[1]!.logo!.slots[0]!.align).toBe('center');
  });

  it.each<[string, Change, string, string]>([
    ['1 × 1 with the byte 0', (p) => Object.assign(tulipSize(p), { cols: 1, rows: 1, full: { palette: [{ hex: '#000000', name: 'Ink' }], cells: 'AA==' }, simple: { palette: [{ hex: '#000000', name: 'Ink' }], cells: 'AA==' } }), 'ok', ''],
    ['1 × 1 with only the empty byte', (p) => Object.assign(tulipSize(p), { cols: 1, rows: 1, full: { palette: [{ hex: '#000000', name: 'Ink' }], cells: '/w==' } }), 'INVALID_PACK', 'Graphic 1 (“Tulip”), size 1, full colours has no stitches.'],
    ['2 × 2 written in 4 characters', (p) => (tulipSize(p).full.cells = 'AAEA'), 'INVALID_PACK', 'Graphic 1 (“Tulip”), size 1, full colours: the stitch grid is the wrong length for 2 × 2.'],
    ['cells that are not Base64', (p) => (tulipSize(p).full.cells = 'AA*AAA=='), 'INVALID_PACK', 'Graphic 1 (“Tulip”), size 1, full colours: the stitch grid is damaged.'],
    ['a grid with stray bits after its last byte', (p) => Object.assign(tulipSize(p), { cols: 1, rows: 1, full: { palette: [{ hex: '#000000', name: 'Ink' }], cells: 'AB==' } }), 'INVALID_PACK', 'Graphic 1 (“Tulip”), size 1, full colours: the stitch grid is damaged.'],
    ['a stitch past the palette', (p) => (tulipSize(p).simple.cells = cellsOf([0, 3, 0, 0])), 'INVALID_PACK', 'Graphic 1 (“Tulip”), size 1, simple colours: a stitch uses colour 4, but there are only 1 colours.'],
    ['version 2', (p) => (p.version = 2), 'NEWER_VERSION', 'This graphics pack needs a newer version of Quillora. Update Quillora to use it.'],
    ['version 0', (p) => (p.version = 0), 'NOT_A_PACK', 'This graphics pack has no readable version.'],
    ['version 1.5', (p) => (p.version = 1.5), 'NOT_A_PACK', 'This graphics pack has no readable version.'],
    ['another format', (p) => (p.format = 'quillora.other'), 'NOT_A_PACK', 'This file is not a Quillora graphics pack.'],
    ['a name of 81 characters', (p) => (p.name = 'n'.repeat(81)), 'INVALID_PACK', 'The pack: the name is longer than 80 characters.'],
    ['a name of 80 astral characters', (p) => (p.name = '🧶'.repeat(80)), 'ok', ''],
    ['an unpaired surrogate', (p) => (p.graphics[0].name = 'Tu\ud800lip'), 'INVALID_PACK', 'Graphic 1: the name has characters that can\'t be shown.'],
    ['a blank name', (p) => (p.name = '   '), 'INVALID_PACK', 'The pack has an empty name.'],
    ['a pack id in capitals', (p) => (p.packId = 'Spring'), 'INVALID_PACK', 'The pack has a missing or badly formed id.'],
    ['no graphics list', (p) => delete p.graphics, 'INVALID_PACK', 'The pack has no list of graphics.'],
    ['13 graphics', (p) => (p.graphics = Array.from({ length: 13 }, (_, i) => ({ ...p.graphics[0], id: `g${i}` }))), 'INVALID_PACK', 'The pack has 13 graphics; the most allowed is 12.'],
    ['a graphic that is a number', (p) => (p.graphics[1] = 7), 'INVALID_PACK', 'Graphic 2 is not a graphic.'],
    ['two graphics with one id', (p) => (p.graphics[1].id = 'tulip'), 'INVALID_PACK', 'The pack has two graphics with the same id.'],
    ['a wrong kind', (p) => (p.graphics[0].kind = 'photo'), 'INVALID_PACK', 'Graphic 1 (“Tulip”): "kind" must be "art" or "logo".'],
    ['cols of 201', (p) => (tulipSize(p).cols = 201), 'INVALID_PACK', 'Graphic 1 (“Tulip”), size 1: "cols" must be a whole number from 1 to 200.'],
    ['a missing simple drawing', (p) => delete tulipSize(p).simple, 'INVALID_PACK', 'Graphic 1 (“Tulip”), size 1, simple colours is missing.'],
    ['six simple colours', (p) => (tulipSize(p).simple.palette = Array(6).fill({ hex: '#000000', name: 'x' })), 'INVALID_PACK', 'Graphic 1 (“Tulip”), size 1, simple colours has 6 colours; the most allowed is 5.'],
    ['a bad hex', (p) => (tulipSize(p).full.palette[1].hex = '#12345'), 'INVALID_PACK', 'Graphic 1 (“Tulip”), size 1, full colours, colour 2 is not a #rrggbb colour.'],
    ['slot x 10 of 10 columns', (p) => (slot(p).x = 10), 'INVALID_PACK', 'Graphic 2 (“Badge”), text slot 1: "x" must be a whole number from 0 to 9.'],
    ['slot wider than the room left', (p) => (slot(p).w = 10), 'INVALID_PACK', 'Graphic 2 (“Badge”), text slot 1: "w" must be a whole number from 1 to 9.'],
    ['slot of another alignment', (p) => (slot(p).align = 'right'), 'INVALID_PACK', 'Graphic 2 (“Badge”), text slot 1: "align" must be "center" or "left".'],
    ['two slots with one id', (p) => p.graphics[1].logo.slots.push({ ...slot(p) }), 'INVALID_PACK', 'Graphic 2 (“Badge”) has two text slots with the same id.'],
    ['art with slots', (p) => (p.graphics[0].logo = p.graphics[1].logo), 'INVALID_PACK', 'Graphic 1 (“Tulip”) has text slots but is not a logo.'],
    ['a logo without slots', (p) => delete p.graphics[1].logo, 'INVALID_PACK', 'Graphic 2 (“Badge”) is a logo but has no text slots.'],
    ['a "__proto__" key standing in for the graphics', (p) => { delete p.graphics; p['__proto__'] = { graphics: [] }; }, 'INVALID_PACK', 'The pack has no list of graphics.'],
  ])('%s', (_name, change, code, reason) => {
    const got = refusal(change);
    expect(got).toEqual(code === 'ok' ? 'ok' : { code, reason });
  });

  it('refuses what is not pack text with its own code', () => {
    const bom = new Uint8Array([0xef, 0xbb, 0xbf, ...packBytes(validPack())]);
    expect(parseGraphicPack(bom).ok).toBe(true);
    expect(parseGraphicPack(`\ufeff${JSON.stringify(validPack())}`).ok).toBe(true);
    const cases: [unknown, string][] = [
      [new Uint8Array(GraphicPackLimits.maxBytes + 1), 'TOO_LARGE'],
      [' '.repeat(GraphicPackLimits.maxBytes + 1), 'TOO_LARGE'],
      [new Uint8Array(0), 'NOT_A_PACK'],
      [42, 'NOT_A_PACK'],
      [new Uint8Array([0x7b, 0xc3, 0x28, 0x7d]), 'NOT_TEXT'],
      ['{"format":', 'INVALID_JSON'],
      ['['.repeat(100_000) + ']'.repeat(100_000), 'NOT_A_PACK'],
    ];
    for (const [input, code] of cases) {
      const result = parseGraphicPack(input);
      expect(result.ok ? 'ok' : result.code).toBe(code);
    }
  });
});
