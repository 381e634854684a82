import { describe, expect, it, vi } from 'vitest';
import { chartOrPicture, FILE_LIMIT, PendingChartSource, pickChartSource, readWithinLimit } from '../../../src/chart-photo/sources';
import { pageRead } from './reads';

function deps(size: number | null, bytes: number) {
  const toasts: string[] = [];
  const read = vi.fn(async () => new Uint8Array(bytes));
  return {
    toasts, read,
    deps: {
      t: (key: string) => key,
      toast: (m: string) => { toasts.push(m); },
      files: { pickImage: vi.fn(async () => ({ path: '/p/Roses.PDF', name: 'Roses.PDF' })), stat: async () => (size === null ? null : { size }), read },
    },
  };
}

describe('taking a file in', () => {
  it.each([
    ['exactly 100 MiB', FILE_LIMIT, FILE_LIMIT, 'pdf', true],
    ['a byte more, by its size', FILE_LIMIT + 1, 0, null, false],
    ['a byte more once read', null, FILE_LIMIT + 1, null, true],
  ])('%s', async (_name, size, bytes, kind, reads) => {
    const d = deps(size, bytes);
    const source = await readWithinLimit(d.deps, { path: '/p/Roses.PDF', name: 'Roses.PDF' });
    expect(source?.kind ?? null).toBe(kind);
    expect(d.toasts).toEqual(kind ? [] : ['chartPhoto.error.tooBigFile']);
    expect(d.read).toHaveBeenCalledTimes(reads ? 1 : 0);
  });

  it('asks with the picture and PDF extensions, and does nothing when nothing is picked', async () => {
    const d = deps(10, 10);
    expect((await pickChartSource(d.deps))?.kind).toBe('pdf');
    expect(d.deps.files.pickImage.mock.calls[0]).toEqual([expect.objectContaining({ extensions: ['jpg', 'jpeg', 'png', 'heic', 'heif', 'pdf'] })]);
    d.deps.files.pickImage.mockResolvedValueOnce(null as never);
    expect(await pickChartSource(d.deps)).toBeNull();
  });

  it('hands a source over once', () => {
    const slot = new PendingChartSource();
    slot.put({ kind: 'photo', name: 'a.png', bytes: new Uint8Array(1) });
    expect(slot.take()?.name).toBe('a.png');
    expect(slot.take()).toBeNull();
  });
});

describe('chart or picture', () => {
  const picture = { type: 'image/png', name: 'x.png', bytes: new Uint8Array(4) };
  const quick = (cols: number, rows: number, fails = false) => ({
    decode: vi.fn(async () => ({ width: 9, height: 9, data: new Uint8ClampedArray(324) })),
    read: vi.fn(() => { if (fails) throw new Error('no grid'); return pageRead(cols, rows, new Int16Array(cols * rows)); }),
    ask: vi.fn(async () => 'chart' as const),
  });
  it.each([
    ['a 3 × 20 grid is a picture without asking', picture, quick(3, 20), 'picture', false],
    ['a 4 × 4 grid asks', picture, quick(4, 4), 'chart', true],
    ['a failed read is a picture', picture, quick(4, 4, true), 'picture', false],
    ['a file that is no picture', { type: 'text/plain', name: 'notes.txt', bytes: new Uint8Array(1) }, quick(9, 9), 'picture', false],
    ['a picture known by its name only', { type: '', name: 'scan.TIFF', bytes: new Uint8Array(1) }, quick(9, 9), 'chart', true],
  ])('%s', async (_name, file, d, answer, asked) => {
    expect(await chartOrPicture(file, d)).toBe(answer);
    expect(d.ask).toHaveBeenCalledTimes(asked ? 1 : 0);
  });
});
