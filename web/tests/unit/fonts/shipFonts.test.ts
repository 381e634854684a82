import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import opentype from 'opentype.js';
import { describe, expect, it } from 'vitest';
import { catalogueDifferences, publishedOfl, shippedFonts, shipFonts } from '../../../scripts/ship-fonts';
import { openOutlineFont, type OutlineFace } from '../../../src/fonts/outlineFont';
import { SHIPPED_FONT_CATALOGUE, type ShippedFileFacts } from '../../../src/fonts/shippedFonts';

const root = fileURLToPath(new URL('../../../', import.meta.url));
const factsFile = join(root, 'src/fonts/shippedFontFiles.json');
const recorded = JSON.parse(readFileSync(factsFile, 'utf8')) as Record<string, ShippedFileFacts>;
const record = (id: string) => SHIPPED_FONT_CATALOGUE.find((r) => r.id === id)!;

/** Runs the build step as the bundler would, collecting what it emits or the error it stops with. */
function runPlugin(facts: Record<string, unknown>) {
  const dir = mkdtempSync(join(tmpdir(), 'ship-fonts-'));
  writeFileSync(join(dir, 'facts.json'), JSON.stringify(facts));
  const plugin = shippedFonts({ root, factsFile: join(dir, 'facts.json') });
  const emitted = new Map<string, Uint8Array>();
  const context = {
    error(message: string): never {
      throw new Error(message);
    },
    emitFile(file: { fileName: string; source: Uint8Array }) {
      emitted.set(file.fileName, file.source);
      return file.fileName;
    },
  };
  (plugin.buildStart as unknown as (this: typeof context) => void).call(context);
  return emitted;
}

describe('shipping the fonts', () => {
  it('emits each font with its licence and the three licence texts, nothing more, for a catalogue that matches its files', () => {
    const emitted = runPlugin(recorded);
    const expected = ['fonts/licences/OFL-1.1.txt', 'fonts/licences/Apache-2.0.txt', 'fonts/licences/UFL-1.0.txt'];
    for (const r of SHIPPED_FONT_CATALOGUE) {
      if (!r.files.regular) continue;
      expected.push(`fonts/${r.dir}/${r.files.regular}`, `fonts/${r.dir}/${r.licenceFile}`);
      if (r.files.bold) expected.push(`fonts/${r.dir}/${r.files.bold}`);
    }
    expect([...emitted.keys()].sort()).toEqual(expected.sort());
    expect(emitted.size).toBe(3 + 20 * 2 + 1);
    const text = (name: string) => new TextDecoder().decode(emitted.get(name));
    // The package without a licence file gets the OFL under the font's own copyright line.
    expect(text('fonts/graduate/OFL.txt')).toMatch(/^Copyright .*Eduardo Tunni.*Reserved Font Name "Graduate"\n\nThis Font Software is licensed under the SIL Open Font License/);
    expect(text('fonts/licences/OFL-1.1.txt')).toMatch(/^This Font Software is licensed/);
    expect(text('fonts/licences/Apache-2.0.txt')).toContain('Apache License');
    expect(text('fonts/licences/UFL-1.0.txt')).toContain('UBUNTU FONT LICENCE Version 1.0');
    expect(text('fonts/satisfy/LICENSE.txt')).toContain('Apache License');
    // What the files say of themselves is what the catalogue carries.
    const chewy = emitted.get('fonts/chewy/Chewy-Regular.ttf')!;
    expect(record('google:chewy').bytes).toEqual({ 'Chewy-Regular.ttf': chewy.byteLength });
    expect(record('google:chewy').source).toBe('@expo-google-fonts/chewy@0.4.0');
    expect(record('google:jacquardabastarda9')).toMatchObject({ files: { regular: null }, bytes: {}, sha256: {} });
  }, 120_000);

  it('stops the build naming each font whose file no longer matches what was recorded', () => {
    const tampered = { ...recorded, 'google:anton': { ...recorded['google:anton'], version: 'Version 9' }, 'google:gone': recorded['google:anton'] };
    expect(() => runPlugin(tampered)).toThrow(
      'Shipped fonts differ from the catalogue:\ngoogle:anton: the file facts (names, sizes, SHA-256) differ from the recorded ones\ngoogle:gone: recorded file facts for a font that ships no file',
    );
  }, 120_000);
});

describe('checking a shipped file against its catalogue row', () => {
  const face = { unitsPerEm: 1024, capHeight: 640, grid: { unitsPerCell: 128, capCells: 5 }, hasRealBold: false } as OutlineFace;
  it.each([
    ['the row as measured', {}, []],
    ['another em', { unitsPerEm: 1000 }, ['units per em is 1024 in the file, 1000 in the catalogue']],
    ['a cap height one unit off', { capHeightUnits: 641 }, ['cap height is 640 in the file, 641 in the catalogue']],
    ['no grid', { grid: null }, ['pixel grid is {"unitsPerCell":128,"capCells":5} in the file, null in the catalogue']],
    ['a real bold the file lacks', { realBold: true }, ['real bold is false in the file, true in the catalogue']],
    ['readable rows other than the cell height', { minReadableRows: 7 }, ['readable rows is 5 in the file, 7 in the catalogue']],
  ])('%s', (_, change, problems) => {
    const row = { ...record('google:tiny5'), ...change };
    expect(catalogueDifferences(row, face)).toEqual(problems.map((p) => `google:tiny5: ${p}`));
  });

  it('compares the smallest legible size when a measure is given', () => {
    expect(catalogueDifferences(record('google:tiny5'), face, () => 6)).toEqual(['google:tiny5: smallest legible size in rows is 6 in the file, 5 in the catalogue']);
  });

  it('refuses an OFL text without the licence opening', () => {
    expect(() => publishedOfl('Copyright 2020 Someone\n\nSome other licence')).toThrow('opening sentence');
  });
});

describe('cap height from the drawn outline', () => {
  it('takes the top of a curve, not of its control point', () => {
    // An arch whose control point rises to 800 while the curve itself peaks at 750.
    const path = new opentype.Path();
    path.moveTo(0, 0);
    path.lineTo(0, 700);
    path.quadraticCurveTo(50, 800, 100, 700);
    path.lineTo(100, 0);
    path.close();
    const glyphs = [
      new opentype.Glyph({ name: '.notdef', unicode: 0, advanceWidth: 500, path: new opentype.Path() }),
      new opentype.Glyph({ name: 'H', unicode: 72, advanceWidth: 500, path }),
    ];
    const font = new opentype.Font({ familyName: 'Arch', styleName: 'Regular', unitsPerEm: 1000, ascender: 800, descender: -200, glyphs });
    const face = openOutlineFont(new Uint8Array(font.toArrayBuffer()), { id: 'user:' + '0'.repeat(32) });
    // The stored font keeps whole-unit control points, so the peak moves by a fraction.
    expect(face.capHeight).toBeCloseTo(750, 0);
  });
});
