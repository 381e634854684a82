import { describe, expect, it } from 'vitest';
import { NO_STITCH_KEY, readNoStitch } from '../../../src/core';
import {
  assemblyRecipe, DraftError, draftGarment, draftGarmentAsWorn, draftJacket, garmentTemplate, PATTERN_MAKER_KEY, readPatternMakerRecord, renderAssembly, resolveColours,
  separateRightSleeve, writtenVersusDrafted, type SectionDef,
} from '../../../src/garment';

const jacket = garmentTemplate('varsity-jacket-mens')!;

describe('section colours', () => {
  const sections: SectionDef[] = [
    { id: 'body', fallback: null, default: { name: 'Navy', hex: '#181846' } },
    { id: 'collar', fallback: 'body' },
    { id: 'cuffs', fallback: 'collar' },
    { id: 'loopA', fallback: 'loopB', default: { name: 'Red', hex: '#aa0000' } },
    { id: 'loopB', fallback: 'loopA' },
    { id: 'lost', fallback: 'nowhere' },
    { id: 'spinA', fallback: 'spinB' },
    { id: 'spinB', fallback: 'spinA' },
  ];

  it('gives sections of one colour one palette entry, keys in section order', () => {
    const c = resolveColours(['body', 'collar', 'cuffs', 'loopA'], sections, { cuffs: { name: 'Gold', hex: '#E6A04D' } });
    expect(c.colors.map((e) => [e.key, e.name, e.sections, e.abbrev])).toEqual([[1, 'Navy', ['body', 'collar'], 'A'], [2, 'Gold', ['cuffs'], 'B'], [3, 'Red', ['loopA'], 'C']]);
    expect(c.keyOfSection).toEqual({ body: 1, collar: 1, cuffs: 2, loopA: 3 });
    expect(c.colors[0]).toMatchObject({ rgb: { r: 0x18, g: 0x18, b: 0x46 }, symbolId: '', nameAuto: false });
  });

  it('tells colours apart by yarn as well as by hex and name', () => {
    const yarn = { brand: 'B', line: 'L', colorCode: '7', lineId: 'x' };
    const c = resolveColours(['body', 'collar'], sections, { collar: { name: 'Navy', hex: '#181846', yarn } });
    expect(c.colors.map((e) => e.sections)).toEqual([['body'], ['collar']]);
    expect(c.colors[1]!.yarn).toEqual(yarn);
  });

  it('follows a fallback loop once and ends at a default, or fails with noColor', () => {
    expect(resolveColours(['loopB'], sections).colors[0]!.name).toBe('Red');
    for (const id of ['spinA', 'lost']) {
      expect(() => resolveColours([id], sections)).toThrow(expect.objectContaining({ code: 'noColor', message: `Section "${id}" has no colour.` }));
    }
    expect(() => resolveColours(['body'], sections, { body: { name: 'Bad', hex: 'navy' } })).toThrow(DraftError);
  });
});

describe('garment to charts', () => {
  it.each(jacket.sizes.map((s) => [s]))('charts every piece of size %s with the written rows matching the draft', (size) => {
    for (const asWorn of [false, true]) {
      const { patterns } = draftGarment(jacket, { size }, {}, { asWorn });
      for (const { piece, pattern } of patterns.pieces) expect(writtenVersusDrafted(piece, pattern, asWorn), `${piece.id} asWorn=${asWorn}`).toEqual([]);
    }
  });

  it('names a written row that differs from the draft', () => {
    const { patterns } = draftGarment(jacket, { size: 'M' });
    const { piece, pattern } = patterns.pieces.find((p) => p.piece.id === 'back')!;
    const changed = { ...piece, rowCounts: piece.rowCounts.map((n, i) => (i === 4 ? n + 1 : n)) };
    expect(writtenVersusDrafted(changed, pattern)).toEqual([`Row 5: written ${piece.rowCounts[4]} stitches, drafted ${piece.rowCounts[4]! + 1}.`]);
  });

  it('marks squares outside the runs as no-stitch squares, with the parts as named anchors', () => {
    const { patterns } = draftGarment(jacket, { size: 'M' }, {}, { now: new Date('2026-01-02T03:04:05Z'), idFor: (id) => `chart-${id}` });
    const { piece, pattern } = patterns.pieces.find((p) => p.piece.id === 'front_left')!;
    expect(pattern.id).toBe('chart-front_left');
    expect(pattern.meta.title).toBe('Varsity jacket (M) - Left front');
    expect(pattern.meta.hook).toBe('Size to match your gauge (swatch first)');
    expect(pattern.meta.createdAt).toBe('2026-01-02T03:04:05.000Z');
    const marks = readNoStitch(pattern.extensions[NO_STITCH_KEY], pattern.grid.cols, pattern.grid.rows)!;
    const worked = pattern.cells.reduce((n, v, i) => n + (marks.isMarked(i) ? 0 : 1), 0);
    expect(worked).toBe(piece.totalStitches);
    expect(pattern.cells.every((v, i) => (v === 0) === marks.isMarked(i))).toBe(true);
    expect(marks.names.map((n) => n.name)).toEqual(['Front center section', 'Front side section', 'Front above pocket']);
    const notes = pattern.meta.notes.split('\n');
    expect(notes.slice(0, 3)).toEqual([
      expect.stringMatching(/^Turn your work/), expect.stringMatching(/^Row 1 is at the bottom/), 'The number in brackets is the stitch count of that row. Check it as you go.',
    ]);
    expect(notes.at(-1)).toMatch(new RegExp(`^Rows ${piece.slitRows![0]} to ${piece.slitRows![1]} are divided`));
    const sleeveNotes = patterns.pieces.find((p) => p.piece.id === 'sleeve')!.pattern.meta.notes;
    expect(sleeveNotes).toContain('Make 2.');
    const snapNotes = patterns.pieces.find((p) => p.piece.id === 'snap_band')!.pattern.meta.notes;
    expect(snapNotes).toMatch(/Work one long strip: \d+ sts across \(about \d+\.\d\d in\) and 10 rows deep \(about 2\.50 in\)\. .* about 1\.25 in deep/);
    expect(snapNotes).toMatch(/: 0\.75 in, 1\.75 in, 3\.5 in, /);
  });

  it('keeps the construction direction in memory but not in the serialised piece unless as worn', () => {
    const flat = draftGarment(jacket, { size: 'S' });
    const cuff = flat.draft.pieces.find((p) => p.id === 'cuff')!;
    expect(cuff.constructionDirection).toMatchObject({ kind: 'sidewaysBand', attachEdge: 'top', stitchesFrom: 'top' });
    expect(JSON.parse(JSON.stringify(cuff)).constructionDirection).toBeUndefined();
    const record = flat.patterns.pieces[0]!.pattern.extensions[PATTERN_MAKER_KEY] as Record<string, unknown>;
    expect(record).not.toHaveProperty('chartOrientation');
    expect(record.input).toEqual({ size: 'S' });

    const worn = draftGarmentAsWorn(jacket, { size: 'S' });
    const wornCuff = worn.patterns.pieces.find((p) => p.piece.id === 'cuff')!;
    expect(JSON.parse(JSON.stringify(wornCuff.piece)).constructionDirection.kind).toBe('sidewaysBand');
    expect([wornCuff.pattern.grid.cols, wornCuff.pattern.grid.rows]).toEqual([wornCuff.piece.rows, wornCuff.piece.cols]);
    expect(wornCuff.pattern.instructions).toMatchObject({ workDirection: 'sideToSide', rowNumbering: 'topDown', startCorner: 'bottomLeft' });
    const wornRecord = readPatternMakerRecord(wornCuff.pattern.extensions[PATTERN_MAKER_KEY])!;
    expect(wornRecord).toMatchObject({ chartOrientation: 'asWorn', pieceId: 'cuff', qty: 2, worked: 'sideways', input: { size: 'S', chartOrientation: 'asWorn' } });
    expect(wornCuff.pattern.grid.cellAspect).toBeCloseTo(1 / flat.patterns.pieces.find((p) => p.piece.id === 'cuff')!.pattern.grid.cellAspect, 12);
  });

  it('gives the same draft JSON every time', () => {
    const a = draftGarment(jacket, { size: '2X', measurements: { chest: 52.3 } }, {}, { now: new Date(0), idFor: (id) => id });
    const b = draftGarment(jacket, { size: '2X', measurements: { chest: 52.3 } }, {}, { now: new Date(0), idFor: (id) => id });
    expect(JSON.stringify(a.draft)).toBe(JSON.stringify(b.draft));
    expect(JSON.stringify(a.patterns.pieces.map((p) => Array.from(p.pattern.cells)))).toBe(JSON.stringify(b.patterns.pieces.map((p) => Array.from(p.pattern.cells))));
  });

  it('stores only the fields a request has, however deep the rest of a hostile request goes', () => {
    let deep: unknown = 1;
    for (let i = 0; i < 100_000; i++) deep = { d: deep };
    const input = JSON.parse(JSON.stringify({ size: 'XS', gauge: { stitchesPer4in: 14, rowsPer4in: 16 }, pockets: true }));
    Object.assign(input, { extra: deep, stripeOrder: ['B', { x: 1 }], backNeckBand: { height: 1, junk: deep } });
    input.gauge.junk = deep;
    const { patterns } = draftGarment(jacket, input);
    const record = patterns.pieces[0]!.pattern.extensions[PATTERN_MAKER_KEY] as { input: unknown };
    expect(record.input).toEqual({ size: 'XS', gauge: { stitchesPer4in: 14, rowsPer4in: 16 }, pockets: true, stripeOrder: ['B', 'object'], backNeckBand: { height: 1 } });
    expect(patterns.pieces.find((p) => p.piece.id === 'collar')!.piece.sectionByColumn.slice(0, 3)).toEqual(['stripeB', 'collar', 'collar']);
  });

  it('refuses a request the common check refuses before drafting', () => {
    expect(() => draftGarment(jacket, { size: 'M', lengthAdjust: 6.01 })).toThrow(expect.objectContaining({ code: 'adjustOutOfRange' }));
  });
});

describe('piece options', () => {
  it('splits the sleeve into a left and a right sleeve once', () => {
    const { draft, patterns } = draftGarment(jacket, { size: 'M', separateRightSleeve: true, sleeveBackFaces: true });
    const left = draft.pieces.find((p) => p.id === 'sleeve')!;
    const right = draft.pieces.find((p) => p.id === 'sleeve_right')!;
    expect([left.qty, left.sleeveSide, right.qty, right.sleeveSide, right.section]).toEqual([1, 'left', 1, 'right', 'sleeves_right']);
    expect(right.notches.map((n) => n.meets)).toEqual(['armhole_front', 'armhole_back_left']);
    const n = Math.floor(right.cols / 2);
    expect(right.sectionByColumn.slice(n - 1, n + 1)).toEqual(['sleeves_right_back', 'sleeves_right']);
    expect(draft.sections.map((s) => s.id)).toEqual(expect.arrayContaining(['sleeves_right', 'sleeves_back', 'sleeves_right_back']));
    expect(patterns.pieces.find((p) => p.piece.id === 'sleeve')!.pattern.meta.title).toBe('Varsity jacket (M) - Left sleeve');
    const before = draft.pieces.length;
    separateRightSleeve(draft);
    expect(draft.pieces.length).toBe(before);
  });

  it('adds a collar lining and a back neck band, and sews them after the bands and snaps', () => {
    const { draft, patterns } = draftGarment(jacket, { size: 'M', separateCollarLining: true, backNeckBand: { height: 1 } }, {}, { exportMetadata: true });
    const lining = draft.pieces.find((p) => p.id === 'collar_lining')!;
    expect(lining.join).toBeUndefined();
    expect(lining.noteCodes).toEqual(['note.ribSideways', 'note.backLoop', 'note.collarLining']);
    expect(new Set(lining.sectionByColumn)).toEqual(new Set(['collar_lining']));
    const band = draft.pieces.find((p) => p.id === 'back_neck_band')!;
    expect([band.cols, band.rows > 0, band.noteCodes]).toEqual([4, true, ['note.bandSideways', 'note.backNeckBand']]);
    expect(patterns.assembly.steps.map((s) => s.key).slice(-4)).toEqual(['assembly.bands', 'assembly.snaps', 'assembly.collarLining', 'assembly.backNeckBand']);
    expect(patterns.colors.colors.find((c) => c.sections.includes('collar_lining'))!.sections).toEqual(['body', 'collar', 'cuffs', 'waistband', 'collar_lining', 'back_neck_band']);
    expect(() => draftGarment(jacket, { size: 'M', backNeckBand: { height: 40 } })).toThrow(expect.objectContaining({ code: 'backNeckBandInvalid' }));
  });
});

describe('assembly', () => {
  it('lists the steps in metadata mode with the pieces each needs and sews', () => {
    const draft = draftJacket({ size: 'L' });
    draft.pieces = draft.pieces.filter((p) => p.id !== 'pocket_pouch');
    const recipe = assemblyRecipe(draft, undefined, true);
    const step = (key: string) => recipe.steps.find((s) => s.key === `assembly.${key}`)!;
    expect(step('block')).toEqual({ key: 'assembly.block', params: {}, pieceIds: [] });
    expect(step('pockets')).toMatchObject({ pieceIds: ['front_left', 'front_right', 'pocket_welt'], sewnPieceIds: ['front_left', 'front_right', 'pocket_welt'] });
    expect(step('cuffs')).toMatchObject({ params: { sleeveBottom: draft.pieces.find((p) => p.id === 'sleeve')!.baseStitches }, pieceIds: ['cuff', 'sleeve'] });
    expect(step('snaps').pieceIds).toEqual(['front_left', 'front_right', 'snap_band']);
    expect(recipe.sewnPieceIds).toEqual(['back', 'front_left', 'front_right', 'sleeve', 'collar', 'cuff', 'waistband', 'snap_band', 'pocket_welt']);
    expect(recipe.pieces.at(-1)).toEqual({ name: 'Snap pairs', qty: 7, requiresPieceIds: ['snap_band'] });
    expect(recipe.pieces[0]).toEqual({ name: 'Back', qty: 1, pieceId: 'back' });
    expect(() => assemblyRecipe({ ...draft, garmentId: 'no-such-garment' })).toThrow('No assembly recipe for no-such-garment');
  });

  it('renders numbered steps after the heading and the inventory', () => {
    const recipe = assemblyRecipe(draftJacket({ size: 'M' }));
    const lines = renderAssembly(recipe).split('\n');
    expect(lines.slice(0, 3)).toEqual(['Putting it together', 'To verify on the crocheted sample.', expect.stringMatching(/^Pieces: Back \(1\), Left front \(1\), Right front \(1\), Sleeve \(2\), .*Snap pairs \(7\)\.$/)]);
    expect(lines[3]).toBe('1. Weave in all ends. Block flat to the finished sizes.');
    expect(lines[5]).toMatch(/^3\. Join each Back shoulder to the matching Front shoulder \(\d+ sts each\), right sides together\.$/);
    expect(lines).toHaveLength(3 + 8);
  });
});
