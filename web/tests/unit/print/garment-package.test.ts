// Garment and size packages: one colour key over every piece, mirrored
// sleeves printed once, page numbers through the whole file, and a garment
// drafted again in other sizes with its sizes left out where they fail.
import { describe, expect, it } from 'vitest';
import { createPattern, type Pattern } from '../../../src/core';
import { draftGarment, garmentTemplate, type GarmentInput } from '../../../src/garment';
import { CHART_SYMBOLS } from '../../../src/render/symbols';
import { buildGarmentPackage, materialTable, type PackagePiece } from '../../../src/print/packages';
import { chartDocumentInput, GarmentPackages, plainGarmentCover, preparePrintDocuments, sceneGarmentCover } from '../../../src/print/prepare';
import type { PrintDocument } from '../../../src/print/print-document';
import { defaultPrintSettings } from '../../../src/print/print-settings';
import { printFonts } from './print-fonts';
import { paletteEntry } from './print-fixtures';
import { requestFor, standInWorker } from './prepare-fixtures';

const settings = { ...defaultPrintSettings('graphghan', 'en-US'), sections: { cover: true, notes: true, materials: true, chart: true, instructions: false, terms: true } };
const inputFor = (pattern: Pattern) => chartDocumentInput({
  pattern, settings, fonts: printFonts(), locale: 'en-US', choice: { lang: 'en' }, options: { terms: 'Sell what you make.' }, coverPicture: null, yarnLookup: { facts: [], lots: [] },
});
const words = { sleeve: 'Sleeve', makeTwice: 'Make 2 of this piece.', tool: 'Hook', notions: 'Notions', colorwayInUse: (name: string) => `${name} (in use)` };

const [circle, square] = CHART_SYMBOLS.map((s) => s.id);
const navy = paletteEntry(1, { name: 'Navy', rgb: { r: 20, g: 30, b: 90 }, symbolId: circle, abbrev: 'A', yarn: { lineId: 'soft-dk', colorCode: '101' } });
const cream = paletteEntry(2, { name: 'Cream', rgb: { r: 240, g: 235, b: 220 }, symbolId: square, abbrev: 'B' });

/** A chart whose cells are given row by row as palette keys. */
function chart(rows: number[][], palette = [navy, cream], hook?: string): Pattern {
  const pattern = createPattern({ craft: 'graphghan', cols: rows[0]!.length, rows: rows.length, palette: structuredClone(palette) });
  pattern.cells.set(rows.flat());
  if (hook) pattern.meta.hook = hook;
  return pattern;
}

const titles = (documents: readonly PrintDocument[]) => documents.map((d) => d.info.title);
const rowOf = (document: PrintDocument, name: string) => document.legend.rows.find((r) => r.name === name)!;

describe('the garment package', () => {
  // The sleeves list navy under key 2 and cream under key 1, each with the other's symbol.
  const sleevePalette = [{ ...cream, key: 1, symbolId: circle, abbrev: 'A' }, { ...navy, key: 2, symbolId: square, abbrev: 'B' }];
  const pieces: PackagePiece[] = [
    { id: 'front', name: 'Front', quantity: 1, pattern: chart([[1, 1, 2], [1, 2, 2]]), notes: [] },
    { id: 'sleeve', name: 'Left sleeve', quantity: 1, sleeveSide: 'left', pattern: chart([[2, 1, 1]], sleevePalette, '5 mm'), notes: [] },
    { id: 'sleeve_right', name: 'Right sleeve', quantity: 1, sleeveSide: 'right', pattern: chart([[1, 1, 2]], sleevePalette, '5 mm'), notes: [] },
  ];

  it('prints mirrored sleeves once, one key over every piece, and numbers the pages through', () => {
    const documents = buildGarmentPackage({ pieces, title: 'Harbour Cardigan', settings, inputFor, coverPicture: null, words });
    expect(titles(documents)).toEqual(['Harbour Cardigan', 'Front', 'Sleeve', 'Harbour Cardigan']);
    const [front, body, sleeve, terms] = documents;
    expect(front!.pages.map((p) => p.kind)).toEqual(['cover', 'notes', 'materials']);
    expect(terms!.pages.every((p) => p.kind === 'terms')).toBe(true);
    // Navy: 3 on the front and 1 on each of the two sleeves the joined sleeve stands for.
    expect(rowOf(front!, 'Navy').count).toBe(5);
    expect(rowOf(front!, 'Cream').count).toBe(3 + 2 * 2);
    for (const name of ['Navy', 'Cream']) {
      const shared = rowOf(front!, name);
      for (const piece of [body!, sleeve!]) expect({ name, symbol: rowOf(piece, name).symbolIndex, letter: rowOf(piece, name).label }).toEqual({ name, symbol: shared.symbolIndex, letter: shared.label });
    }
    expect(rowOf(front!, 'Navy').symbolIndex).not.toBe(rowOf(front!, 'Cream').symbolIndex);
    const notes = front!.pages.flatMap((p) => (p.kind === 'notes' ? p.lines : [])).join(' ');
    expect(notes).toContain('Make 2 of this piece.');
    expect(notes).toContain('Sleeve: Hook 5 mm');
    let offset = 0;
    const total = documents.reduce((n, d) => n + d.pages.length, 0);
    for (const document of documents) {
      expect([document.pageOffset, document.totalPages]).toEqual([offset, total]);
      offset += document.pages.length;
    }
  });

  it('two yarns never share a symbol or letter, whatever each piece called them', () => {
    const clash = { ...cream, key: 1, name: 'Rust', rgb: { r: 180, g: 70, b: 40 }, symbolId: circle, abbrev: 'A' };
    const table = materialTable([chart([[1, 2]]), chart([[1]], [clash])]);
    expect(table.palette.map((e) => e.name)).toEqual(['Navy', 'Cream', 'Rust']);
    expect(new Set(table.palette.map((e) => e.symbolId)).size).toBe(3);
    expect(new Set(table.palette.map((e) => e.abbrev)).size).toBe(3);
  });
});

describe('colorway sets of a garment', () => {
  const red = paletteEntry(3, { name: 'Red', rgb: { r: 200, g: 30, b: 30 }, yarn: { lineId: 'soft-dk', colorCode: '301' } });
  const white = paletteEntry(4, { name: 'White', rgb: { r: 255, g: 255, b: 255 } });
  /** A piece with its colorways: the one in use is the chart, each further one gives key 1 and 2 other colours. */
  const withColorways = (piece: PackagePiece, further: { name: string; colours: [typeof navy, typeof navy] }[], first = 'Original'): PackagePiece => ({
    ...piece,
    colorways: [
      { id: 'original', name: first, active: true, pattern: piece.pattern },
      ...further.map((f, i) => ({
        id: `cw${i}`, name: f.name, active: false,
        pattern: { ...piece.pattern, palette: piece.pattern.palette.map((e) => ({ ...f.colours[e.key - 1]!, key: e.key })) },
      })),
    ],
  });
  const front = { id: 'front', name: 'Front', quantity: 1, pattern: chart([[1, 1, 2], [1, 2, 2]]), notes: [] };
  const back = { id: 'back', name: 'Back', quantity: 2, pattern: chart([[1, 2]]), notes: [] };
  const all = { ...settings, colorwayId: 'all', sections: { ...settings.sections, instructions: true } };
  const pageKinds = (d: PrintDocument) => d.pages.map((p) => p.kind);

  it('each set lists its own colours and counts, pieces print once per colorway, and the pages number through', () => {
    const pieces = [withColorways(front, [{ name: 'Winter', colours: [red, white] }]), withColorways(back, [{ name: 'Winter', colours: [red, white] }])];
    const documents = buildGarmentPackage({ pieces, title: 'Harbour Cardigan', settings: all, inputFor, coverPicture: null, words });
    expect(documents.map((d) => [d.info.title, d.pages.find((p) => p.kind === 'chart' || p.kind === 'materials')?.colorwayName ?? null])).toEqual([
      ['Harbour Cardigan', 'Original'], ['Harbour Cardigan', 'Winter'],
      ['Front', 'Original'], ['Front', 'Winter'], ['Back', 'Original'], ['Back', 'Winter'],
      ['Harbour Cardigan', null],
    ]);
    const [first, second, frontOriginal, frontWinter] = documents;
    expect(pageKinds(second!)).toEqual(['materials']);
    // Navy: 3 on the front and 1 on each of the two backs; the winter set has red where navy was.
    expect(first!.legend.rows.map((r) => [r.name, r.count])).toEqual([['Navy', 5], ['Cream', 3 + 2]]);
    expect(second!.legend.rows.map((r) => [r.name, r.count])).toEqual([['Red', 5], ['White', 5]]);
    // Every yarn keeps one symbol over the sets, and no two yarns share one.
    const symbols = [...first!.legend.rows, ...second!.legend.rows].map((r) => r.symbolIndex);
    expect(new Set(symbols).size).toBe(4);
    expect(rowOf(frontWinter!, 'Red').symbolIndex).toBe(rowOf(second!, 'Red').symbolIndex);
    // Written rows only with a piece's first colorway.
    expect(pageKinds(frontOriginal!)).toContain('instructions');
    expect(pageKinds(frontWinter!)).not.toContain('instructions');
    let offset = 0;
    const total = documents.reduce((n, d) => n + d.pages.length, 0);
    for (const document of documents) {
      expect([document.pageOffset, document.totalPages]).toEqual([offset, total]);
      offset += document.pages.length;
    }
  });

  it('the colorways cross to the worker as palettes and come back as the sets', async () => {
    const pieces = [withColorways(front, [{ name: 'Winter', colours: [red, white] }]), withColorways(back, [{ name: 'Winter', colours: [red, white] }])];
    const request = requestFor(pieces.map((p) => p.pattern), {
      settings: all, pieceKeys: ['front', 'back'], pieceQuantities: [1, 2],
      pieceColorways: pieces.map((p) => p.colorways!.map(({ id, name, active, pattern }) => ({ id, name, active, palette: pattern.palette }))),
    });
    const result = await preparePrintDocuments(request, { createWorker: () => standInWorker(new GarmentPackages()), packages: new GarmentPackages(), fonts: printFonts() });
    const winter = result.documents.find((d) => d.pages.some((p) => p.kind === 'materials' && p.colorwayName === 'Winter'))!;
    expect(winter.legend.rows.map((r) => [r.name, r.count])).toEqual([['Red', 5], ['White', 5]]);
    expect(result.documents.filter((d) => d.info.title === 'Back')).toHaveLength(2);
  });

  it('every further set is charged to the preparation’s budget: four more sets of two large pieces are refused', async () => {
    const big = () => chart(Array.from({ length: 400 }, () => Array.from({ length: 400 }, () => 1)));
    const patterns = [big(), big()];
    const colorways = Array.from({ length: 5 }, (_, i) => ({ id: `cw${i}`, name: `Colorway ${i}`, active: i === 0, palette: [red, white].map((e, k) => ({ ...e, key: k + 1 })) }));
    const request = requestFor(patterns, { settings: all, pieceKeys: ['front', 'back'], pieceColorways: [colorways, colorways] });
    await expect(preparePrintDocuments(request, { createWorker: null, packages: new GarmentPackages(), fonts: printFonts() }))
      .rejects.toThrow('These sizes need too much memory to prepare together.');
  });

  it('sets are named by piece where the names differ; a piece in one colorway prints once and counts in every set', () => {
    const pieces = [withColorways(front, [{ name: 'Ember', colours: [red, white] }], 'Sea'), withColorways(back, [{ name: 'Snow', colours: [white, red] }], 'Sea'), { ...front, id: 'pocket', name: 'Pocket' }];
    const documents = buildGarmentPackage({ pieces, title: 'Harbour Cardigan', settings: all, inputFor, coverPicture: null, words });
    expect(documents[1]!.pages[0]!.kind === 'materials' && documents[1]!.pages[0]!.colorwayName).toBe('Front: Ember / Back: Snow');
    expect(documents.filter((d) => d.info.title === 'Pocket')).toHaveLength(1);
    // The pocket's navy and cream (3 each) count in the second set beside the pieces' reds and whites.
    expect(documents[1]!.legend.rows.map((r) => [r.name, r.count])).toEqual([['Navy', 3], ['Cream', 3], ['Red', 3 + 2], ['White', 3 + 2]]);
    // The colorway in use alone prints one set, as before.
    const one = buildGarmentPackage({ pieces, title: 'Harbour Cardigan', settings, inputFor, coverPicture: null, words });
    expect(one.map((d) => d.info.title)).toEqual(['Harbour Cardigan', 'Front', 'Back', 'Pocket', 'Harbour Cardigan']);
  });

  // Front in three colorways, back (made twice) in two, pocket in none: every set prints every piece,
  // a piece without a colorway of that set in its colorway in use, said so on its pages.
  const uneven = () => [
    withColorways(front, [{ name: 'Winter', colours: [red, white] }, { name: 'Ember', colours: [white, red] }]),
    withColorways(back, [{ name: 'Winter', colours: [red, white] }]),
    { ...front, id: 'pocket', name: 'Pocket' },
  ];
  const inUse = 'Original (in use)';
  it.each([
    {
      colorwayId: 'all',
      documents: [
        ['Harbour Cardigan', 'Original'], ['Harbour Cardigan', 'Winter'], ['Harbour Cardigan', `Front: Ember / Back: ${inUse}`],
        ['Front', 'Original'], ['Front', 'Winter'], ['Front', 'Ember'], ['Back', 'Original'], ['Back', 'Winter'], ['Back', inUse], ['Pocket', null],
      ],
      sets: [
        [['Navy', 3 + 2 + 3], ['Cream', 3 + 2 + 3]],
        [['Navy', 3], ['Cream', 3], ['Red', 3 + 2], ['White', 3 + 2]],
        [['Navy', 2 + 3], ['Cream', 2 + 3], ['Red', 3], ['White', 3]],
      ],
    },
    {
      // One colorway by id: the back has no second colorway, so it prints in the one in use.
      colorwayId: 'cw1',
      documents: [['Harbour Cardigan', `Front: Ember / Back: ${inUse}`], ['Front', 'Ember'], ['Back', inUse], ['Pocket', null]],
      sets: [[['Navy', 2 + 3], ['Cream', 2 + 3], ['Red', 3], ['White', 3]]],
    },
    {
      colorwayId: 'cw0',
      documents: [['Harbour Cardigan', 'Winter'], ['Front', 'Winter'], ['Back', 'Winter'], ['Pocket', null]],
      sets: [[['Navy', 3], ['Cream', 3], ['Red', 3 + 2], ['White', 3 + 2]]],
    },
  ])('uneven colorways, $colorwayId: every set lists every piece and counts it', ({ colorwayId, documents: expected, sets }) => {
    const documents = buildGarmentPackage({ pieces: uneven(), title: 'Harbour Cardigan', settings: { ...all, colorwayId }, inputFor, coverPicture: null, words });
    const named = (d: PrintDocument) => d.pages.find((p) => p.kind === 'chart' || p.kind === 'materials')?.colorwayName ?? null;
    const body = documents.filter((d) => d.pages.some((p) => p.kind === 'chart' || p.kind === 'materials'));
    expect(body.map((d) => [d.info.title, named(d)])).toEqual(expected);
    const setDocuments = body.filter((d) => d.info.title === 'Harbour Cardigan');
    // Counts by colour name, in whatever order the shared table lists them.
    expect(setDocuments.map((d) => Object.fromEntries(d.legend.rows.filter((r) => r.count > 0).map((r) => [r.name, r.count])))).toEqual(sets.map((set) => Object.fromEntries(set)));
    // A piece printed in its colorway in use shows that colorway's colours.
    const backInUse = body.find((d) => d.info.title === 'Back' && named(d) === inUse);
    if (backInUse) expect(backInUse.legend.rows.filter((r) => r.count > 0).map((r) => r.name)).toEqual(['Navy', 'Cream']);
  });
});

function madeGarment(id: string, size: string): { patterns: Pattern[]; names: string[]; keys: string[] } {
  const template = garmentTemplate(id)!;
  const input: GarmentInput = { size, measurements: template.prefill(size) };
  const pieces = draftGarment(template, input, { main: { name: 'Harbour Blue', hex: '#1f4e79' } }).patterns.pieces;
  return { patterns: pieces.map((p) => p.pattern), names: pieces.map((p) => p.piece.id), keys: pieces.map((p) => p.piece.id) };
}

describe('a garment in several sizes', () => {
  const packages = new GarmentPackages();

  it('drafts each size, leaves out the sizes it cannot, and prints the sizes together', async () => {
    const { patterns, names, keys } = madeGarment('scarf', 'teen');
    expect(packages.offeredSizes(patterns[0]!)).toEqual(garmentTemplate('scarf')!.sizes);
    const request = requestFor(patterns, {
      pieceNames: names, pieceKeys: keys, requestedSizes: ['teen', 'huge', 'adult-l'],
      settings: { ...defaultPrintSettings('graphghan', 'en-US'), sections: { cover: true, notes: true, materials: true, chart: true, instructions: true, terms: false } },
    });
    const phases: string[] = [];
    const result = await preparePrintDocuments(request, { createWorker: null, packages, fonts: printFonts(), onProgress: (p) => phases.push(`${p.phase} ${p.size ?? ''}`.trim()) });
    expect(phases).toEqual(expect.arrayContaining(['drafting teen', 'drafting huge', 'drafting adult-l', 'layout']));
    expect(result.multisize).toEqual({ sizes: ['teen', 'adult-l'], excluded: [{ size: 'huge', pieceId: null, code: 'invalidSize' }] });
    const kinds = result.documents.flatMap((d) => d.pages.map((p) => p.kind));
    expect(kinds.slice(0, 2)).toEqual(['cover', 'notes']);
    const table = result.documents.flatMap((d) => d.pages).find((p) => p.kind === 'sizeTable')!;
    const cells = table.kind === 'sizeTable' ? table.rows.map((row) => row.map((cell) => cell.join(' '))) : [];
    expect(table.kind === 'sizeTable' && table.columns).toEqual(['', 'teen', 'adult-l']);
    // Each colour's yarn per size, rounded up, and the total.
    expect(cells.at(-1)![0]).toBe('Total:');
    expect(cells.at(-1)!.slice(1).every((c) => /^\d[\d,]* yd$/.test(c))).toBe(true);
    // One chart, the larger size's, with both sizes outlined on it.
    const charts = result.documents.filter((d) => d.pages.some((p) => p.kind === 'chart'));
    expect(charts.map((d) => [d.info.title, d.pattern.grid.cols, d.sizeLines.map((l) => l.label), d.sizeLinesLabel])).toEqual([[names[0], 29, ['teen', 'adult-l'], 'Size lines · the chart is size adult-l']]);
    expect(charts[0]!.sizeLines[0]!.segments).toContainEqual([3, 56, 26, 56]);
    // The written rows of both sizes in one text, each count as "teen (adult-l)".
    const written = result.documents.find((d) => d.pages.some((p) => p.kind === 'instructions'))!;
    const text = written.pages.flatMap((p) => (p.kind === 'instructions' ? p.blocks.flatMap((b) => b.lines.map((l) => l.text)) : [])).join(' ');
    expect(text).toContain('Chart: 23 (29) stitches × 233 (289) rows.');
    expect(result.documents.at(-1)!.totalPages).toBe(result.documents.reduce((n, d) => n + d.pages.length, 0));
  });

  it('prints a band charted as a repeat as one sample strip for the sizes that share it, the strips packed onto shared pages', async () => {
    const { patterns, names, keys } = madeGarment('zip-hood-hoodie', 'M');
    const request = requestFor(patterns, {
      pieceNames: names, pieceKeys: keys, requestedSizes: ['S', 'M'],
      settings: { ...defaultPrintSettings('graphghan', 'en-US'), sections: { cover: false, notes: false, materials: false, chart: true, instructions: false, terms: false } },
    });
    const result = await preparePrintDocuments(request, { createWorker: null, packages, fonts: printFonts() });
    const pages = result.documents.flatMap((d) => d.pages);
    const samples = pages.flatMap((p) => (p.kind === 'chart' && p.samples ? p.samples.map((s) => s.titleLines.join(' ')) : []));
    // The hem rib repeats one row: a strip per distinct repeat, named with its sizes.
    expect(samples.filter((t) => t.startsWith('hem_rib: sample strip · '))).not.toHaveLength(0);
    expect(samples.filter((t) => t.startsWith('hem_rib')).flatMap((t) => t.split(' · ')[1]!.split(', ')).sort()).toEqual(['M', 'S']);
    // A band whose chart does not repeat prints as a chart with the size lines; shaped pieces never become strips.
    expect(samples.some((t) => t.startsWith('mask_left') || t.startsWith('front_left'))).toBe(false);
    const strip = pages.find((p) => p.kind === 'chart' && p.samples)!;
    expect(strip.kind === 'chart' && strip.samples![0]!.cellWidth).toBeCloseTo((6.35 * 72) / 25.4);
    expect(result.documents.find((d) => d.pages.includes(strip))!.info.title).toBe('Harbour Lights');
    let offset = 0;
    for (const document of result.documents) {
      expect([document.pageOffset, document.totalPages]).toEqual([offset, pages.length]);
      offset += document.pages.length;
    }
  });

  it('a piece whose record makes it a million times, or a hostile name, is refused before layout', async () => {
    const { patterns, keys } = madeGarment('scarf', 'teen');
    (patterns[0]!.extensions['quillora.patternMaker'] as Record<string, unknown>).qty = 1e6;
    const request = requestFor([patterns[0]!, structuredClone(patterns[0]!)], { pieceNames: ['__proto__', 'constructor'], pieceKeys: [keys[0]!, 'twin'] });
    await expect(preparePrintDocuments(request, { createWorker: null, packages, fonts: printFonts() }))
      .rejects.toThrow('The garment piece “__proto__” has an invalid quantity (1000000).');
  });

  it('a chart the pattern maker did not make is refused with the piece named, before any drafting', async () => {
    const plain = chart([[1, 2]]);
    expect(packages.offeredSizes(plain)).toEqual([]);
    const phases: string[] = [];
    const request = requestFor([plain], { pieceNames: ['Blanket'], requestedSizes: ['M'] });
    await expect(preparePrintDocuments(request, { createWorker: null, packages, fonts: printFonts(), onProgress: (p) => phases.push(p.phase) }))
      .rejects.toThrow('Blanket: the piece was not made with the pattern maker.');
    expect(phases).not.toContain('drafting');
  });
});

describe('the garment cover', () => {
  it('shows the pattern maker’s garment as worn, 1400 pixels on its long side; charts it did not make show side by side', () => {
    const { patterns } = madeGarment('zip-hood-hoodie', 'M');
    const cover = sceneGarmentCover(patterns, 1400, 0.02)!;
    expect(Math.max(cover.width, cover.height)).toBe(1400);
    expect(cover.rgba.length).toBe(cover.width * cover.height * 4);
    const plain = plainGarmentCover(patterns, 1400, 0.02)!;
    expect([cover.width, cover.height]).not.toEqual([plain.width, plain.height]);
    const inked = cover.rgba.filter((v, i) => i % 4 === 0 && v < 128).length;
    expect(inked).toBeGreaterThan(1000);
    const charts = [chart([[1, 2]]), chart([[2, 1], [1, 1]])];
    expect(sceneGarmentCover(charts, 300, 0.02)).toEqual(plainGarmentCover(charts, 300, 0.02));
  });
});
