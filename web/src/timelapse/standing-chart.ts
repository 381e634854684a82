/**
 * A chart as it stood at one moment, for work that reads it over several
 * tasks while the chart goes on being edited. Until the chart is written it
 * is read where it lies; its squares are copied a band at a time when the
 * work asks for a copy of its own, and whatever is not copied yet is copied
 * at once, with the palette, when the chart is about to be written (its
 * holder calls `keep` from the chart's before-write hook).
 */
import type { PaletteEntry } from '../core';

export interface ChartNow {
  grid: { cols: number; rows: number; cellAspect: number };
  cells: Uint16Array;
  palette: PaletteEntry[];
}

export class StandingChart {
  readonly cols: number;
  readonly rows: number;
  readonly cellAspect: number;
  private readonly live: Uint16Array;
  private readonly livePalette: PaletteEntry[];
  /** The squares' own copy, filled up to `copied`; none until asked for or the chart is written. */
  private copy: Uint16Array | null = null;
  private copied = 0;
  private paletteCopy: PaletteEntry[] | null = null;

  constructor(chart: ChartNow) {
    this.cols = chart.grid.cols;
    this.rows = chart.grid.rows;
    this.cellAspect = chart.grid.cellAspect;
    this.live = chart.cells;
    this.livePalette = chart.palette;
  }

  /** The squares as they stood: the chart's own until the copy is whole (nothing has written them while it is not). */
  get cells(): Uint16Array {
    return this.copy !== null && this.complete ? this.copy : this.live;
  }

  get palette(): PaletteEntry[] {
    return this.paletteCopy ?? this.livePalette;
  }

  get complete(): boolean {
    return this.copy !== null && this.copied === this.copy.length;
  }

  /** Copies up to `count` more squares into the copy of its own. */
  copyMore(count: number): void {
    const copy = (this.copy ??= new Uint16Array(this.live.length));
    const end = Math.min(copy.length, this.copied + Math.max(1, count));
    copy.set(this.live.subarray(this.copied, end), this.copied);
    this.copied = end;
  }

  /** The chart is about to be written: what is not copied yet is copied now. */
  keep(): void {
    if (!this.complete) this.copyMore(this.live.length - this.copied);
    this.paletteCopy ??= structuredClone(this.livePalette);
  }
}
