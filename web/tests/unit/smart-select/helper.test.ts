import { describe, expect, it } from 'vitest';
import { chartHash, chartPicture, growSquares, maskSelection, readSourcePhoto, SmartSelectHelper, type SmartSelectChart } from '../../../src/smart-select';
import { fakeModel, settle } from './fake-model';

const red = { key: 1, rgb: { r: 200, g: 0, b: 0 } };
const blue = { key: 2, rgb: { r: 0, g: 0, b: 200 } };

/** A chart from text rows: digits are keys, "." is empty. */
function chartOf(rows: string[]): SmartSelectChart {
  const cols = rows[0]!.length;
  const cells = new Uint16Array(cols * rows.length);
  rows.forEach((line, r) => [...line].forEach((ch, c) => { cells[r * cols + c] = ch === '.' ? 0 : Number(ch); }));
  return { cols, rows: rows.length, cells, palette: [red, blue] };
}

const maskRows = (squares: Uint8Array, cols: number) =>
  Array.from({ length: squares.length / cols }, (_, r) => Array.from(squares.slice(r * cols, (r + 1) * cols)).join(''));

describe('the chart picture', () => {
  it.each([
    [10, 5, 1020, 510],
    [2000, 2000, 2000, 2000],
    [4000, 1000, 3000, 750],
  ])('a %i × %i chart is drawn %i × %i pixels', (cols, rows, width, height) => {
    const picture = chartPicture({ cols, rows, cells: new Uint16Array(cols * rows), palette: [] });
    expect([picture.width, picture.height]).toEqual([width, height]);
  });

  it('draws squares in their colours and empty squares white', () => {
    const p = chartPicture(chartOf(['1.', '.2']));
    const at = (x: number, y: number) => Array.from(p.data.slice((y * p.width + x) * 4, (y * p.width + x) * 4 + 4));
    expect(at(0, 0)).toEqual([200, 0, 0, 255]);
    expect(at(p.width - 1, 0)).toEqual([255, 255, 255, 255]);
    expect(at(p.width - 1, p.height - 1)).toEqual([0, 0, 200, 255]);
  });

  it('the key changes with a square, a palette colour or the size, and not otherwise', () => {
    const base = chartOf(['12', '..']);
    const hash = chartHash(base);
    expect(chartHash(chartOf(['12', '..']))).toBe(hash);
    expect(chartHash(chartOf(['12', '.1']))).not.toBe(hash);
    expect(chartHash({ ...base, palette: [red, { key: 2, rgb: { r: 0, g: 1, b: 200 } }] })).not.toBe(hash);
    expect(chartHash({ ...base, cols: 4, rows: 1 })).not.toBe(hash);
  });
});

describe('masks as squares', () => {
  it.each([
    ['one square grown by 2', ['.....', '.....', '..1..', '.....', '.....'], 2, ['11111', '11111', '11111', '11111', '11111']],
    ['grown by 1 stops at the edge', ['1....', '.....', '.....'], 1, ['11000', '11000', '00000']],
    ['a block shrunk by 1 keeps its middle', ['.....', '.111.', '.111.', '.111.', '.....'], -1, ['00000', '00000', '00100', '00000', '00000']],
    ['a block on the edge does not shrink from the edge', ['111..', '111..', '111..'], -1, ['110..', '110..', '110..'].map((r) => r.replace(/\./g, '0'))],
  ])('%s', (_name, rows, grow, expected) => {
    const cols = rows[0]!.length;
    const squares = new Uint8Array(cols * rows.length);
    rows.join('').split('').forEach((ch, i) => { squares[i] = ch === '1' ? 1 : 0; });
    expect(maskRows(growSquares(squares, cols, rows.length, grow), cols)).toEqual(expected);
  });

  it('a square counts when the mask covers its centre; an empty mask is no selection', () => {
    const data = new Uint8Array(40 * 20);
    for (let y = 0; y < 10; y++) for (let x = 20; x < 40; x++) data[y * 40 + x] = 255;
    const sel = maskSelection({ width: 40, height: 20, data }, 4, 2, 0);
    expect(sel).toMatchObject({ col: 2, row: 0, cols: 2, rows: 1 });
    expect(maskSelection({ width: 40, height: 20, data: new Uint8Array(800) }, 4, 2, 3)).toBeNull();
  });
});

describe('the helper', () => {
  it('prepares once per chart and look, reports every status, and prepares again after a change', async () => {
    const model = fakeModel();
    const seen: string[] = [];
    const helper = new SmartSelectHelper(model, (s) => seen.push(s));
    const chart = chartOf(['11.', '...']);
    expect(helper.point(0, 0, 3, 2, true)).toBeNull();
    await Promise.all([helper.ensure(chart, 'chart'), helper.ensure(chartOf(['11.', '...']), 'chart')]);
    expect(model.prepared).toHaveLength(1);
    expect(seen).toEqual(['preparing', 'ready']);
    expect(helper.point(1, 0, 3, 2, true)).toEqual({ x: 1.5 * 341, y: 0.5 * 341, keep: true });
    expect(await helper.ensure(chartOf(['11.', '..2']), 'chart')).toBe(true);
    expect(model.prepared).toHaveLength(2);
  });

  it('a new chart cancels a preparation still running and clears the kept points', async () => {
    const model = fakeModel();
    model.holdPrepares = true;
    const helper = new SmartSelectHelper(model);
    const first = helper.ensure(chartOf(['1.']), 'chart');
    helper.points = [{ x: 1, y: 1, keep: true }];
    const second = helper.ensure(chartOf(['2.']), 'chart');
    expect(model.cancelled).toEqual([1]);
    expect(helper.points).toEqual([]);
    model.finishPrepares();
    expect(await first).toBe(false);
    expect(await second).toBe(true);
    expect(helper.status).toBe('ready');
  });

  it('a missing model leaves the helper unavailable; release lets the model go only when something was prepared', async () => {
    const model = fakeModel();
    const idle = new SmartSelectHelper(model);
    idle.release();
    expect(model.released).toBe(0);
    model.prepareFailure = 'unavailable';
    const helper = new SmartSelectHelper(model);
    expect(await helper.ensure(chartOf(['1']), 'chart')).toBe(false);
    expect(helper.status).toBe('unavailable');
    helper.release();
    expect([helper.status, model.released]).toEqual(['off', 1]);
  });

  it('select answers the squares of the mask and throws the tool error as it is', async () => {
    const model = fakeModel();
    const helper = new SmartSelectHelper(model);
    const chart = chartOf(['11.', '1.2']);
    await helper.ensure(chart, 'chart');
    const sel = await helper.select([helper.point(0, 0, 3, 2, true)!], 3, 2, 0);
    expect(sel && { ...sel, mask: Array.from(sel.mask).join('') }).toEqual({ col: 0, row: 0, cols: 2, rows: 2, mask: '1110' });
    model.maskFailures.push('invalid');
    await expect(helper.select([helper.point(2, 1, 3, 2, true)!], 3, 2, 0)).rejects.toMatchObject({ kind: 'invalid' });
  });

  it('a newer hover replaces one still waiting; the replaced one is answered with nothing', async () => {
    const model = fakeModel();
    const helper = new SmartSelectHelper(model);
    await helper.ensure(chartOf(['1.2']), 'chart');
    const answers: string[] = [];
    const note = (name: string) => (sel: { col: number } | null) => answers.push(`${name}:${sel ? sel.col : 'none'}`);
    helper.hover(0, 0, 3, 1, 0, note('a'));
    helper.hover(1, 0, 3, 1, 0, note('b'));
    helper.hover(2, 0, 3, 1, 0, note('c'));
    await settle();
    expect(answers).toEqual(['b:none', 'a:0', 'c:2']);
    expect(model.masks).toHaveLength(2);
  });
});

describe('the source photo record', () => {
  const grid = { cols: 4, rows: 3 } as never;
  const good = { version: 1, image: { dataUrl: 'data:image/jpeg;base64,AAAA', width: 40, height: 30 }, cols: 4, rows: 3 };
  it.each([
    ['a whole record', good, true],
    ['another chart size', { ...good, cols: 5 }, false],
    ['a picture that is not one', { ...good, image: { ...good.image, dataUrl: 'data:text/html;base64,AAAA' } }, false],
    ['a side above 2048', { ...good, image: { ...good.image, width: 4096 } }, false],
    ['a data URL over the limit', { ...good, image: { ...good.image, dataUrl: `data:image/png;base64,${'A'.repeat(12_582_912)}` } }, false],
    ['no record', undefined, false],
  ])('%s', (_name, record, ok) => {
    const extensions = record === undefined ? {} : { 'quillora.sourcePhoto': record };
    expect(readSourcePhoto({ extensions, grid } as never) !== null).toBe(ok);
  });

  it('an inherited name is not a record', () => {
    expect(readSourcePhoto({ extensions: JSON.parse('{"__proto__": {"version": 1}}'), grid } as never)).toBeNull();
  });
});
