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
