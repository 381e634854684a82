// @vitest-environment jsdom
// Printing: which pages a print sends and at what resolution, and what the
// print leaves in the page (nothing, once it ends or stops).
import { createCanvas } from '@napi-rs/canvas';
import { describe, expect, it, vi } from 'vitest';
import type { CanvasLike } from '../../../src/render/types';
import type { PrintDocument, PrintPageSpec } from '../../../src/print/print-document';
import {
  PRINT_ROOT_ID, PRINTING_CLASS, pagesToPrint, printDpi, printPages, steersToPdf,
} from '../../../src/print/output';
import { documentFor, stripedChart } from './print-fixtures';

const cover = { kind: 'cover' } as PrintPageSpec;
const chart = (mandatory: boolean) => ({ kind: 'chart', mandatory }) as PrintPageSpec;
const notes = (mandatory: boolean) => ({ kind: 'notes', mandatory }) as PrintPageSpec;
const numbers = (docs: Pick<PrintDocument, 'pages'>[], range: Parameters<typeof pagesToPrint>[1]) => {
  const offsets = docs.map((_, i) => docs.slice(0, i).reduce((n, d) => n + d.pages.length, 0));
  return pagesToPrint(docs, range).map((r) => offsets[r.document]! + r.page + 1);
};

describe('the pages a print sends', () => {
  // Pages 1–10: cover, mandatory notes (2), plain chart pages, a mandatory chart page (9).
  const ten = { pages: [cover, notes(true), notes(false), chart(false), chart(false), chart(false), chart(false), chart(false), chart(true), notes(false)] };
  it.each([
    ['all pages', { mode: 'all', from: 5, to: 3 }, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]],
    ['5 to 3, turned round, with the mandatory pages outside', { mode: 'range', from: 5, to: 3 }, [2, 3, 4, 5, 9]],
    ['a range past the end, clamped', { mode: 'range', from: 8, to: 400 }, [2, 8, 9, 10]],
    ['a range that is not a number', { mode: 'range', from: Number.NaN, to: 1 }, [1, 2, 9]],
  ] as const)('%s', (_, range, expected) => {
    expect(numbers([ten], range)).toEqual(expected);
  });

  it('counts the pages of several documents as one run', () => {
    expect(numbers([{ pages: [cover, chart(false)] }, { pages: [chart(false), chart(true)] }], { mode: 'range', from: 2, to: 3 })).toEqual([2, 3, 4]);
  });

  it.each([[1, 300], [24, 300], [25, 200], [100, 200], [101, 150]])('%i pages print at %i dpi', (pages, dpi) => {
    expect(printDpi(pages)).toBe(dpi);
  });

  it('steers to a PDF above 60 pages', () => {
    expect([60, 61].map(steersToPdf)).toEqual([false, true]);
  });
});

describe('printing through the system dialog', () => {
  const document = documentFor(stripedChart('graphghan', 30, 30), { sections: { cover: true, notes: false, materials: true, chart: true, instructions: false, terms: false } });
  const canvas = createCanvas(10, 10) as unknown as CanvasLike;
  const deps = (print: () => void, extra: Partial<Parameters<typeof printPages>[3]> = {}) => ({
    doc: window.document, print, canvas, canvasFactory: (w: number, h: number) => createCanvas(w, h) as unknown as CanvasLike,
    encode: async (c: CanvasLike) => new Blob([new Uint8Array((c as unknown as { toBuffer(m: string): Buffer }).toBuffer('image/png'))]),
    createUrl: (() => { let n = 0; return () => `blob:page-${++n}`; })(),
    revokeUrl: vi.fn(),
    ...extra,
  });

  it('puts one picture per page in the print root, sized in inches, and removes everything after', async () => {
    const seen: { pictures: string[]; rule: string; printing: boolean }[] = [];
    const d = deps(() => {
      const root = window.document.getElementById(PRINT_ROOT_ID)!;
      seen.push({
        pictures: Array.from(root.querySelectorAll('img')).map((img) => `${img.style.width} ${img.style.height}`),
        rule: window.document.head.querySelector('style')?.textContent ?? '',
        printing: window.document.documentElement.classList.contains(PRINTING_CLASS),
      });
    });
    const pages = pagesToPrint([document], { mode: 'all', from: 1, to: 1 });
    expect(await printPages([document], pages, 72, d)).toBe(pages.length);
    expect(seen).toHaveLength(1);
    expect(seen[0]!.pictures).toEqual(pages.map(() => '8.5in 11in'));
    expect(seen[0]!.rule).toContain('size: 8.500in 11.000in; margin: 0');
    expect(seen[0]!.printing).toBe(true);
    expect(window.document.getElementById(PRINT_ROOT_ID)).toBeNull();
    expect(window.document.head.querySelector('style')).toBeNull();
    expect(window.document.documentElement.classList.contains(PRINTING_CLASS)).toBe(false);
    expect(d.revokeUrl).toHaveBeenCalledTimes(pages.length);
  });

  it('stops between pages, releasing the pictures made, and never opens the dialog', async () => {
    const print = vi.fn();
    let done = 0;
    const d = deps(print, { onProgress: (n) => { done = n; }, cancelled: () => done >= 2 });
    await expect(printPages([document], pagesToPrint([document], { mode: 'all', from: 1, to: 1 }), 72, d)).rejects.toMatchObject({ name: 'JobCancelled' });
    expect(print).not.toHaveBeenCalled();
    expect(d.revokeUrl).toHaveBeenCalledTimes(2);
    expect(window.document.getElementById(PRINT_ROOT_ID)).toBeNull();
  });
});

