import { describe, expect, it } from 'vitest';
import { cutInstructionBlocks, InstructionBlockCache, instructionPages, type WrittenInstructions } from '../../../src/print/instruction-pages';
import { NO_STITCH_KEY, NoStitchMask, type PaletteEntry, type Pattern } from '../../../src/core';
import { paintPrintPage } from '../../../src/print/paint-print-page';
import { SYMBOL_MIN_CELL, type MaterialsPage } from '../../../src/print/print-document';
import { EN_WORDING, wordingFor } from '../../../src/instructions';
import { printTranslator } from '../../../src/print/print-wording';
import { printInstructions, writtenInstructions, type PrintInstructionsOptions } from '../../../src/print/written-instructions';
import { documentFor, recordingSurface, stripedChart, wording } from './print-fixtures';
import { printFonts } from './print-fonts';

const fonts = printFonts();
const kinds = (d: ReturnType<typeof documentFor>) => d.pages.map((p) => p.kind);
const written = (rows: number, extra: Partial<WrittenInstructions> = {}): WrittenInstructions => {
  const lines = Array.from({ length: rows }, (_, i) => `Row ${i + 1}: 4 A, 3 B.`);
  return {
    state: 'included', text: `Cast on 7.\n\n${lines.join('\n')}\n`,
    rows: lines.map((line, i) => ({ number: i + 1, line, verified: i % 2 === 0, section: i < rows / 2 ? 'increase' : 'decrease' })), ...extra,
  };
};

describe('print page list', () => {
  it('orders cover, notes, materials, chart pages, black-and-white sheets, instructions and terms, and refers between them', () => {
    const pattern = stripedChart('crossStitch', 80, 90, 3, { notes: 'Work from the centre out. '.repeat(10) });
    const document = documentFor(pattern, { bwSheet: true, fillChartPages: false }, { instructions: written(12), terms: 'Personal use only.' });
    const order = kinds(document);
    const tiles = document.pagination.tiles.length;
    expect(order).toEqual(['cover', 'notes', 'materials', ...Array(2 * tiles).fill('chart'), 'instructions', 'terms']);
    const colour = document.pages[3]!;
    const bwStart = 3 + tiles + 1;
    const instructionsPage = order.indexOf('instructions') + 1;
    expect(colour.kind === 'chart' && colour.refs).toEqual([
      `Black-and-white sheets: pages ${bwStart}–${bwStart + tiles - 1}.`, `Written rows: page ${instructionsPage}.`,
    ]);
    const bw = document.pages[bwStart - 1]!;
    expect(bw.kind === 'chart' && [bw.style, bw.refs]).toEqual(['symbols', [`Written rows: page ${instructionsPage}.`]]);
  });

  it('each written-instructions page refers to the previous and the next page with rows', () => {
    const document = documentFor(stripedChart('graphghan', 10, 10), { sections: { cover: false, notes: false, materials: false, chart: false, instructions: true, terms: false } }, { instructions: written(150) });
    const pages = document.pages.filter((p) => p.kind === 'instructions');
    expect(pages.length).toBeGreaterThan(2);
    const ranges = pages.map((p) => p.kind === 'instructions' && p.range!);
    const ref = (i: number) => { const r = ranges[i] as { first: number; last: number }; return `Rows ${r.first}–${r.last}: page ${i + 1}.`; };
    expect(pages[0]!.kind === 'instructions' && pages[0]!.refs).toEqual([ref(1)]);
    expect(pages[1]!.kind === 'instructions' && pages[1]!.refs).toEqual([ref(0), ref(2)]);
  });

  it('turning every section off gives no pages; the chart section alone gives the chart pages', () => {
    const off = { cover: false, notes: false, materials: false, chart: false, instructions: false, terms: false };
    expect(documentFor(stripedChart('graphghan', 10, 10), { sections: off }).pages).toEqual([]);
    expect(kinds(documentFor(stripedChart('graphghan', 10, 10), { sections: { ...off, chart: true } }))).toEqual(['chart']);
  });

  it('names the start corner in the lede of the tile that holds it, and not for crafts without a worked direction', () => {
    const pattern = stripedChart('graphghan', 120, 150);
    pattern.instructions.startCorner = 'bottomRight';
    const document = documentFor(pattern, { fillChartPages: false });
    const holding = document.pages.filter((p) => p.kind === 'chart' && p.lede.endsWith('Start at the bottom right corner.'));
    expect(holding).toHaveLength(1);
    const tile = holding[0]!.kind === 'chart' && holding[0]!.tile;
    expect(tile && [tile.col + tile.cols, tile.row + tile.rows]).toEqual([120, 150]);
    const cross = documentFor(stripedChart('crossStitch', 20, 20));
    expect(cross.pages.some((p) => p.kind === 'chart' && p.lede.includes('Start at'))).toBe(false);
  });

  it('mosaic charts always carry their conventions on a notes page, even with the notes section off', () => {
    const off = { cover: false, notes: false, materials: false, chart: true, instructions: false, terms: false };
    const document = documentFor(stripedChart('mosaicOverlay', 10, 10), { sections: off });
    const notes = document.pages[0]!;
    expect(notes.kind === 'notes' && notes.mandatory).toBe(true);
    expect(notes.kind === 'notes' && notes.lines.join(' ')).toContain('Mosaic knitting works one color in each row');
    expect(kinds(documentFor(stripedChart('graphghan', 10, 10), { sections: off }))).toEqual(['chart']);
  });

  it('prints blocks when cells are smaller than symbols need, and then adds no black-and-white sheet', () => {
    const document = documentFor(stripedChart('crossStitch', 40, 40), { mode: 'symbols', cellMm: 1.5, bwSheet: true, fillChartPages: false });
    expect(document.pagination.cellWidth).toBeLessThan(SYMBOL_MIN_CELL);
    expect(document.chartMode).toBe('blocks');
    expect(document.pages.filter((p) => p.kind === 'chart').every((p) => p.kind === 'chart' && p.style === 'blocks')).toBe(true);
    expect(document.pages.filter((p) => p.kind === 'chart')).toHaveLength(document.pagination.tiles.length);
  });

  it('prints one copy per colorway for "all", materials and chart pages interleaved; an unknown id prints the active one', () => {
    const base = stripedChart('graphghan', 10, 10);
    const dusk = stripedChart('graphghan', 10, 10);
    dusk.palette[0]!.rgb = { r: 1, g: 2, b: 3 };
    const colorways = [
      { id: 'original', name: 'Original', pattern: base, active: true },
      { id: 'dusk', name: 'Dusk', pattern: dusk, active: false },
    ];
    const all = documentFor(base, { sections: { cover: false, notes: false, materials: true, chart: true, instructions: false, terms: false }, colorwayId: 'all' }, { colorways });
    expect(all.pages.map((p) => `${p.kind}:${'colorwayName' in p ? p.colorwayName : ''}`)).toEqual(['materials:Original', 'chart:Original', 'materials:Dusk', 'chart:Dusk']);
    const dusky = all.pages[3]!;
    expect(dusky.kind === 'chart' && dusky.legend.rows[0]!.rgb).toEqual({ r: 1, g: 2, b: 3 });
    const unknown = documentFor(base, { colorwayId: 'gone' }, { colorways });
    expect(unknown.pages.filter((p) => p.kind === 'chart').every((p) => p.kind === 'chart' && p.colorwayName === null)).toBe(true);
  });

  it('moves the last materials rows to one more page when the tables and notes would not fit under them', () => {
    const many = documentFor(stripedChart('graphghan', 90, 10, 30), { sections: { cover: false, notes: false, materials: true, chart: false, instructions: false, terms: false } });
    const pages = many.pages.filter((p) => p.kind === 'materials');
    expect(pages.flatMap((p) => p.kind === 'materials' ? p.rows : [])).toEqual(Array.from({ length: 30 }, (_, i) => i));
    expect(pages.filter((p) => p.kind === 'materials' && p.last)).toHaveLength(1);
    expect(pages.at(-1)!.kind === 'materials' && pages.at(-1)!.last).toBe(true);
  });

  it('paper follows the settings: es-MX and en-GB defaults, landscape swaps the sides', () => {
    const pattern = stripedChart('graphghan', 10, 10);
    expect([documentFor(pattern, { paper: 'letter' }).width, documentFor(pattern, { paper: 'a4' }).height]).toEqual([612, 841.8898]);
    expect(documentFor(pattern, { paper: 'letter', orientation: 'landscape' }).width).toBe(792);
  });
});

describe('written instructions over pages', () => {
  it('cuts a leading block and one block per row; a row that is not in the text makes the whole text one block', () => {
    const blocks = cutInstructionBlocks(fonts, wording, written(4), 400);
    expect(blocks.map((b) => b.row)).toEqual([null, 1, 2, 3, 4]);
    expect(blocks.map((b) => b.section)).toEqual([0, 0, 0, 1, 1]);
    const lost = written(4);
    const unmatched = cutInstructionBlocks(fonts, wording, { ...lost, rows: [...lost.rows, { number: 9, line: 'Row 9: gone', verified: true }] }, 400);
    expect(unmatched).toHaveLength(1);
    expect(unmatched[0]!.lines.map((l) => l.text)).toContain('Row 4: 4 A, 3 B.');
  });

  it('pours rows into pages with their range and checked count, and cuts a block taller than a page into chunks', () => {
    const pages = instructionPages(written(200), { fonts, wording, width: 400, height: 500, colours: 3 });
    expect(pages.length).toBeGreaterThan(2);
    expect(pages[0]!.range!.first).toBe(1);
    expect(pages.at(-1)!.range!.last).toBe(200);
    expect(pages.reduce((n, p) => n + p.pageRows, 0)).toBe(200);
    expect(pages.reduce((n, p) => n + p.verifiedRows, 0)).toBe(100);
    expect(pages.filter((p) => p.heading?.includes('continued')).length).toBeGreaterThan(0);
    const long = { state: 'included' as const, text: Array.from({ length: 300 }, (_, i) => `line ${i}`).join('\n'), rows: [] };
    const chunked = instructionPages(long, { fonts, wording, width: 400, height: 300, colours: 0 });
    expect(chunked.length).toBeGreaterThan(1);
    expect(chunked.flatMap((p) => p.blocks.flatMap((b) => b.lines)).length).toBe(300);
  });

  it('cuts generated instructions at every row; a craft without written rows is unavailable, not a failure', () => {
    const generated = writtenInstructions(stripedChart('graphghan', 12, 8));
    expect(generated.state).toBe('included');
    expect(generated.rows.map((r) => r.number)).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
    const blocks = cutInstructionBlocks(fonts, wording, generated, 400);
    expect(blocks.filter((b) => b.row !== null)).toHaveLength(8);
    const unavailable = writtenInstructions(stripedChart('diamondPainting', 5, 5));
    expect(unavailable.state).toBe('unavailable');
    expect(unavailable.reason).toMatch(/no written instructions/);
  });

  it('writes a garment piece\'s making essentials in English under another writing language, tagged with the construction', () => {
    const pattern = stripedChart('knitStranded', 12, 6);
    const spanish = wordingFor('es');
    const english = writtenInstructions(pattern);
    const own = writtenInstructions(pattern, spanish);
    expect(own.text).not.toBe(english.text);
    const cases: [string, PrintInstructionsOptions, string, string | undefined][] = [
      ['garment essentials in Spanish', { wording: spanish, garmentEssentials: true, translator: printTranslator({ lang: 'es' }) }, english.text, 'Construcción en inglés · términos US'],
      ['the default tag without a translator', { wording: spanish, garmentEssentials: true }, english.text, 'English construction · US terms'],
      ['the caller\'s own tag', { wording: spanish, garmentEssentials: true, constructionTag: 'Built in English ({terms})' }, english.text, 'Built in English (US)'],
      ['not a garment piece', { wording: spanish }, own.text, undefined],
      ['garment essentials in English', { wording: EN_WORDING, garmentEssentials: true }, english.text, undefined],
    ];
    for (const [name, options, text, tag] of cases) {
      const result = printInstructions(pattern, options);
      expect([name, result.text, result.tag]).toEqual([name, text, tag]);
    }
    // The tag stands beside the first page's heading only.
    const tagged = printInstructions(stripedChart('knitStranded', 12, 160), { wording: spanish, garmentEssentials: true });
    const document = documentFor(stripedChart('knitStranded', 12, 160), { sections: { cover: false, notes: false, materials: false, chart: false, instructions: true, terms: false } }, { instructions: tagged });
    const texts = document.pages.map((_, i) => { const s = recordingSurface(); paintPrintPage(document, i, s); return s.texts(); });
    expect(texts.length).toBeGreaterThan(1);
    expect(texts.map((t) => t.includes('English construction · US terms'))).toEqual(texts.map((_, i) => i === 0));
    // The plan generates them itself when the caller gives none.
    const instructionsOnly = { sections: { cover: false, notes: false, materials: false, chart: false, instructions: true, terms: false } };
    const planned = (extra: Parameters<typeof documentFor>[2]) => documentFor(pattern, instructionsOnly, { algorithmWording: spanish, ...extra }).pages
      .flatMap((p) => (p.kind === 'instructions' ? [p.tag] : []));
    expect(planned({ includeMakingEssentials: true, garmentPiece: true })).toEqual(['English construction · US terms']);
    expect(planned({ includeMakingEssentials: true })).toEqual(['']);
    expect(planned({ instructions: null })).toEqual([]);
  });

  it('keeps the six most recent cuttings', () => {
    const cache = new InstructionBlockCache();
    let made = 0;
    const cut = (key: string) => cache.get(key, () => { made++; return []; });
    for (const key of ['a', 'b', 'c', 'd', 'e', 'f', 'a', 'g']) cut(key);
    expect([made, cache.size]).toEqual([7, 6]);
    cut('a');
    expect(made).toBe(7);
    cut('b');
    expect(made).toBe(8);
  });

  it('a refused result gives one page with the reason', () => {
    const pages = instructionPages({ state: 'refused', text: '', rows: [], reason: 'Only whole rows can be written.' }, { fonts, wording, width: 400, height: 500, colours: 0 });
    expect(pages).toHaveLength(1);
    expect(pages[0]!.note[0]).toBe('Only whole rows can be written.');
  });
});

describe('materials pages with making essentials', () => {
  const materialsOnly = { sections: { cover: false, notes: false, materials: true, chart: false, instructions: false, terms: false } };
  const piecesOf = (count: number) => Array.from({ length: count }, (_, i) => ({ tag: `P${i + 1}`, name: `Piece ${i + 1}`, col: 0, cols: 10, firstRow: 1, lastRow: 10, stitches: 100 }));
  const withNoStitch = (pattern: Pattern) => {
    const mask = NoStitchMask.empty(pattern.grid.cols, pattern.grid.rows);
    mask.mask[0] = 1;
    pattern.extensions[NO_STITCH_KEY] = mask.encodeRecord();
    return pattern;
  };

  it.each([
    ['few colours and pieces', 3, 2],
    ['a page of colours, then pieces', 36, 5],
    ['many pieces', 4, 95],
    ['colours and pieces over several pages', 70, 41],
  ])('flows rows, the no-stitch row, pieces, specification and footnotes in order, within each page: %s', (_, colours, pieceCount) => {
    const document = documentFor(withNoStitch(stripedChart('graphghan', 3 * colours, 10, colours)), materialsOnly, { includeMakingEssentials: true, pieces: piecesOf(pieceCount) });
    const pages = document.pages.filter((p): p is MaterialsPage => p.kind === 'materials');
    // Each part once and in order, with what comes after never on an earlier page.
    expect(pages.flatMap((p) => p.rows)).toEqual(Array.from({ length: colours }, (_, i) => i));
    expect(pages.flatMap((p) => p.pieces)).toEqual(Array.from({ length: pieceCount }, (_, i) => i));
    const at = (has: (p: MaterialsPage) => boolean) => pages.findIndex(has);
    const lastRowPage = pages.findLastIndex((p) => p.rows.length > 0);
    expect(at((p) => p.noStitch)).toBe(pages.findLastIndex((p) => p.noStitch));
    expect(at((p) => p.noStitch)).toBeGreaterThanOrEqual(lastRowPage);
    expect(at((p) => p.pieces.length > 0)).toBeGreaterThanOrEqual(at((p) => p.noStitch));
    expect(pages.filter((p) => p.spec)).toHaveLength(1);
    expect(at((p) => p.spec)).toBeGreaterThanOrEqual(pages.findLastIndex((p) => p.pieces.length > 0));
    expect(at((p) => p.footnotes.length > 0)).toBeGreaterThanOrEqual(at((p) => p.spec));
    // Two piece rows at least on every page of the table, never one piece alone.
    for (const page of pages) if (page.pieces.length) expect(page.pieces.length).toBeGreaterThanOrEqual(2);
    // Nothing runs below the content.
    pages.forEach((page) => {
      const s = recordingSurface();
      paintPrintPage(document, document.pages.indexOf(page), s);
      const frame = (text: string) => text.startsWith('Page ') || text === document.info.copyright;
      const body = s.calls.filter((c) => c.op === 'text' && !frame(String(c.args[0])));
      const bottom = Math.max(...body.map((c) => c.args[2] as number));
      expect(bottom).toBeLessThanOrEqual(document.content.y + document.content.h);
    });
    expect(pages.filter((p) => p.last)).toEqual([pages.at(-1)]);
  });

  it('never leaves a single piece on a page, whatever the number of pieces', () => {
    const pattern = stripedChart('graphghan', 30, 10, 10);
    for (let count = 2; count <= 90; count++) {
      const pages = documentFor(pattern, materialsOnly, { includeMakingEssentials: true, pieces: piecesOf(count) }).pages as MaterialsPage[];
      const perPage = pages.map((p) => p.pieces.length).filter((n) => n > 0);
      expect(perPage.every((n) => n >= 2), `${count} pieces: ${perPage.join(', ')}`).toBe(true);
    }
  });

  it('fills the last page of key rows with what follows instead of moving rows away', () => {
    const pattern = withNoStitch(stripedChart('graphghan', 72, 10, 24));
    const plain = documentFor(pattern, materialsOnly, { pieces: piecesOf(12) }).pages as MaterialsPage[];
    const essentials = documentFor(pattern, materialsOnly, { pieces: piecesOf(12), includeMakingEssentials: true }).pages as MaterialsPage[];
    // Without making essentials the tables go whole onto the last page and take rows with them.
    expect(plain.length).toBe(2);
    expect(plain[1]!.rows.length).toBeGreaterThan(0);
    expect(essentials[0]!.rows.length).toBe(24);
    // The page the rows end on also carries the no-stitch row and the first pieces.
    const end = essentials.findLast((p) => p.rows.length > 0)!;
    expect(end.noStitch).toBe(true);
    expect(end.pieces.length).toBeGreaterThanOrEqual(2);
  });

  it('ends the footnotes with a line per colour and the colours without an amount, the total when every colour has one', () => {
    const pattern = stripedChart('knitStranded', 9, 10, 3);
    pattern.gauge = { stitchesPer: 20, rowsPer: 28, per: 10, unit: 'cm', yardsPerCell: 0.05 } as unknown as Pattern['gauge'];
    pattern.palette[0]!.yarn = { brand: 'Fell', line: 'Highland', colorName: 'Peat', colorCode: '204', weight: 'DK' };
    pattern.palette[1]!.yarn = { weight: 'DK' };
    const lookup = { isDiscontinued: (e: PaletteEntry) => e.key === 1, lotOf: (e: PaletteEntry) => (e.key === 1 ? '7781' : undefined) };
    const labels = new Map([[1, ['MC']], [2, ['CC1', 'CC2']]]);
    const document = documentFor(pattern, { ...materialsOnly, dyeLots: true }, { includeMakingEssentials: true, yarnLookup: lookup, writtenColorLabels: labels });
    const notes = document.pages.flatMap((p) => (p.kind === 'materials' ? p.footnotes : []));
    const rows = document.legend.rows;
    const perColour = notes.slice(notes.length - rows.length - (document.legend.totalAmount ? 1 : 0) - (rows.some((r) => !r.estimate) && rows.some((r) => r.estimate) ? 1 : 0));
    expect(perColour[0]).toBe(`${rows[0]!.letter} Colour 1 · Fell · Highland · Peat · #204 No longer made · DK weight · Lot 7781 · MC`);
    expect(perColour[1]).toBe(`${rows[1]!.letter} Colour 2 · Any DK yarn · DK weight · CC1, CC2`);
    if (document.legend.totalAmount) expect(notes.at(-1)).toBe(`Total: ${document.legend.totalAmount}`);
  });

  it('gives cross-stitch colours their strands, and names the colours that have no amount', () => {
    const pattern = stripedChart('crossStitch', 9, 10, 3);
    pattern.palette[0]!.thread = { brand: 'Loom', code: '310', name: 'Black' } as PaletteEntry['thread'];
    pattern.palette[0]!.yarn = { strands: 3 };
    const document = documentFor(pattern, materialsOnly, { includeMakingEssentials: true });
    const notes = document.pages.flatMap((p) => (p.kind === 'materials' ? p.footnotes : []));
    const line = notes.find((n) => n.includes('#310'))!;
    expect(line).toMatch(/· 3 strands$/);
    expect(notes.filter((n) => n.endsWith('2 strands'))).toHaveLength(2);
  });
});
