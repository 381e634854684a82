import { describe, expect, it } from 'vitest';
import { createPattern } from '../../../src/core';
import { safeNamePart, cutToBytes } from '../../../src/documents';
import { saveSizes, sizeChoices, sizedCharts, sizeFileName, sizeLabel, type SizesFiles } from '../../../src/documents/other-sizes';
import { readChartArchive } from '../../../src/format';
import { createLookup, shellStrings } from '../../../src/strings';

const t = createLookup(shellStrings);
const bytes = (s: string) => new TextEncoder().encode(s).length;

describe('names of other sizes', () => {
  it.each([
    [{ cols: 80, rows: 100, presetId: 'queen' }, 'Queen'],
    [{ cols: 80, rows: 100, label: 'Big one' }, 'Big one'],
    [{ cols: 80, rows: 100, label: 'Big one', inCells: true }, '80x100'],
    [{ cols: 80, rows: 100 }, '80x100'],
  ])('labels %j as %s', (size, label) => {
    expect(sizeLabel(size, t)).toBe(label);
  });

  it.each([
    ['Noël: "Star"/2?', 'Noël Star 2'],
    ['  ..a\u0001b\tc..  ', 'a b c'],
    ['CON', 'CON_'],
    ['lpt9', 'lpt9_'],
    ['com10', 'com10'],
  ])('cleans %j to %j', (text, clean) => {
    expect(safeNamePart(text)).toBe(clean);
  });

  it('cuts whole letters and leaves room for " (k)" and the extension', () => {
    expect(cutToBytes('aé', 2)).toBe('a');
    const name = sizeFileName('é'.repeat(150), 'Queen', t);
    expect(name.endsWith('.quillora')).toBe(true);
    expect(bytes(name.slice(0, -'.quillora'.length))).toBeLessThanOrEqual(220 - 8 - 8);
    expect(name).not.toContain('\uFFFD');
    expect(sizeFileName('Rose', 'Baby', t)).toBe('Rose – Baby.quillora');
  });
});

function folderFiles(existing: string[], failAt = -1) {
  const written: string[] = [];
  const asked: string[][] = [];
  let released = 0, picks = 0;
  const files: SizesFiles = {
    pickExportFolder: async (o) => (picks++, expect(o).toMatchObject({ kind: 'sizes', maxWrites: 3, title: 'Choose where to save the new sizes' }), '/out'),
    existingInExportFolder: async (_f, names) => (asked.push(names), existing),
    writeExportInFolder: async (_f, name, data) => {
      if (written.length === failAt) throw new Error('disk full');
      expect(readChartArchive(data).pattern.meta.title).toBe(name.replace(/\.quillora$/, ''));
      written.push(name);
    },
    releaseExportFolder: async () => void released++,
  };
  return { files, written, asked, released: () => released, picks: () => picks };
}

describe('saving other sizes', () => {
  const chart = () => createPattern({ craft: 'graphghan', cols: 4, rows: 4, palette: [] });
  const charts = () => [
    { pattern: chart(), fileName: 'Rose – Baby.quillora' },
    { pattern: chart(), fileName: 'Rose – Baby.quillora' },
    { pattern: chart(), fileName: 'Rose – Queen.quillora' },
  ];

  it('numbers names taken in any letter case, asks once, and releases the folder', async () => {
    const f = folderFiles(['rose – baby.QUILLORA', 'ROSE – BABY (2).quillora']);
    const paths = await saveSizes(charts(), { files: f.files, t });
    expect(f.written).toEqual(['Rose – Baby (3).quillora', 'Rose – Baby (4).quillora', 'Rose – Queen.quillora']);
    expect(paths).toEqual(f.written.map((n) => `/out/${n}`));
    expect(f.asked).toHaveLength(1);
    expect(f.released()).toBe(1);
  });

  it('keeps the files written before a failed write and still releases the folder', async () => {
    const f = folderFiles([], 1);
    await expect(saveSizes(charts(), { files: f.files, t })).rejects.toThrow('disk full');
    expect(f.written).toEqual(['Rose – Baby.quillora']);
    expect(f.released()).toBe(1);
  });

  it('fails at once without the folder door', async () => {
    await expect(saveSizes(charts(), { files: {}, t })).rejects.toThrow('This build cannot save into a folder.');
  });
});

describe('the sizes offered and made', () => {
  const presets = [{ id: 'baby', width: 40, length: 40 }, { id: 'king', width: 108, length: 100 }];
  const chart = createPattern({ craft: 'crossStitch', cols: 10, rows: 10, palette: [] });

  it('works out the presets the settings name for the fabric, within the largest size', () => {
    const choices = sizeChoices(chart, presets, ['king', 'baby', 'king', 'nope'], { maxCols: 1000, maxRows: 1000 });
    expect(choices.map((c) => [c.presetId, c.cols, c.rows])).toEqual([['king', 1000, 1000], ['baby', 560, 560]]);
  });

  it('makes each chart at its size, named for the pattern and the size', () => {
    const made = sizedCharts(chart, 'Rose', [{ presetId: 'baby', cols: 20, rows: 30 }], t);
    expect(made[0].fileName).toBe('Rose – Baby.quillora');
    expect([made[0].pattern.grid.cols, made[0].pattern.grid.rows]).toEqual([20, 30]);
    expect(made[0].pattern.id).not.toBe(chart.id);
  });
});
