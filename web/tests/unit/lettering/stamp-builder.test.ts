import { describe, expect, it } from 'vitest';
import { builtInMotifs, findBorder } from '../../../src/motifs';
import {
  buildStamp, createRasterizer, cutWords, defaultBorderSpec, DEFAULT_TEXT_SPEC, fitPlaceholder, limitLetters, stampCost, stitchFonts,
  type RasterContext, type StampResult, type StampWorker, type StampWorkerAnswer, type StampWorkerRequest,
} from '../../../src/lettering';

const RED = { r: 47, g: 60, b: 86 };
function ctx(over: Partial<RasterContext> = {}): RasterContext {
  return {
    cols: 40, rows: 40, anchor: { col: 2, row: 3 }, selection: null, palette: [{ key: 1, rgb: RED }], alphabet: null, outline: null,
    cellAspect: 1, offset: 'none', ...over,
  };
}
const text = (over: Partial<typeof DEFAULT_TEXT_SPEC> = {}) => ({ ...DEFAULT_TEXT_SPEC, alphabetId: stitchFonts.defaultId, key: 1, text: 'HI', ...over });
const border = (over = {}) => ({ ...defaultBorderSpec('ql.picot-rule'), key: 1, ...over });
const heart = builtInMotifs.find((m) => m.id === 'ql.motif.heart')!;

describe('buildStamp warnings and empty results', () => {
  it.each([
    { name: 'blank words', spec: text({ text: '   ' }), c: ctx(), warning: undefined },
    { name: 'no font', spec: text({ alphabetId: 'nope' }), c: ctx(), warning: 'objects.text.noAlphabet' },
    { name: 'key 0 for words', spec: text({ key: 0 }), c: ctx(), warning: 'objects.needColor' },
    { name: 'key 0 for a border', spec: border({ key: 0 }), c: ctx(), warning: 'objects.needColor' },
    { name: 'an unknown border', spec: border({ borderId: 'user.border' }), c: ctx(), warning: 'objects.border.none' },
    { name: 'margin 20 on 40 × 40', spec: border({ margin: 20 }), c: ctx(), warning: 'objects.border.tooSmall' },
    { name: 'no motif', spec: { kind: 'motif' as const, itemId: 'x' }, c: ctx(), warning: 'objects.motif.missing' },
    { name: 'two motif colours missing', spec: { kind: 'motif' as const, itemId: 'x' }, c: ctx({ palette: [], motif: builtInMotifs.find((m) => m.id === 'ql.motif.leaf') }), warning: 'objects.motif.needColors' },
  ])('$name', ({ spec, c, warning }) => {
    const r = buildStamp(spec, c);
    expect([r.stamp.cols, r.stamp.rows, r.col, r.row]).toEqual([0, 0, 2, 3]);
    expect(r.warning?.key).toBe(warning);
  });

  it('gives the numbers the messages need', () => {
    expect(buildStamp(border({ margin: 20 }), ctx()).warning?.vars).toEqual({ needed: 2 * findBorder('ql.picot-rule')!.width + 40 });
    expect(buildStamp({ kind: 'motif', itemId: 'x' }, ctx({ palette: [], motif: builtInMotifs.find((m) => m.id === 'ql.motif.leaf') })).warning?.vars).toEqual({ count: 2 });
  });
});

describe('buildStamp placing', () => {
  it('letters only the first 400 units and never splits an emoji at the cut', () => {
    expect(cutWords('a'.repeat(450))).toHaveLength(400);
    const cut = cutWords('a'.repeat(399) + '😀' + 'b');
    expect(cut).toBe('a'.repeat(399));
    const whole = cutWords('a'.repeat(398) + '😀' + 'b');
    expect(whole).toBe('a'.repeat(398) + '😀');
    const r = buildStamp(text({ text: 'I'.repeat(450), sizeRows: 7 }), ctx({ cols: 5000 }));
    // "I" is 3 wide plus 1 of tracking.
    expect(r.stamp.cols).toBe(400 * 4 - 1);
  });

  it('warns when words are bigger than the chart or hang off it', () => {
    expect(buildStamp(text({ text: 'HELLO THERE' }), ctx({ cols: 20 })).warning).toEqual({ key: 'objects.text.tooBig', vars: { cols: expect.any(Number), rows: 7 - 1 } });
    expect(buildStamp(text(), ctx({ anchor: { col: 38, row: 3 } })).warning?.key).toBe('objects.text.partOff');
    expect(buildStamp(text(), ctx()).warning).toBeUndefined();
  });

  it('borders the whole chart at the margin when the target is the selection but nothing is selected', () => {
    const r = buildStamp(border({ target: 'selection', margin: 2 }), ctx());
    expect([r.col, r.row, r.stamp.cols, r.stamp.rows]).toEqual([2, 2, 36, 36]);
    const around = buildStamp(border({ target: 'selection', margin: 1 }), ctx({ selection: { col: 5, row: 5, cols: 4, rows: 4 } }));
    expect([around.col, around.row, around.stamp.cols]).toEqual([2, 2, 10]);
  });

  it('warns of corners only on a chart exactly twice the border width', () => {
    expect(buildStamp(border({ margin: 0 }), ctx({ cols: 4, rows: 4 })).warning?.key).toBe('objects.border.cornersOnly');
  });

  it('clamps a motif into the chart and puts one wider than the chart at column 0', () => {
    const c = ctx({ motif: heart, anchor: { col: 38, row: -5 }, palette: [{ key: 1, rgb: RED }, { key: 2, rgb: { r: 178, g: 74, b: 62 } }] });
    expect(buildStamp({ kind: 'motif', itemId: heart.id }, c)).toMatchObject({ col: 33, row: 0 });
    expect(buildStamp({ kind: 'motif', itemId: heart.id }, { ...c, cols: 5 })).toMatchObject({ col: 0 });
  });

  it('moves the words by what the effects add', () => {
    const plain = buildStamp(text(), ctx());
    const outlined = buildStamp(text({ effects: { outline: { enabled: true, key: 1, width: 2, position: 'outside', corners: 'square' } } }), ctx());
    expect([outlined.col, outlined.row]).toEqual([plain.col - 2, plain.row - 2]);
    expect([outlined.stamp.cols, outlined.stamp.rows]).toEqual([plain.stamp.cols + 4, plain.stamp.rows + 4]);
  });
});

describe('the rasterizer', () => {
  function fakeWorker() {
    const sent: StampWorkerRequest[] = [];
    const listeners: { message?: (e: { data: StampWorkerAnswer }) => void; error?: (e: unknown) => void } = {};
    let ended = false;
    const worker: StampWorker = {
      postMessage: (m) => sent.push(m),
      addEventListener: ((type: 'message' | 'error', fn: never) => { listeners[type] = fn; }) as StampWorker['addEventListener'],
      terminate: () => { ended = true; },
    };
    const answer = (id: number, cols = 1) => listeners.message!({ data: { id, col: 0, row: 0, cols, rows: 1, cells: new Uint16Array(cols).fill(1), missing: [] } });
    return { worker, sent, answer, fail: () => listeners.error!(new Event('error')), ended: () => ended };
  }
  const big = border({ margin: 1 });
  const bigCtx = ctx({ cols: 200, rows: 200 });

  it('costs by the area of the chart or selection, by the words for stitch fonts, and nothing for motifs', () => {
    expect(stampCost(big, bigCtx)).toBe(40_000);
    expect(stampCost(border({ target: 'selection' }), ctx({ selection: { col: 0, row: 0, cols: 3, rows: 4 } }))).toBe(12);
    expect(stampCost(text({ text: 'abcd', sizeRows: 10 }), ctx())).toBe(400);
    expect(stampCost({ kind: 'motif', itemId: 'x' }, bigCtx)).toBe(0);
  });

  it('drops a late worker answer once a newer inline request was served', () => {
    const fake = fakeWorker();
    const r = createRasterizer({ createWorker: () => fake.worker });
    const got: StampResult[] = [];
    r.request(big, bigCtx, (x) => got.push(x));
    r.request(border(), ctx(), (x) => got.push(x));
    fake.answer(fake.sent[0]!.id);
    expect(got).toHaveLength(1);
    expect(got[0]!.stamp.cols).toBe(38);
  });

  it('uses only the answer to the newest worker request', () => {
    const fake = fakeWorker();
    const r = createRasterizer({ createWorker: () => fake.worker });
    const got: number[] = [];
    r.request(big, bigCtx, (x) => got.push(x.stamp.cols));
    r.request(big, bigCtx, (x) => got.push(x.stamp.cols));
    fake.answer(1, 5);
    fake.answer(2, 7);
    fake.answer(2, 9);
    expect(got).toEqual([7]);
  });

  it('makes the pending request on the page at once when the worker fails, and stays on the page', () => {
    const fake = fakeWorker();
    let made = 0;
    const r = createRasterizer({ createWorker: () => (made++, fake.worker) });
    const got: StampResult[] = [];
    r.request(big, bigCtx, (x) => got.push(x));
    fake.fail();
    expect(fake.ended()).toBe(true);
    expect(got.map((x) => x.stamp.cols)).toEqual([198]);
    r.request(big, bigCtx, (x) => got.push(x));
    expect([got.length, made, fake.sent.length]).toEqual([2, 1, 1]);
  });

  it('falls back to the page when no worker can be made', () => {
    const r = createRasterizer({ createWorker: () => { throw new Error('no workers'); } });
    const got: StampResult[] = [];
    r.request(big, bigCtx, (x) => got.push(x));
    expect(got).toHaveLength(1);
  });
});

describe('words limits', () => {
  it.each([
    { text: 'ab cd ef', limit: 3, out: 'ab c' },
    { text: 'ab', limit: null, out: 'ab' },
    { text: '  a', limit: 0, out: '  ' },
  ])('limitLetters($text, $limit)', ({ text: t, limit, out }) => {
    expect(limitLetters(t, limit)).toBe(out);
  });

  it('fits the first size that fits, else counts the letters that would fit at the last size', () => {
    const stampAt = (_p: null, t: string, size: number) => ({ cols: [...t].filter((c) => c !== ' ').length * size, rows: size, cells: [] });
    expect(fitPlaceholder({ cols: 10, rows: 5 }, 'across', null, 'abc', [4, 3], stampAt)).toMatchObject({ ok: true, size: 3, shrunk: true });
    expect(fitPlaceholder({ cols: 10, rows: 5 }, 'across', null, 'ab cdef', [4, 3], stampAt)).toEqual({ ok: false, reason: 'tooBig', maxLetters: 3 });
    expect(() => fitPlaceholder({ cols: 1, rows: 1 }, 'across', null, 'a', [], stampAt)).toThrow('fitPlaceholder needs at least one size.');
  });
});
