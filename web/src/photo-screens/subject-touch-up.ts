// Touching up the found subject: keep and remove strokes on a layer of the
// mask's size, 30 undo steps and "Start over". Every change hands the
// touched-up mask on, so runs use it under a new id.
import type { Mask } from '../photo/background';
import { brushRadius, KEEP, PaintLayer, REMOVE, TOUCH_UP_RADII, touchedUpMask, type BrushSize } from './mask-brush';

export const TOUCH_UP_UNDO_STEPS = 30;

export type TouchUpMode = 'keep' | 'remove';

export interface TouchUpView {
  /** The touch-up controls are showing. */
  open: boolean;
  mode: TouchUpMode;
  size: BrushSize;
  canUndo: boolean;
  edited: boolean;
  /** Changes with every edit, for the view to redraw its overlay. */
  version: number;
}

export class SubjectTouchUp {
  view: TouchUpView = { open: false, mode: 'keep', size: 'medium', canUndo: false, edited: false, version: 0 };
  private found: Mask | null = null;
  private layer: PaintLayer | null = null;

  constructor(
    private readonly changed: () => void,
    /** Takes the effective mask (found mask with the edits). */
    private readonly use: (mask: Mask) => void,
  ) {}

  /** The mask found for a new picture or rotation: the edits start again. */
  setFound(mask: Mask | null): void {
    this.found = mask;
    this.layer = mask ? new PaintLayer(mask.width, mask.height, TOUCH_UP_UNDO_STEPS) : null;
    this.update({ open: this.view.open && !!mask });
  }

  get available(): boolean {
    return this.found !== null;
  }

  /** The effective mask, or null before a subject was found. */
  mask(): Mask | null {
    return this.found && this.layer ? touchedUpMask(this.found, this.layer.data) : null;
  }

  private update(view: Partial<TouchUpView>): void {
    const layer = this.layer;
    this.view = { ...this.view, ...view, canUndo: !!layer?.canUndo, edited: !!layer && !layer.empty, version: this.view.version + 1 };
    this.changed();
  }

  open(open: boolean): void {
    this.update({ open: open && this.found !== null });
  }

  setBrush(patch: { mode?: TouchUpMode; size?: BrushSize }): void {
    this.update(patch);
  }

  /** One stroke through points given as fractions of the picture (as turned). */
  paint(points: readonly (readonly [number, number])[]): void {
    const { layer } = this;
    if (!layer || points.length === 0) return;
    const r = brushRadius(this.view.size, TOUCH_UP_RADII, layer.width, layer.height);
    layer.stroke(points.map(([x, y]) => [x * layer.width, y * layer.height] as const), r, this.view.mode === 'keep' ? KEEP : REMOVE);
    this.apply();
  }

  undo(): void {
    if (this.layer?.undo()) this.apply();
  }

  /** "Start over": every edit goes (itself one undo step). */
  startOver(): void {
    if (!this.layer || this.layer.empty) return;
    this.layer.clear();
    this.apply();
  }

  /** The edit layer (0 none, 1 keep, 2 remove), for drawing over the picture. */
  edits(): { width: number; height: number; data: Uint8Array } | null {
    return this.layer ? { width: this.layer.width, height: this.layer.height, data: this.layer.data } : null;
  }

  private apply(): void {
    const mask = this.mask();
    if (mask) this.use(mask);
    this.update({});
  }
}

/** A found subject counts when the model was sure somewhere and at least 0.2 % of the mask is subject. */
const MIN_RAW = 0.5;
const MIN_SUBJECT_SHARE = 0.002;

export interface JudgedSubject {
  /** A clear subject was found; without one the whole picture is kept. */
  found: boolean;
  mask: Mask;
  /** The photo's own background: the mean colour of the opaque pixels outside the subject. */
  background: { r: number; g: number; b: number } | null;
}

/** What the subject model's answer means for the screen. */
export function judgeSubject(mask: Mask, rawMax: number | undefined, picture: { width: number; height: number; data: ArrayLike<number> }): JudgedSubject {
  let subject = 0;
  for (const v of mask.data) if (v >= 128) subject++;
  const found = !(rawMax !== undefined && rawMax < MIN_RAW) && subject >= MIN_SUBJECT_SHARE * mask.data.length;
  if (!found) return { found, mask: { width: mask.width, height: mask.height, data: new Uint8Array(mask.data.length).fill(255) }, background: null };
  let r = 0, g = 0, b = 0, n = 0;
  for (let y = 0; y < picture.height; y++) {
    const my = Math.min(mask.height - 1, Math.floor(((y + 0.5) * mask.height) / picture.height));
    for (let x = 0; x < picture.width; x++) {
      const mx = Math.min(mask.width - 1, Math.floor(((x + 0.5) * mask.width) / picture.width));
      const i = (y * picture.width + x) * 4;
      if (mask.data[my * mask.width + mx]! >= 128 || picture.data[i + 3]! < 128) continue;
      r += picture.data[i]!;
      g += picture.data[i + 1]!;
      b += picture.data[i + 2]!;
      n++;
    }
  }
  const background = n ? { r: Math.round(r / n), g: Math.round(g / n), b: Math.round(b / n) } : null;
  return { found, mask, background };
}
