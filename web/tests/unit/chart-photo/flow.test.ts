import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ChartImportError, type ChartReadResult } from '../../../src/chart-reader';
import { renameRow } from '../../../src/chart-photo/draft';
import { ChartPhotoFlow, type FlowDeps } from '../../../src/chart-photo/flow';
import { ChartPdfError, type OpenedPdf, type PageListEntry } from '../../../src/pdf';
import { chartCells, pageRead, PALETTE, rowsOf } from './reads';

function fakeReader() {
  const reads: { job: number; options: unknown; resolve: (r: ChartReadResult) => void; reject: (e: unknown) => void }[] = [];
  const cancelled: number[] = [];
  let next = 0;
  return {
    reads, cancelled,
    reader: {
      read: vi.fn((_rgba: unknown, _w: number, _h: number, options: unknown = {}) => {
        const job = ++next;
        const done = new Promise<ChartReadResult>((resolve, reject) => reads.push({ job, options, resolve, reject }));
        return { job, done };
      }),
      cancel: (job: number) => { cancelled.push(job); },
      terminate: vi.fn(),
    },
  };
}

const page = (index: number): PageListEntry => ({ index, kind: 'drawn', thumb: { width: 1, height: 1, data: new Uint8ClampedArray(4) } });

function makeFlow(overrides: Partial<FlowDeps> = {}) {
  const fake = fakeReader();
  const toasts: string[] = [];
  const crops: ((a: { text: string; confidence: number } | null) => void)[] = [];
  const closed: unknown[] = [];
  const deps: FlowDeps = {
    t: (key, vars) => (vars ? `${key} ${JSON.stringify(vars)}` : key),
    toast: (m) => { toasts.push(m); },
    reader: fake.reader,
    config: () => ({ gridConfirmBelow: 0.67, symbolPhoto: true, hardToReadShare: 0.12, ocr: true }),
    decodePhoto: async () => ({ width: 100, height: 50, data: new Uint8ClampedArray(100 * 50 * 4), display: null }),
    photoMessage: () => 'photo message',
    openPdf: async () => ({ pages: 2 } as OpenedPdf),
    listPages: async (d) => Array.from({ length: d.pages }, (_, i) => page(i)),
    renderPage: async () => ({ width: 10, height: 10, data: new Uint8ClampedArray(400) }),
    displayCopy: () => null,
    closePdf: (d) => { closed.push(d); },
    readTextCrop: () => new Promise((resolve) => crops.push(resolve)),
    lastCraft: () => 'graphghan',
    ...overrides,
  };
  return { flow: new ChartPhotoFlow(deps), ...fake, toasts, crops, closed };
}

const photo = { kind: 'photo' as const, name: 'chart.jpg', bytes: new Uint8Array(4) };
const pdf = { kind: 'pdf' as const, name: 'chart.pdf', bytes: new Uint8Array(4) };
const settle = () => vi.advanceTimersByTimeAsync(0);

function withSize(read: ChartReadResult, sizeConfidence: number): ChartReadResult {
  return { ...read, grid: { ...read.grid, sizeConfidence } };
}

describe('the grid step', () => {
  beforeEach(() => { vi.useFakeTimers(); });
  afterEach(() => { vi.useRealTimers(); });

  it('reads 150 ms after the last change; three quick corner moves give one read with the last corners', async () => {
    const { flow, reads, cancelled } = makeFlow();
    await flow.open(photo);
    await vi.advanceTimersByTimeAsync(150);
    expect(reads).toHaveLength(1);
    const corners = flow.getSnapshot().corners;
    for (let i = 1; i <= 3; i++) {
      flow.placeCorners([[0.06 + 0.005 * i, 0.06], corners[1], corners[2], corners[3]]);
      await vi.advanceTimersByTimeAsync(40);
    }
    expect(reads).toHaveLength(1);
    expect(cancelled).toEqual([1]);
    await vi.advanceTimersByTimeAsync(110);
    expect(reads).toHaveLength(2);
    expect((reads[1]!.options as { gridQuad: number[][] }).gridQuad[0]![0]).toBeCloseTo(0.075 * 100, 6);
  });

  it.each([
    [1, false],
    [2 / 3, true],
    [0.5, true],
  ])('a count read with size confidence %f asks to be confirmed: %s', async (confidence, asks) => {
    const { flow, reads } = makeFlow();
    await flow.open(photo);
    await vi.advanceTimersByTimeAsync(150);
    reads[0]!.resolve(withSize(pageRead(4, 4, new Int16Array(16)), confidence));
    await settle();
    expect(flow.getSnapshot()).toMatchObject({ updating: false, confirmCount: asks });
    expect(flow.canLeaveGrid()).toBe(true);
  });

  it('shows only the answer to the current options, and names failures noGrid or invalid', async () => {
    const { flow, reads } = makeFlow();
    await flow.open(photo);
    await vi.advanceTimersByTimeAsync(150);
    flow.setOptions({ mode: 'symbol' });
    reads[0]!.resolve(pageRead(4, 4, new Int16Array(16)));
    await settle();
    expect(flow.getSnapshot()).toMatchObject({ result: null, updating: true });
    await vi.advanceTimersByTimeAsync(150);
    reads[1]!.reject(new ChartImportError('noGrid', 'no grid found'));
    await settle();
    expect(flow.getSnapshot()).toMatchObject({ result: null, updating: false, readError: 'noGrid' });
    flow.setOptions({ mode: 'color' });
    await vi.advanceTimersByTimeAsync(150);
    reads[2]!.reject(new Error('The chart-read worker stopped.'));
    await settle();
    expect(flow.getSnapshot().readError).toBe('invalid');
    expect(flow.canLeaveGrid()).toBe(false);
  });

  it('keeps counts at 1 or more and keeps the other count of the result', async () => {
    const { flow, reads } = makeFlow();
    await flow.open(photo);
    await vi.advanceTimersByTimeAsync(150);
    reads[0]!.resolve(pageRead(1, 7, new Int16Array(7)));
    await settle();
    flow.changeCount('cols', -1);
    expect(flow.getSnapshot().options.grid).toEqual({ cols: 1, rows: 7 });
    flow.changeCount('cols', 1);
    expect(flow.getSnapshot().options.grid).toEqual({ cols: 2, rows: 7 });
  });

  it('shows the decoder’s message when the photo cannot be used', async () => {
    const { flow } = makeFlow({ decodePhoto: async () => { throw new Error('bad'); } });
    await flow.open(photo);
    expect(flow.getSnapshot().load).toEqual({ kind: 'error', message: 'photo message' });
  });
});

describe('the key step', () => {
  beforeEach(() => { vi.useFakeTimers(); });
  afterEach(() => { vi.useRealTimers(); });

  async function atKey() {
    const made = makeFlow();
    await made.flow.open(photo);
    await vi.advanceTimersByTimeAsync(150);
    const read = pageRead(2, 2, Int16Array.from([0, 1, 1, 0]), PALETTE.slice(0, 3));
    read.key[0]!.labelQuad = [[10, 10], [40, 10], [40, 20], [10, 20]];
    read.key[1]!.labelQuad = [[10, 30], [40, 30], [40, 40], [10, 40]];
    read.key[2]!.labelQuad = [[500, 500], [600, 500], [600, 600], [500, 600]];
    made.reads[0]!.resolve(read);
    await settle();
    made.flow.gridNext();
    return made;
  }

  it('sends every label crop inside the frame at once; a name typed meanwhile is kept', async () => {
    const { flow, crops } = await atKey();
    expect(crops).toHaveLength(2);
    const draft = flow.getSnapshot().draft!;
    renameRow(draft.key[1]!, 'Mine');
    crops[0]!({ text: 'Rose', confidence: 0.8 });
    crops[1]!({ text: 'Moss', confidence: 0.8 });
    await settle();
    expect(draft.key.map((r) => r.name)).toEqual(['Rose', 'Mine', 'chartPhoto.key.colorN {"n":3}']);
    expect(draft.key[0]!.nameTouched).toBe(false);
  });

  it('drops label answers that arrive after the step was left, and makes a new draft after the grid', async () => {
    const { flow, crops } = await atKey();
    const first = flow.getSnapshot().draft!;
    flow.keyBack();
    expect(flow.getSnapshot().step).toBe('grid');
    crops[0]!({ text: 'Rose', confidence: 0.9 });
    await settle();
    expect(first.key[0]!.name).toBe('chartPhoto.key.colorN {"n":1}');
    flow.gridNext();
    expect(flow.getSnapshot().draft).not.toBe(first);
    expect(crops).toHaveLength(4);
  });
});

describe('PDF pages', () => {
  beforeEach(() => { vi.useFakeTimers(); });
  afterEach(() => { vi.useRealTimers(); });

  it('chooses the only page of a one-page PDF and reads it flat on the grid step', async () => {
    const { flow, reads } = makeFlow({ openPdf: async () => ({ pages: 1 } as OpenedPdf) });
    await flow.open(pdf);
    expect(flow.getSnapshot()).toMatchObject({ step: 'pages', chosen: [0] });
    await flow.pagesNext();
    expect(flow.getSnapshot().step).toBe('grid');
    await vi.advanceTimersByTimeAsync(150);
    expect(reads[0]!.options).toEqual({ source: 'flat' });
  });

  it('keeps a page too large to render on the Pages step with its message', async () => {
    const { flow } = makeFlow({ renderPage: async () => { throw new ChartPdfError('tooLarge'); } });
    await flow.open(pdf);
    flow.togglePage(1);
    await flow.pagesNext();
    expect(flow.getSnapshot()).toMatchObject({ step: 'pages', pagesError: 'chartPhoto.pdf.error.tooLarge' });
  });

  it('joins several pages, tells of a page left out, goes to the key without a photo and back to the pages', async () => {
    const { flow, reads, toasts, crops } = makeFlow({ openPdf: async () => ({ pages: 3 } as OpenedPdf) });
    await flow.open(pdf);
    flow.togglePage(2);
    flow.togglePage(0);
    expect(flow.getSnapshot().chosen).toEqual([0, 2]);
    const going = flow.pagesNext();
    await settle();
    const full = chartCells(10, 16);
    reads[0]!.resolve(pageRead(10, 10, rowsOf(full, 10, 0, 10)));
    reads[1]!.resolve(pageRead(11, 10, chartCells(11, 10, 5)));
    await going;
    expect(toasts).toEqual(['chartPhoto.pages.someUnplaced {"n":1}']);
    expect(flow.getSnapshot()).toMatchObject({ step: 'key', frame: null });
    expect(flow.getSnapshot().result!.grid).toMatchObject({ cols: 10, rows: 10, sizeConfidence: 1 });
    expect(crops).toHaveLength(0);
    flow.keyBack();
    expect(flow.getSnapshot().step).toBe('pages');
  });

  it('keeps the key page apart from the reading: unticked it starts at the first chosen page, ticked it is forgotten', async () => {
    const { flow, reads } = makeFlow({ openPdf: async () => ({ pages: 3 } as OpenedPdf) });
    await flow.open(pdf);
    expect(flow.getSnapshot().keyPage).toBeNull();
    flow.setKeyOnSamePage(false);
    expect(flow.getSnapshot().keyPage).toBe(0);
    flow.setKeyOnSamePage(true);
    flow.togglePage(2);
    flow.setKeyOnSamePage(false);
    expect(flow.getSnapshot().keyPage).toBe(2);
    flow.chooseKeyPage(1);
    flow.chooseKeyPage(7);
    expect(flow.getSnapshot().keyPage).toBe(1);
    await flow.pagesNext();
    await vi.advanceTimersByTimeAsync(150);
    expect(reads.map((r) => r.options)).toEqual([{ source: 'flat' }]);
    flow.setKeyOnSamePage(true);
    flow.chooseKeyPage(2);
    expect(flow.getSnapshot().keyPage).toBeNull();
  });

  it('shows a failed several-page read as the grid step’s no-grid view', async () => {
    const { flow, reads } = makeFlow();
    await flow.open(pdf);
    flow.togglePage(0);
    flow.togglePage(1);
    const going = flow.pagesNext();
    await settle();
    reads[0]!.reject(new ChartImportError('invalid', 'bad image'));
    await going;
    expect(flow.getSnapshot()).toMatchObject({ step: 'grid', readError: 'invalid', result: null, updating: false });
  });

  it.each([
    [new ChartPdfError('locked'), 'chartPhoto.pdf.error.locked'],
    [new TypeError('x'), 'chartPhoto.pdf.error.unexpected'],
  ])('shows a PDF that will not open by its reason', async (error, message) => {
    const { flow } = makeFlow({ openPdf: async () => { throw error; } });
    await flow.open(pdf);
    expect(flow.getSnapshot().load).toEqual({ kind: 'error', message });
  });

  it('closes a document that opens after the flow closed', async () => {
    let opened!: (d: OpenedPdf) => void;
    const made = makeFlow({ openPdf: () => new Promise((resolve) => { opened = resolve; }) });
    const opening = made.flow.open(pdf);
    made.flow.close();
    const document = { pages: 2 } as OpenedPdf;
    opened(document);
    await opening;
    expect(made.closed).toEqual([document]);
    expect(made.reader.terminate).toHaveBeenCalled();
  });
});

describe('finishing', () => {
  beforeEach(() => { vi.useFakeTimers(); });
  afterEach(() => { vi.useRealTimers(); });

  it('stays on Check when the chart tab cannot be made', async () => {
    const { flow, reads } = makeFlow();
    await flow.open(photo);
    await vi.advanceTimersByTimeAsync(150);
    reads[0]!.resolve(pageRead(2, 2, new Int16Array(4)));
    await settle();
    flow.gridNext();
    flow.keyNext();
    const texts = { untitled: 'Untitled chart', editLabel: 'Brought in a chart' };
    expect(await flow.finish(async () => false, texts, 'metric')).toBe(false);
    expect(flow.getSnapshot()).toMatchObject({ step: 'check', making: false });
    expect(await flow.finish(async () => { throw new Error('no room'); }, texts, 'metric')).toBe(false);
    let made: unknown;
    expect(await flow.finish(async (m) => { made = m; return true; }, texts, 'metric')).toBe(true);
    expect(made).toMatchObject({ title: 'chart', notice: { cols: 2, rows: 2, from: 'photo' } });
  });
});
