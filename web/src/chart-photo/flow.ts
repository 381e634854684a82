/**
 * One bring-in flow: loading the source, the Pages and Grid steps with their
 * reads, and the Key and Check steps over the draft, up to making the chart.
 * It keeps a snapshot the screens subscribe to; every change makes a new one.
 */
import { ChartImportError, type ChartReadOptions, type ChartReadResult, type Quad } from '../chart-reader';
import type { CraftId } from '../core';
import { asChartPdfError, type OpenedPdf, type PageKind, type PageListEntry, type PagePixels } from '../pdf';
import { applyLabel, cropRgba, labelBox, makeDraft, type ChartDraft, type Words } from './draft';
import { finishDraft, type MadeChart } from './finish';
import { joinChartReads } from './join-reads';
import type { ChartReader } from './read-client';
import type { ChartSource } from './sources';

export const READ_DELAY_MS = 150;
export const DISPLAY_SIDE = 1400;
export const DEFAULT_CORNERS: Quad = [[0.06, 0.06], [0.94, 0.06], [0.94, 0.94], [0.06, 0.94]];

export type Step = 'pages' | 'grid' | 'key' | 'check';
export type ReadError = 'noGrid' | 'invalid' | null;

export interface Frame { width: number; height: number; data: Uint8Array | Uint8ClampedArray; display: CanvasImageSource | null }

export interface GridOptions {
  mode?: 'symbol' | 'color';
  grid?: { cols: number; rows: number };
  gridQuad?: Quad;
  brightness?: number;
  contrast?: number;
  source?: 'flat';
}

export type LoadState =
  | { kind: 'loading' }
  | { kind: 'photo' }
  | { kind: 'pdf'; pages: PageListEntry[] }
  | { kind: 'error'; message: string };

export interface FlowState {
  source: { kind: 'photo' | 'pdf'; name: string } | null;
  load: LoadState;
  step: Step;
  chosen: number[];
  /** The page the maker says holds the key, or null when the key is on the chosen pages. Kept only: the reading finds the key on the pages it reads. */
  keyPage: number | null;
  pagesError: string | null;
  frame: Frame | null;
  options: GridOptions;
  /** Corner handles as fractions of the frame. */
  corners: Quad;
  result: ChartReadResult | null;
  readError: ReadError;
  updating: boolean;
  confirmCount: boolean;
  draft: ChartDraft | null;
  making: boolean;
  /** Raised whenever the draft changes in place. */
  revision: number;
}

export interface FlowConfig { gridConfirmBelow: number; symbolPhoto: boolean; hardToReadShare: number; ocr: boolean }

export interface FlowDeps {
  t: Words;
  toast(message: string, kind?: 'error' | 'info'): void;
  reader: ChartReader;
  config(): FlowConfig;
  decodePhoto(bytes: Uint8Array, name: string): Promise<Frame>;
  /** The decoder's own message for a photo it cannot use. */
  photoMessage(error: unknown): string;
  openPdf(bytes: Uint8Array): Promise<OpenedPdf>;
  listPages(document: OpenedPdf, signal: AbortSignal): Promise<PageListEntry[]>;
  renderPage(document: OpenedPdf, index: number, kind: PageKind): Promise<PagePixels>;
  /** A display copy of rendered pixels, at most 1400 pixels on the longer side. */
  displayCopy(pixels: PagePixels): CanvasImageSource | null;
  closePdf(document: OpenedPdf): void;
  readTextCrop(crop: { width: number; height: number; data: Uint8Array }): Promise<{ text: string; confidence: number } | null>;
  lastCraft(): CraftId;
}

const initial = (): FlowState => ({
  source: null, load: { kind: 'loading' }, step: 'grid', chosen: [], keyPage: null, pagesError: null, frame: null, options: {}, corners: DEFAULT_CORNERS,
  result: null, readError: null, updating: false, confirmCount: false, draft: null, making: false, revision: 0,
});

export class ChartPhotoFlow {
  private state: FlowState = initial();
  private readonly listeners = new Set<() => void>();
  private document: OpenedPdf | null = null;
  private loadAbort: AbortController | null = null;
  private loadSeq = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private job: number | null = null;
  private cornersTakenFor: Frame | null = null;
  private askedLabels = new Set<number>();
  private closed = false;

  constructor(private readonly deps: FlowDeps) {}

  getSnapshot = (): FlowState => this.state;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<FlowState>): void {
    this.state = { ...this.state, ...patch };
    for (const l of [...this.listeners]) l();
  }

  // ---------------------------------------------------------------- loading

  async open(source: ChartSource): Promise<void> {
    this.stopRead();
    this.dropDocument();
    const seq = ++this.loadSeq;
    const current = () => seq === this.loadSeq && !this.closed;
    this.state = { ...initial(), source: { kind: source.kind, name: source.name }, step: source.kind === 'pdf' ? 'pages' : 'grid' };
    this.set({});
    try {
      if (source.kind === 'photo') {
        const frame = await this.deps.decodePhoto(source.bytes, source.name);
        if (!current()) return;
        this.set({ load: { kind: 'photo' }, frame });
        this.scheduleRead();
        return;
      }
      const document = await this.deps.openPdf(source.bytes);
      if (!current()) {
        this.deps.closePdf(document);
        return;
      }
      this.document = document;
      this.loadAbort = new AbortController();
      const pages = await this.deps.listPages(document, this.loadAbort.signal);
      if (!current()) return;
      this.set({ load: { kind: 'pdf', pages }, chosen: pages.length === 1 ? [0] : [] });
    } catch (error) {
      if (!current()) return;
      this.set({ load: { kind: 'error', message: this.loadMessage(source, error) } });
    }
  }

  private loadMessage(source: ChartSource, error: unknown): string {
    if (source.kind === 'pdf') return this.deps.t(`chartPhoto.pdf.error.${asChartPdfError(error).reason}`);
    return this.deps.photoMessage(error);
  }

  close(): void {
    this.closed = true;
    this.stopRead();
    this.dropDocument();
    this.deps.reader.terminate();
    this.listeners.clear();
  }

  private dropDocument(): void {
    this.loadAbort?.abort();
    this.loadAbort = null;
    if (this.document) this.deps.closePdf(this.document);
    this.document = null;
  }

  // ------------------------------------------------------------------ pages

  togglePage(index: number): void {
    const chosen = this.state.chosen.includes(index) ? this.state.chosen.filter((i) => i !== index) : [...this.state.chosen, index].sort((a, b) => a - b);
    this.set({ chosen, pagesError: null });
  }

  /** Ticking "the key is on the same pages" forgets the key page; unticking starts it at the first chosen page. */
  setKeyOnSamePage(same: boolean): void {
    this.set({ keyPage: same ? null : (this.state.chosen[0] ?? 0) });
  }

  chooseKeyPage(index: number): void {
    if (this.state.keyPage === null || this.state.load.kind !== 'pdf' || !this.state.load.pages.some((p) => p.index === index)) return;
    this.set({ keyPage: index });
  }

  async pagesNext(): Promise<void> {
    const { load, chosen } = this.state;
    const document = this.document;
    if (load.kind !== 'pdf' || !document || chosen.length === 0 || this.state.updating) return;
    const kindOf = (i: number) => load.pages[i]?.kind ?? 'drawn';
    if (chosen.length === 1) {
      let pixels: PagePixels;
      try {
        pixels = await this.deps.renderPage(document, chosen[0]!, kindOf(chosen[0]!));
      } catch (error) {
        if (!this.closed) this.set({ pagesError: this.deps.t(`chartPhoto.pdf.error.${asChartPdfError(error).reason}`) });
        return;
      }
      if (this.closed || document !== this.document) return;
      const frame: Frame = { width: pixels.width, height: pixels.height, data: pixels.data, display: this.deps.displayCopy(pixels) };
      this.set({ frame, options: { source: 'flat' }, corners: DEFAULT_CORNERS, result: null, readError: null, step: 'grid' });
      this.cornersTakenFor = null;
      this.scheduleRead();
      return;
    }
    this.set({ updating: true });
    try {
      const reads = await Promise.all(chosen.map(async (index) => {
        const pixels = await this.deps.renderPage(document, index, kindOf(index));
        return this.deps.reader.read(pixels.data, pixels.width, pixels.height, { source: 'flat' }).done;
      }));
      if (this.closed || document !== this.document) return;
      const joined = joinChartReads(reads);
      if (joined.report.unplaced.length) this.deps.toast(this.deps.t('chartPhoto.pages.someUnplaced', { n: joined.report.unplaced.length }));
      const result = joinedResult(joined);
      this.set({ updating: false, frame: null, result, readError: null, confirmCount: false });
      this.toKey();
    } catch {
      if (this.closed) return;
      this.set({ updating: false, result: null, frame: null, readError: 'invalid', step: 'grid' });
    }
  }

  // ------------------------------------------------------------------- grid

  /** Changes the grid options; a new read follows after the delay. */
  setOptions(patch: Partial<GridOptions>): void {
    this.set({ options: { ...this.state.options, ...patch } });
    this.scheduleRead();
  }

  /** Moves the corner handles without reading (while dragging). */
  moveCorners(corners: Quad): void {
    this.set({ corners });
  }

  /** Sets the corners and reads with them. */
  placeCorners(corners: Quad): void {
    const frame = this.state.frame;
    if (!frame) return;
    this.set({ corners });
    this.setOptions({ gridQuad: corners.map(([x, y]) => [x * frame.width, y * frame.height]) as unknown as Quad });
  }

  private stopRead(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (this.job !== null) this.deps.reader.cancel(this.job);
    this.job = null;
  }

  private scheduleRead(): void {
    this.stopRead();
    const { frame, step } = this.state;
    if (!frame || step !== 'grid' || this.closed) return;
    this.set({ updating: true, readError: null });
    this.timer = setTimeout(() => {
      this.timer = null;
      const options = { ...this.state.options } as ChartReadOptions;
      const { job, done } = this.deps.reader.read(frame.data, frame.width, frame.height, options);
      this.job = job;
      done.then(
        (result) => {
          if (this.job !== job) return;
          this.job = null;
          const patch: Partial<FlowState> = { result, updating: false, confirmCount: result.grid.sizeConfidence < this.deps.config().gridConfirmBelow };
          if (this.cornersTakenFor !== frame) {
            this.cornersTakenFor = frame;
            patch.corners = result.grid.corners.map(([x, y]) => [x / frame.width, y / frame.height]) as unknown as Quad;
          }
          this.set(patch);
        },
        (error: unknown) => {
          if (this.job !== job) return;
          this.job = null;
          const kind = error instanceof ChartImportError ? error.kind : null;
          this.set({ result: null, updating: false, confirmCount: false, readError: kind === 'noGrid' ? 'noGrid' : 'invalid' });
        },
      );
    }, READ_DELAY_MS);
  }

  /** The counts the grid step shows: the option's, else the result's. */
  counts(): { cols: number; rows: number } | null {
    const { options, result } = this.state;
    const cols = options.grid?.cols ?? result?.grid.cols;
    const rows = options.grid?.rows ?? result?.grid.rows;
    return cols && rows ? { cols, rows } : null;
  }

  changeCount(axis: 'cols' | 'rows', by: number): void {
    const counts = this.counts();
    if (!counts) return;
    this.setOptions({ grid: { ...counts, [axis]: Math.max(1, counts[axis] + by) } });
  }

  canLeaveGrid(): boolean {
    return !!this.state.result && !this.state.updating && !this.state.readError;
  }

  gridNext(): void {
    if (!this.canLeaveGrid()) return;
    this.stopRead();
    this.toKey();
  }

  // ------------------------------------------------------------ key, check

  private toKey(): void {
    const { result, source } = this.state;
    if (!result || !source) return;
    const draft = makeDraft(result, source, this.deps.lastCraft(), this.deps.t);
    this.askedLabels = new Set();
    this.set({ draft, step: 'key' });
    this.readLabels();
  }

  private readLabels(): void {
    const { draft, frame } = this.state;
    if (!draft || !frame || !this.deps.config().ocr) return;
    for (const row of draft.key) {
      const quad = draft.result.key[row.index]?.labelQuad;
      if (row.empty || row.nameTouched || this.askedLabels.has(row.index) || !quad) continue;
      const box = labelBox(quad, frame);
      if (!box) continue;
      this.askedLabels.add(row.index);
      this.deps.readTextCrop(cropRgba(frame, box)).then((answer) => {
        if (this.closed || this.state.step !== 'key' || this.state.draft !== draft) return;
        if (applyLabel(row, answer)) this.touch();
      }, () => undefined);
    }
  }

  /** Call after changing the draft in place. */
  touch(): void {
    this.set({ revision: this.state.revision + 1 });
  }

  keyBack(): void {
    const toPages = !this.state.frame && this.state.load.kind === 'pdf';
    this.set({ step: toPages ? 'pages' : 'grid' });
  }

  keyNext(): void {
    if (this.state.draft) this.set({ step: 'check' });
  }

  checkBack(): void {
    this.set({ step: 'key' });
  }

  /** Makes the chart; the flow stays on Check when the tab cannot be made. */
  async finish(create: (made: MadeChart) => Promise<boolean>, texts: { untitled: string; editLabel: string }, units: Parameters<typeof finishDraft>[2]): Promise<boolean> {
    const draft = this.state.draft;
    if (!draft || this.state.making) return false;
    this.set({ making: true });
    let made = false;
    try {
      made = await create(finishDraft(draft, texts, units));
    } catch {
      made = false;
    }
    if (!this.closed) this.set({ making: false });
    return made;
  }
}

/** The joined pages as a chart read of a flat lattice. */
export function joinedResult(joined: ReturnType<typeof joinChartReads>): ChartReadResult {
  const { cols, rows } = joined;
  const mesh = new Float32Array((rows + 1) * (cols + 1) * 2);
  for (let r = 0; r <= rows; r++) for (let c = 0; c <= cols; c++) mesh.set([c, r], (r * (cols + 1) + c) * 2);
  const corners: Quad = [[0, 0], [cols, 0], [cols, rows], [0, rows]];
  return {
    mode: joined.key.some((e) => e.symbolBitmap && !e.color) ? 'symbol' : 'color',
    grid: { cols, rows, corners, mesh, sizeConfidence: 1 },
    key: joined.key,
    cells: joined.cells,
    confidence: joined.confidence,
    pageQuad: corners,
    pageFound: false,
    keyFound: joined.key.some((e) => e.fromKey),
    timings: { page: 0, grid: 0, cells: 0, key: 0, match: 0 },
  };
}
