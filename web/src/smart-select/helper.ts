// Smart selection for the editor: one picture prepared per chart size and
// look (the chart's source photo, or a picture of the chart itself), masks
// asked for points on it, and the masks read back as squares.
import type { Selection } from '../core';
import type { AiService, Job, PictureData, SelectPoint } from '../services';
import { chartHash, chartPicture, type ChartLook } from './chart-picture';
import { maskSelection } from './mask-squares';

export type SmartSelectStatus = 'off' | 'preparing' | 'ready' | 'unavailable';
export type SmartSelectTools = Pick<AiService, 'selectPrepare' | 'selectMask' | 'cancel' | 'release'>;
export type LooksAt = 'photo' | 'chart';

/** The chart as the helper needs it, with its decoded source photo when it keeps one. */
export interface SmartSelectChart extends ChartLook {
  photo?: PictureData | null;
}

interface Prepared {
  job: number;
  width: number;
  height: number;
}

interface HoverAsk {
  col: number;
  row: number;
  cols: number;
  rows: number;
  grow: number;
  callback: (selection: Selection | null) => void;
}

export class SmartSelectHelper {
  status: SmartSelectStatus = 'off';
  /** The points of the selection being built, in picture pixels. */
  points: SelectPoint[] = [];
  private key: string | null = null;
  private prepared: Prepared | null = null;
  private running: Job<void> | null = null;
  private readiness: Promise<boolean> = Promise.resolve(false);
  private preparedAny = false;
  private hoverBusy = false;
  private hoverWaiting: HoverAsk | null = null;

  constructor(
    private readonly tools: SmartSelectTools,
    private readonly onChange: (status: SmartSelectStatus) => void = () => {},
  ) {}

  /** Gets the picture for this chart and look ready; a picture already prepared (or being prepared) for them is kept. */
  ensure(chart: SmartSelectChart, looksAt: LooksAt): Promise<boolean> {
    const photo = looksAt === 'photo' && chart.photo ? chart.photo : null;
    const key = photo ? `photo:${chart.cols}x${chart.rows}` : `chart:${chart.cols}x${chart.rows}:${chartHash(chart)}`;
    if (key === this.key && (this.status === 'ready' || this.status === 'preparing')) return this.readiness;
    this.stopPreparing();
    this.points = [];
    this.prepared = null;
    this.key = key;
    const picture = photo ?? chartPicture(chart);
    this.setStatus('preparing');
    const job = this.tools.selectPrepare(picture);
    this.running = job;
    this.preparedAny = true;
    this.readiness = job.done.then(
      () => {
        if (this.running !== job) return false;
        this.running = null;
        this.prepared = { job: job.job, width: picture.width, height: picture.height };
        this.setStatus('ready');
        return true;
      },
      () => {
        if (this.running !== job) return false;
        this.running = null;
        this.key = null;
        this.setStatus('unavailable');
        return false;
      },
    );
    return this.readiness;
  }

  /** True once the picture is ready (false when preparing it failed or was replaced). */
  whenReady(): Promise<boolean> {
    return this.status === 'ready' ? Promise.resolve(true) : this.readiness;
  }

  /** The square's centre in picture pixels, or null when nothing is prepared. */
  point(col: number, row: number, cols: number, rows: number, keep: boolean): SelectPoint | null {
    const p = this.prepared;
    if (!p || cols <= 0 || rows <= 0) return null;
    return { x: ((col + 0.5) * p.width) / cols, y: ((row + 0.5) * p.height) / rows, keep };
  }

  /**
   * The squares the mask for these points covers, grown by `grow`; null when
   * nothing is prepared or the mask is empty. Throws the tool's error; kind
   * "invalid" means the prepared picture is gone.
   */
  async select(points: SelectPoint[], cols: number, rows: number, grow: number): Promise<Selection | null> {
    const p = this.prepared;
    if (!p || points.length === 0) return null;
    const { mask } = await this.tools.selectMask(p.job, { points });
    return maskSelection(mask, cols, rows, grow);
  }

  /** The mask under one square for a preview; a newer hover replaces one still waiting. */
  hover(col: number, row: number, cols: number, rows: number, grow: number, callback: (selection: Selection | null) => void): void {
    if (this.hoverWaiting) this.hoverWaiting.callback(null);
    this.hoverWaiting = { col, row, cols, rows, grow, callback };
    if (!this.hoverBusy) void this.runHovers();
  }

  private async runHovers(): Promise<void> {
    this.hoverBusy = true;
    try {
      for (let ask = this.hoverWaiting; ask; ask = this.hoverWaiting) {
        this.hoverWaiting = null;
        const point = this.point(ask.col, ask.row, ask.cols, ask.rows, true);
        let answer: Selection | null = null;
        if (point) {
          try {
            answer = await this.select([point], ask.cols, ask.rows, ask.grow);
          } catch {
            answer = null;
          }
        }
        ask.callback(answer);
      }
    } finally {
      this.hoverBusy = false;
    }
  }

  /** A request failed for good: the feature says it is not available until prepared again. */
  markUnavailable(): void {
    this.stopPreparing();
    this.prepared = null;
    this.key = null;
    this.setStatus('unavailable');
  }

  /** Forgets the prepared picture (the chart changed); the next ensure prepares a new one. */
  invalidate(): void {
    this.stopPreparing();
    this.prepared = null;
    this.key = null;
    this.points = [];
    if (this.status === 'ready' || this.status === 'preparing') this.setStatus('off');
  }

  /** Forgets everything and lets the native model go when anything was prepared. */
  release(): void {
    this.invalidate();
    if (this.hoverWaiting) {
      this.hoverWaiting.callback(null);
      this.hoverWaiting = null;
    }
    this.setStatus('off');
    if (this.preparedAny) {
      this.preparedAny = false;
      this.tools.release();
    }
  }

  private stopPreparing(): void {
    const job = this.running;
    this.running = null;
    if (job) this.tools.cancel(job.job);
  }

  private setStatus(status: SmartSelectStatus): void {
    if (this.status === status) return;
    this.status = status;
    this.onChange(status);
  }
}
