// Preparing print packages: the budget before any work, the checks before
// drafting, cancellation between sizes, the worker's messages, and documents
// that come back from the worker printing the same bytes as those made here.
import { describe, expect, it, vi } from 'vitest';
import { createPattern, liveView, NO_STITCH_KEY, NoStitchMask } from '../../../src/core';
import { exportPrintPdf } from '../../../src/print/export-print-pdf';
import { paintPrintPage } from '../../../src/print/paint-print-page';
import type { PrintDocument } from '../../../src/print/print-document';
import {
  CANCELLED_MESSAGE, PreparationCancelled, preparePrintDocuments, type PackageContext, type PreparationWorker, type PrintPackages,
} from '../../../src/print/prepare';
import type { PrepareRequest, PrepareResult, WorkerAnswer } from '../../../src/print/prepare/types';
import { answerRequest } from '../../../src/print/prepare/worker-protocol';
import { printFonts } from './print-fonts';
import { stripedChart } from './print-fixtures';
import { requestFor, standInWorker } from './prepare-fixtures';

const pdfOf = (documents: PrintDocument[]) => exportPrintPdf(
  documents.map((d) => ({ ...d, title: d.info.title, designer: d.info.designer, pageCount: d.pages.length })),
  { paint: (d, i, s) => paintPrintPage(d, i, s), info: { creationDate: new Date(Date.UTC(2026, 11, 17, 9, 30)) } },
);

/** A package builder that drafts each requested size through the preparation's step, and lays out the first piece. */
function draftingPackages(drafted: string[]): PrintPackages {
  return {
    async prepare(request: PrepareRequest, context: PackageContext): Promise<PrepareResult> {
      const total = request.requestedSizes.length;
      for (const [i, size] of request.requestedSizes.entries()) {
        await context.step({ phase: 'drafting', done: i, total, size });
        drafted.push(size);
      }
      return { documents: [], multisize: { sizes: drafted.slice(), excluded: [] }, writtenAvailable: true, capability: null, currentEssentialsAvailable: true, chartGrid: null };
    },
  };
}

const SIZES = ['XS', 'S', 'M', 'L', 'XL', '2XL', '3XL', '4XL'];

describe('the budget and the checks come first', () => {
  it('refuses a size request over a million cells before any worker or drafting', async () => {
    const big = createPattern({ craft: 'knitStranded', cols: 700, rows: 700, palette: [] });
    const createWorker = vi.fn(() => standInWorker());
    const drafted: string[] = [];
    await expect(preparePrintDocuments(requestFor([big, big, big]), { createWorker, packages: draftingPackages(drafted) })).resolves.toBeTruthy();
    await expect(preparePrintDocuments(requestFor([big, big, big], { requestedSizes: ['S', 'M'] }), { createWorker, packages: draftingPackages(drafted) }))
      .rejects.toThrow(/too much memory/);
    expect(createWorker).toHaveBeenCalledTimes(1);
    expect(drafted).toEqual([]);
  });

  it.each([
    ['an unreadable piece, by its name', (p: ReturnType<typeof stripedChart>) => requestFor([p, null], { requestedSizes: SIZES }), 'The garment piece “Back” could not be read.'],
    ['an unnamed unreadable piece, by its number', (p: ReturnType<typeof stripedChart>) => requestFor([p, null], { pieceNames: ['Front', ''], requestedSizes: SIZES }), 'The garment piece “Piece 2” could not be read.'],
    ['no pieces at all', () => requestFor([], { requestedSizes: SIZES }), 'This garment has no readable pieces.'],
    ['a quantity of zero', (p: ReturnType<typeof stripedChart>) => requestFor([p, p], { pieceQuantities: [1, 0], requestedSizes: SIZES }), 'The garment piece “Back” has an invalid quantity (0).'],
  ])('names %s before drafting, in the worker and here', async (_, make, message) => {
    const pattern = stripedChart('knitStranded', 20, 20);
    for (const createWorker of [null, () => standInWorker(draftingPackages([]))]) {
      const drafted: string[] = [];
      await expect(preparePrintDocuments(make(pattern), { createWorker, packages: draftingPackages(drafted) })).rejects.toThrow(message);
      expect(drafted).toEqual([]);
    }
  });
});

describe('cancelling', () => {
  it('stops between sizes when cancelled while size 3 of 8 is drafted', async () => {
    const pattern = stripedChart('knitStranded', 20, 20);
    const drafted: string[] = [];
    const controller = new AbortController();
    const running = preparePrintDocuments(requestFor([pattern], { requestedSizes: SIZES }), {
      createWorker: null, packages: draftingPackages(drafted), signal: controller.signal,
      onProgress: (p) => { if (p.phase === 'drafting' && p.done === 2) controller.abort(); },
    });
    await expect(running).rejects.toBeInstanceOf(PreparationCancelled);
    expect(drafted).toEqual(['XS', 'S']);
  });

  it('terminates the worker at once and fails with the cancellation', async () => {
    const pattern = stripedChart('knitStranded', 20, 20);
    const worker = standInWorker(draftingPackages([]));
    const controller = new AbortController();
    const progress: number[] = [];
    const running = preparePrintDocuments(requestFor([pattern], { requestedSizes: SIZES }), {
      createWorker: () => worker, signal: controller.signal,
      onProgress: (p) => { if (p.phase === 'drafting') { progress.push(p.done); if (p.done === 2) controller.abort(); } },
    });
    await expect(running).rejects.toThrow(CANCELLED_MESSAGE);
    expect(worker.terminated).toBe(true);
    expect(progress).toEqual([0, 1, 2]);
  });

  it('fails at once, making no worker, when aborted before it starts', async () => {
    const controller = new AbortController();
    controller.abort();
    const createWorker = vi.fn(() => standInWorker());
    await expect(preparePrintDocuments(requestFor([stripedChart('graphghan', 10, 10)]), { createWorker, signal: controller.signal }))
      .rejects.toMatchObject({ name: 'AbortError', message: CANCELLED_MESSAGE });
    expect(createWorker).not.toHaveBeenCalled();
  });
});

describe('the worker', () => {
  it('gives the same PDF bytes as the steps run here, at a pinned clock', async () => {
    const front = stripedChart('knitStranded', 60, 70, 4, { notes: 'Block the pieces before joining.' });
    // A no-stitch mark makes the chart carry a live record, which cannot cross to a worker as it is.
    const mask = NoStitchMask.empty(60, 70);
    mask.mask[0] = 1;
    front.extensions[NO_STITCH_KEY] = liveView(mask);
    const back = stripedChart('knitStranded', 40, 30, 3);
    const request = requestFor([front, back], { renderGarmentCover: true, inputOptions: { terms: 'For your own use.', patternNumber: 'HL-7' } });
    const phases: string[] = [];
    const viaWorker = await preparePrintDocuments(request, { createWorker: () => standInWorker(), packages: null, fonts: printFonts(), onProgress: (p) => phases.push(p.phase) });
    const here = await preparePrintDocuments(request, { createWorker: null, packages: null, fonts: printFonts() });
    expect(viaWorker.documents).toHaveLength(2);
    expect(viaWorker.documents[0]!.coverPicture?.width).toBe(1400);
    expect(phases[0]).toBe('checking');
    expect(phases).toContain('layout');
    const [a, b] = await Promise.all([pdfOf(viaWorker.documents), pdfOf(here.documents)]);
    expect(Buffer.from(a).equals(Buffer.from(b))).toBe(true);
  });

  it.each([
    ['an error event with its message', (w: PreparationWorker) => w.onerror?.({ message: 'Script failed to load' }), 'Script failed to load'],
    ['an error event without one', (w: PreparationWorker) => w.onerror?.({}), 'The print preparation worker stopped unexpectedly.'],
    ['an answer that is not a message', (w: PreparationWorker) => w.onmessage?.({ data: 42 } as unknown as MessageEvent), 'The print preparation worker returned unreadable page data.'],
    ['documents that are not documents', (w: PreparationWorker) => w.onmessage?.({ data: { type: 'complete', result: { documents: [{ pages: 'x' }] } } } as MessageEvent), 'The print preparation worker returned unreadable page data.'],
    ['a public refusal', (w: PreparationWorker) => w.onmessage?.({ data: { type: 'error', public: true, message: 'Front: too short' } } as MessageEvent), 'Front: too short'],
  ])('reports %s and ends the worker', async (_, answer, message) => {
    let terminated = false;
    const worker: PreparationWorker = { onmessage: null, onerror: null, terminate: () => { terminated = true; }, postMessage: () => setTimeout(() => answer(worker), 0) };
    await expect(preparePrintDocuments(requestFor([stripedChart('graphghan', 10, 10)]), { createWorker: () => worker })).rejects.toThrow(message);
    expect(terminated).toBe(true);
  });

  it('prints the chosen pieces by key, and names a key it does not have', async () => {
    const [a, b] = [stripedChart('knitStranded', 20, 20), stripedChart('knitStranded', 30, 20)];
    const keys = { pieceKeys: ['back', 'front'] };
    const chosen = await preparePrintDocuments(requestFor([a, b], { ...keys, pieceIds: ['front'] }), { createWorker: null, packages: null });
    expect(chosen.documents.map((d) => d.pattern.grid.cols)).toEqual([30]);
    await expect(preparePrintDocuments(requestFor([a, b], { ...keys, pieceIds: ['Front'] }), { createWorker: null, packages: null }))
      .rejects.toThrow('The selected garment piece “Front” is unavailable.');
  });

  it('answers a damaged request with an error instead of falling silent', async () => {
    for (const request of [null, {}, { pieces: 'x', strings: null }]) {
      const answers: WorkerAnswer[] = [];
      await answerRequest(request as unknown as PrepareRequest, null, (answer) => answers.push(answer));
      expect(answers.at(-1)).toMatchObject({ type: 'error', public: true });
    }
  });

  it('turns an unexpected failure into the general message, never the raw error', async () => {
    const failing: PrintPackages = { prepare: async () => { throw new TypeError('cells is undefined'); } };
    const request = requestFor([stripedChart('graphghan', 10, 10)], { requestedSizes: ['S'] });
    for (const createWorker of [null, () => standInWorker(failing)]) {
      await expect(preparePrintDocuments(request, { createWorker, packages: failing })).rejects.toThrow(/^Pages could not be prepared/);
    }
  });
});
