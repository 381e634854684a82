// The embroidery design record every format reader fills, its limits, and the
// path builder that keeps a reader inside them while it reads.
import { ReaderFailure, SkipList, type SkippedSection } from '../bytes';

export type EmbroideryFormat = 'DST' | 'EXP' | 'JEF' | 'PES' | 'HUS' | 'VIP' | 'VP3';
export type StitchCommand = 'stitch' | 'jump' | 'trim' | 'stop' | 'colorChange' | 'end';

export interface StitchRecord {
  x: number;
  y: number;
  cmd: StitchCommand;
}

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

export interface Thread {
  rgb: Rgb;
  code?: string;
  name?: string;
  brand?: string;
}

export type DesignWarningKind =
  | 'truncated'
  | 'capped'
  | 'noEndRecord'
  | 'headerMismatch'
  | 'paletteByIndex'
  | 'noColorData'
  | 'skippedSection';

export interface DesignWarning {
  kind: DesignWarningKind;
  detail: string;
}

export interface EmbroideryDesign {
  format: EmbroideryFormat;
  stitches: StitchRecord[];
  threads: Thread[];
  colorBlocks: number;
  hasThreadColors: boolean;
  warnings: DesignWarning[];
  skippedSections: SkippedSection[];
  notes?: string;
  detectedBy: 'magic' | 'extension';
}

export const MAX_EMBROIDERY_BYTES = 33_554_432;
export const MAX_STITCH_RECORDS = 2_000_000;
export const MAX_COLOR_CHANGES = 1_000;
export const MAX_UNITS = 100_000;
export const MAX_PICTURE_PIXELS = 67_108_864;

export type EmbroideryErrorKind = 'tooBig' | 'unknownFormat' | 'corrupt' | 'empty' | 'noSize';

export class EmbroideryReadError extends Error {
  constructor(
    readonly kind: EmbroideryErrorKind,
    message: string,
  ) {
    super(message);
    this.name = 'EmbroideryReadError';
  }
}

/** The wording of a reader's caps: "file" readers and "design" readers say it differently. */
export interface CapTexts {
  window: (recordNumber: number) => string;
  colorChanges: string;
  records: string;
}

export const FILE_CAPS: CapTexts = {
  window: () => 'The needle left the ±10000 mm safety window; the rest of the file was not read.',
  colorChanges: 'More than 1000 colour changes; the rest of the file was not read.',
  records: 'More than 2000000 stitches; the rest of the file was not read.',
};

export const DESIGN_CAPS: CapTexts = {
  window: () => 'The needle left the ±10000 mm safety window; the rest of the design was not read.',
  colorChanges: 'More than 1000 colour changes; the rest of the design was not read.',
  records: 'More than 2000000 stitches; the rest of the design was not read.',
};

/** Thrown to stop a reader once a warning has made the rest of the file unreadable. */
class Stopped extends Error {}

/**
 * The stitch list being read: positions move by each record's offsets, and the
 * limits stop the reading before the list grows past them.
 */
export class PathBuilder {
  readonly stitches: StitchRecord[] = [];
  readonly warnings: DesignWarning[] = [];
  readonly skips: SkipList;
  x = 0;
  y = 0;
  colorChanges = 0;
  ended = false;

  constructor(private readonly caps: CapTexts) {
    this.skips = new SkipList();
  }

  warn(kind: DesignWarningKind, detail: string): void {
    this.warnings.push({ kind, detail });
  }

  /** Records a warning that leaves the rest unread and stops the reader. */
  stop(kind: 'truncated' | 'capped' | 'noEndRecord', detail: string): never {
    this.warn(kind, detail);
    throw new Stopped(detail);
  }

  /** Moves by (dx, dy) and lists the record; `recordNumber` counts from 1 for the window message. */
  add(cmd: StitchCommand, dx = 0, dy = 0, recordNumber = this.stitches.length + 1): void {
    if (this.stitches.length >= MAX_STITCH_RECORDS) this.stop('capped', this.caps.records);
    if (cmd === 'colorChange') {
      if (this.colorChanges + 1 >= MAX_COLOR_CHANGES) this.stop('capped', this.caps.colorChanges);
      this.colorChanges++;
    }
    const x = this.x + dx;
    const y = this.y + dy;
    if (Math.abs(x) > MAX_UNITS || Math.abs(y) > MAX_UNITS) this.stop('capped', this.caps.window(recordNumber));
    this.x = x + 0;
    this.y = y + 0;
    this.stitches.push({ x: this.x, y: this.y, cmd });
    if (cmd === 'end') this.ended = true;
  }

  /** Sets the position without listing a record. */
  moveTo(x: number, y: number): void {
    if (Math.abs(x) > MAX_UNITS || Math.abs(y) > MAX_UNITS) this.stop('capped', this.caps.window(this.stitches.length + 1));
    // Adding 0 turns a negative zero into zero.
    this.x = x + 0;
    this.y = y + 0;
  }

  get colorBlocks(): number {
    return this.colorChanges + 1;
  }
}

export interface ReaderOutput {
  path: PathBuilder;
  threads: Thread[];
  hasThreadColors: boolean;
  notes?: string;
}

/**
 * Runs a reader's body: a stop leaves a design of a single `end` record (which
 * verification then refuses with the stop's warning); other failures pass on.
 */
export function readWith(caps: CapTexts, body: (path: PathBuilder) => Omit<ReaderOutput, 'path'>): ReaderOutput {
  const path = new PathBuilder(caps);
  try {
    return { path, ...body(path) };
  } catch (err) {
    if (!(err instanceof Stopped)) throw err;
    path.stitches.length = 0;
    path.stitches.push({ x: 0, y: 0, cmd: 'end' });
    return { path, threads: [], hasThreadColors: false };
  }
}

export function fail(message: string): never {
  throw new ReaderFailure(message);
}
