import { describe, expect, it } from 'vitest';
import { generateChartPicture } from '../../chart-pictures/generate';
import {
  type ChartReadAnswer, type ChartReadOptions, ChartImportError, READ_STAGES, chartReadHandler, readChartPicture,
} from '../../../src/chart-reader';

const small = generateChartPicture({ seed: 7, cols: 12, rows: 10, cellPx: 18, key: 'colour-right' });
const { picture } = small;

function failure(run: () => unknown): { kind: string; message: string } {
  try {
    run();
  } catch (e) {
    expect(e).toBeInstanceOf(ChartImportError);
    const err = e as ChartImportError;
    expect(err.name).toBe('ChartImportError');
    return { kind: err.kind, message: err.message };
  }
  throw new Error('the read did not fail');
}

function blankPage(width: number, height: number): Uint8Array {
  return new Uint8Array(width * height * 4).fill(245);
}

describe('reading a chart picture: refusals', { timeout: 60_000 }, () => {
  it('takes 12000 pixels a side and refuses 12001', () => {
    expect(failure(() => readChartPicture(blankPage(12000, 40), 12000, 40, { source: 'flat' }))).toEqual({ kind: 'noGrid', message: 'no grid found' });
    expect(failure(() => readChartPicture(blankPage(12001, 8), 12001, 8))).toEqual({ kind: 'invalid', message: 'picture too large' });
    expect(failure(() => readChartPicture(blankPage(8, 12001), 8, 12001))).toEqual({ kind: 'invalid', message: 'picture too large' });
  });

  it("gives a wrong byte count or size the picture check's own message", () => {
    const short = failure(() => readChartPicture(new Uint8Array(10), 2, 2));
    expect(short.kind).toBe('invalid');
    expect(short.message).toMatch(/^Image data length 10 does not equal width\*height\*4 \(16\)/);
    const odd = failure(() => readChartPicture(new Uint8Array(16), 2.5, 2));
    expect(odd.message).toMatch(/^Image must be at least 1x1 with integer size \(got /);
  });

  it.each([
    ['0 columns', { cols: 0, rows: 5 }], ['1001 rows', { cols: 5, rows: 1001 }], ['2.5 columns', { cols: 2.5, rows: 5 }],
    ['a text count', { cols: '5', rows: 5 }], ['no rows', { cols: 5 }],
  ])('refuses a grid of %s before any progress', (_, grid) => {
    const seen: string[] = [];
    const f = failure(() => readChartPicture(picture.data, picture.width, picture.height, { grid: grid as never, onProgress: (s) => seen.push(s) }));
    expect(f).toEqual({ kind: 'invalid', message: 'grid size out of range' });
    expect(seen).toEqual([]);
  });

  it('finds no grid on a blank page', () => {
    expect(failure(() => readChartPicture(blankPage(300, 200), 300, 200, { source: 'flat' }))).toEqual({ kind: 'noGrid', message: 'no grid found' });
  });

  it('refuses page corners that make no map', () => {
    const f = failure(() => readChartPicture(picture.data, picture.width, picture.height, { pageQuad: [[0, 0], [10, 10], [20, 20], [30, 30]] }));
    expect(f).toEqual({ kind: 'noGrid', message: 'page corners are degenerate' });
  });

  it('stops with "cancelled" at the first checkpoint, after reporting the page stage', () => {
    const seen: [string, number][] = [];
    const f = failure(() => readChartPicture(picture.data, picture.width, picture.height, { shouldCancel: () => true, onProgress: (s, x) => seen.push([s, x]) }));
    expect(f).toEqual({ kind: 'cancelled', message: 'cancelled' });
    expect(seen).toEqual([['page', 0]]);
  });
});

describe('reading a chart picture: the answer', { timeout: 120_000 }, () => {
  it('reports every progress point in order, times every stage and counts exactly the fixed grid', () => {
    const seen: string[] = [];
    const r = readChartPicture(picture.data, picture.width, picture.height, { source: 'flat', grid: { cols: 12, rows: 10 }, onProgress: (s, f) => seen.push(`${s} ${f}`) });
    expect(seen).toEqual(['page 0', 'grid 0', 'grid 0.5', 'cells 0', 'cells 0.5', 'key 0', 'match 0', 'match 1']);
    expect(Object.keys(r.timings).sort()).toEqual([...READ_STAGES].sort());
    for (const s of READ_STAGES) expect(r.timings[s]).toBeGreaterThanOrEqual(0);
    expect([r.grid.cols, r.grid.rows, r.grid.sizeConfidence]).toEqual([12, 10, 1]);
    expect(r.cells).toBeInstanceOf(Int16Array);
    expect(r.confidence).toBeInstanceOf(Float32Array);
    expect(r.grid.mesh).toBeInstanceOf(Float32Array);
    expect(r.grid.mesh.length).toBe(11 * 13 * 2);
    expect(r.grid.corners[2]).toEqual([r.grid.mesh[r.grid.mesh.length - 2], r.grid.mesh[r.grid.mesh.length - 1]]);
    expect(r.pageFound).toBe(false);
    expect(r.pageQuad).toEqual([[0, 0], [picture.width, 0], [picture.width, picture.height], [0, picture.height]]);
    for (const c of r.cells) expect(c).toBeLessThan(r.key.length);
  });

  it('takes the page corners it is given as found, and accepts 1000 × 1 as a grid', () => {
    const quad: ChartReadOptions['pageQuad'] = [[1, 1], [picture.width - 1, 0], [picture.width, picture.height], [0, picture.height - 2]];
    const r = readChartPicture(picture.data, picture.width, picture.height, { pageQuad: quad, grid: { cols: 12, rows: 10 } });
    expect(r.pageFound).toBe(true);
    expect(r.pageQuad).toEqual(quad);
    const wide = readChartPicture(picture.data, picture.width, picture.height, { source: 'flat', grid: { cols: 1000, rows: 1 }, gridQuad: small.truth.gridQuad });
    expect([wide.grid.cols, wide.grid.rows, wide.cells.length]).toEqual([1000, 1, 1000]);
  });

  it('reads symbols when told to, even on a colour chart', () => {
    const r = readChartPicture(picture.data, picture.width, picture.height, { source: 'flat', mode: 'symbol' });
    expect(r.mode).toBe('symbol');
    for (const e of r.key) expect(e.color).toBeNull();
  });

  it('leaves a picture alone without brightness or contrast, and reads through them otherwise', () => {
    const before = picture.data.slice();
    const r = readChartPicture(picture.data, picture.width, picture.height, { source: 'flat', brightness: 10, contrast: Number.NaN });
    expect(picture.data).toEqual(before);
    expect([r.grid.cols, r.grid.rows]).toEqual([12, 10]);
  });
});

describe('the chart-read worker', { timeout: 120_000 }, () => {
  function worker() {
    const answers: { answer: ChartReadAnswer; transfer?: ArrayBuffer[] }[] = [];
    const handle = chartReadHandler((answer, transfer) => answers.push({ answer, transfer }));
    return { answers, handle };
  }
  const request = (id: number, options: object = { source: 'flat' }) =>
    ({ id, kind: 'read', width: picture.width, height: picture.height, rgba: picture.data.slice().buffer, options });

  it('answers a read with progress and a result whose large buffers are handed over', () => {
    const { answers, handle } = worker();
    handle(request(3));
    const kinds = answers.map((a) => a.answer.kind);
    expect(kinds.slice(0, 8)).toEqual(Array(8).fill('progress'));
    const last = answers[answers.length - 1];
    expect(last.answer.kind).toBe('result');
    const result = (last.answer as Extract<ChartReadAnswer, { kind: 'result' }>).result;
    expect(last.transfer).toEqual([result.cells.buffer, result.confidence.buffer, result.grid.mesh.buffer]);
    expect(answers.every((a) => a.answer.id === 3)).toBe(true);
  });

  it('cancels by id, forgets the id when its read ends, and serves the next message after a failure', () => {
    const { answers, handle } = worker();
    handle({ kind: 'cancel', id: 5 });
    expect(answers).toEqual([]);
    handle(request(5));
    expect(answers.map((a) => a.answer)).toEqual([
      { id: 5, kind: 'progress', stage: 'page', fraction: 0 },
      { id: 5, kind: 'error', errorKind: 'cancelled', message: 'cancelled' },
    ]);
    answers.length = 0;
    handle({ id: 6, kind: 'read', width: 3, height: 3, rgba: new ArrayBuffer(5) });
    expect(answers.map((a) => a.answer.kind)).toEqual(['error']);
    expect((answers[0].answer as { errorKind: string }).errorKind).toBe('invalid');
    answers.length = 0;
    handle(request(5));
    expect(answers[answers.length - 1].answer.kind).toBe('result');
  });

  it('calls any other failure "unexpected" and never calls functions smuggled into the options', () => {
    const { answers, handle } = worker();
    const hostile = JSON.parse('{"__proto__": {"polluted": true}, "source": "flat"}');
    handle({ ...request(8, hostile), options: { ...hostile, diagnostics: 7, shouldCancel: () => true, get mode() { throw new Error('boom'); } } });
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    const last = answers[answers.length - 1].answer;
    expect(last).toEqual({ id: 8, kind: 'error', errorKind: 'unexpected', message: 'boom' });
    answers.length = 0;
    handle(null);
    expect(answers.map((a) => a.answer.kind)).toEqual(['error']);
  });
});
