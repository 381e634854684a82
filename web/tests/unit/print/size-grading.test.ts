import { describe, expect, it } from 'vitest';
import { draftGarment, garmentTemplate, type GarmentInput } from '../../../src/garment';
import { gradeSizes, sizeGradingCapability, type GradingPiece } from '../../../src/print/packages/size-grading';

const made = (id: string, size: string): GradingPiece[] => {
  const template = garmentTemplate(id)!;
  const input: GarmentInput = { size, measurements: template.prefill(size) };
  return draftGarment(template, input, { main: { name: 'Harbour Blue', hex: '#1f4e79' } }).patterns.pieces.map(({ piece, pattern }) => ({ key: piece.id, status: 'ok', pattern }));
};

describe('grading a made garment to other sizes', () => {
  it('a made garment offers its template sizes; chosen sizes are drafted, the current one exactly as made, unknown ones excluded', () => {
    const pieces = made('scarf', 'teen');
    const capability = sizeGradingCapability(pieces);
    expect(capability).toMatchObject({ available: true, currentSize: 'teen', garmentId: 'scarf', reason: null });
    expect(capability.sizes).toEqual(garmentTemplate('scarf')!.sizes);
    const graded = gradeSizes(capability, ['teen', 'adult-l', 'huge']);
    expect(graded.sizes.map((s) => s.size)).toEqual(['teen', 'adult-l']);
    expect(graded.excluded).toEqual([{ code: 'invalidSize', message: expect.any(String), size: 'huge', pieceId: null }]);
    expect(Array.from(graded.sizes[0].drafted.patterns.pieces[0].pattern.cells)).toEqual(Array.from(pieces[0].pattern!.cells));
    expect(graded.sizes[1].drafted.draft.size).toBe('adult-l');
    expect(graded.sizes[1].drafted.patterns.pieces[0].pattern.grid.rows).not.toBe(pieces[0].pattern!.grid.rows);
  });

  it('a size whose written rows do not match its draft is excluded with the piece', () => {
    const pieces = made('scarf', 'teen');
    const teenRows = pieces[0].pattern!.grid.rows;
    const capability = sizeGradingCapability(pieces);
    expect(gradeSizes(capability, ['teen', 'adult-m']).excluded).toEqual([]);
    const graded = gradeSizes(capability, ['teen', 'adult-m'], 'x', (_piece, chart) => (chart.grid.rows === teenRows ? [] : ['Row 3: written 20 stitches, drafted 22.']));
    expect(graded.sizes.map((s) => s.size)).toEqual(['teen']);
    expect(graded.excluded).toEqual([{ code: 'verificationFailed', message: 'Row 3: written 20 stitches, drafted 22.', size: 'adult-m', pieceId: expect.any(String) }]);
  });

  it('reasons: a damaged piece, a piece without the record, pieces that disagree, a template that does not draft', () => {
    const pieces = made('cardigan-mens', 'M');
    expect(sizeGradingCapability([{ ...pieces[0], status: 'damaged', pattern: null }, ...pieces.slice(1)]).reason).toEqual({ code: 'damagedPiece', pieceId: pieces[0].key });
    const bare = structuredClone(pieces[1]);
    delete bare.pattern!.extensions['quillora.patternMaker'];
    expect(sizeGradingCapability([pieces[0], bare]).reason).toEqual({ code: 'missingDefinition', pieceId: bare.key });
    const other = structuredClone(pieces[1]);
    (other.pattern!.extensions['quillora.patternMaker'] as Record<string, unknown>).size = 'L';
    expect(sizeGradingCapability([pieces[0], other]).reason).toEqual({ code: 'conflictingInput', pieceId: other.key });
    const soon = { ...garmentTemplate('cardigan-mens')!, status: 'comingSoon' as const };
    expect(sizeGradingCapability(pieces, () => soon)).toMatchObject({ available: false, reason: { code: 'comingSoon', pieceId: null }, currentSize: 'M' });
    expect(sizeGradingCapability(pieces, () => null).reason?.code).toBe('unavailableDefinition');
    expect(sizeGradingCapability([]).reason?.code).toBe('missingDefinition');
  });
});
