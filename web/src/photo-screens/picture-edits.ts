// Changing the picture itself: sharpening a small picture with the upscale
// model (undone by loading the picture as it was) and removing objects by
// painting over them (filled by the object-removal model or by inpainting,
// with undo and redo of each fill).
import type { PictureAnalysis } from '../photo';
import type { Picture } from '../photo/picture-ops';
import { brushRadius, PaintLayer, paintSize, REMOVAL_RADII, type BrushSize } from './mask-brush';
import type { Mask } from '../photo/background';
import {
  cutBlock,
  enlargeMask,
  mergeFilled,
  pasteBlock,
  PATCH_DISPLAY_SIDE,
  REMOVAL_MASK_SIDE,
  REMOVAL_PICTURE_SIDE,
  RemovalSteps,
  removalRegion,
  type Growth,
  type RemovalStep,
} from './object-removal';
import { failureKind, shortMessage, slowAfter, type ToolHost } from './tool-host';

/** A first picture this small may be sharpened. */
export const SHARPEN_MAX_SIDE = 512;
const PAINT = 255;

export type EditStatus = 'idle' | 'working' | 'failed';

export interface SharpenView {
  status: EditStatus;
  slow: boolean;
  /** The picture was sharpened: "undo" loads it as it was. */
  sharpened: boolean;
}

export interface RemovalView {
  /** Painting over what to remove. */
  open: boolean;
  status: EditStatus;
  slow: boolean;
  size: BrushSize;
  growth: Growth;
  painted: boolean;
  canUndo: boolean;
  canRedo: boolean;
  version: number;
}

export interface EditHost extends ToolHost {
  /** The picture was replaced by `load` (unturned, as loaded). */
  reloaded(picture: Picture, analysis: PictureAnalysis): void;
  /** The picture was patched: its display copy (unturned). */
  patched(display: Picture): void;
  /** The object-removal model is in use; else every fill is inpainted. */
  readonly removalModel: boolean;
}

const copy = (p: Picture): Picture => ({ width: p.width, height: p.height, data: new Uint8ClampedArray(p.data) });

export class PictureEdits {
  sharpenView: SharpenView = { status: 'idle', slow: false, sharpened: false };
  removalView: RemovalView = { open: false, status: 'idle', slow: false, size: 'medium', growth: 'little', painted: false, canUndo: false, canRedo: false, version: 0 };
  /** The first picture when it is small enough to sharpen. */
  private small: Picture | null = null;
  private sharpenJob: number | null = null;
  private removeJob: number | null = null;
  private seq = 0;
  /** The turned picture the removal works on, with its rotation. */
  private working: { picture: Picture; rotation: number } | null = null;
  private layer: PaintLayer | null = null;
  private readonly steps = new RemovalSteps();
  /** The upscale model answered that it is not there. */
  private upscaleMissing = false;

  constructor(private readonly host: EditHost) {}

  /** A newly opened picture: kept aside for sharpening when small. */
  opened(picture: Picture): void {
    this.cancel();
    this.small = Math.max(picture.width, picture.height) <= SHARPEN_MAX_SIDE ? copy(picture) : null;
    this.working = null;
    this.layer = null;
    this.steps.clear();
    this.sharpenView = { status: 'idle', slow: false, sharpened: false };
    this.removalView = { ...this.removalView, open: false, status: 'idle', slow: false, painted: false, canUndo: false, canRedo: false };
  }

  /** Several pictures were put together: no sharpening, and removal starts on the new picture. */
  composed(): void {
    this.cancel();
    this.small = null;
    this.working = null;
    this.layer = null;
    this.steps.clear();
    this.sharpenView = { status: 'idle', slow: false, sharpened: false };
    this.removalView = { ...this.removalView, open: false, status: 'idle', slow: false, painted: false, canUndo: false, canRedo: false };
  }

  /** Sharpening is offered for a small picture not yet changed otherwise. */
  get canSharpen(): boolean {
    return !!this.small && !!this.host.ai && !this.upscaleMissing && !this.steps.canUndo && !this.steps.canRedo;
  }

  private setSharpen(view: Partial<SharpenView>): void {
    this.sharpenView = { ...this.sharpenView, ...view };
    this.host.changed();
  }

  async sharpen(): Promise<void> {
    const { host } = this;
    const engine = host.engine();
    const small = this.small;
    if (!engine || !host.ai || !small || this.sharpenView.status === 'working' || this.sharpenView.sharpened) return;
    const seq = ++this.seq;
    this.setSharpen({ status: 'working', slow: false });
    const stopSlow = slowAfter(host.timers, () => seq === this.seq && this.setSharpen({ slow: true }));
    try {
      const picture = await engine.picture(0, SHARPEN_MAX_SIDE);
      if (seq !== this.seq) return;
      const { job, done } = host.ai.upscale(picture);
      this.sharpenJob = job;
      const answer = await done;
      if (seq !== this.seq) return;
      this.sharpenJob = null;
      const sharp: Picture = { width: answer.width, height: answer.height, data: new Uint8ClampedArray(answer.data.buffer, answer.data.byteOffset, answer.data.byteLength) };
      const analysis = await engine.load(copy(sharp), 1);
      if (seq !== this.seq) return;
      host.log('photo.sharpen', { fromWidth: picture.width, fromHeight: picture.height, toWidth: sharp.width, toHeight: sharp.height });
      this.sharpenView = { status: 'idle', slow: false, sharpened: true };
      host.reloaded(sharp, analysis);
    } catch (err) {
      if (seq !== this.seq) return;
      this.sharpenJob = null;
      // A cancelled request leaves everything as it was; a missing model takes the offer away.
      const kind = failureKind(err);
      if (kind === 'unavailable') this.upscaleMissing = true;
      if (kind !== 'cancelled') host.log('photo.sharpenFailed', { message: shortMessage(err) });
      this.setSharpen({ status: kind === 'failed' || kind === 'invalid' ? 'failed' : 'idle', slow: false });
    } finally {
      stopSlow();
    }
  }

  /** Loads the picture as it was before sharpening. */
  async undoSharpen(): Promise<void> {
    const engine = this.host.engine();
    const small = this.small;
    if (!engine || !small || !this.sharpenView.sharpened) return;
    const seq = ++this.seq;
    const analysis = await engine.load(copy(small), 1);
    if (seq !== this.seq) return;
    this.sharpenView = { status: 'idle', slow: false, sharpened: false };
    this.host.reloaded(copy(small), analysis);
  }

  private setRemoval(view: Partial<RemovalView>): void {
    const layer = this.layer;
    this.removalView = {
      ...this.removalView,
      ...view,
      painted: !!layer && !layer.empty,
      canUndo: this.steps.canUndo,
      canRedo: this.steps.canRedo,
      version: this.removalView.version + 1,
    };
    this.host.changed();
  }

  /** Opens painting over what to remove: the picture is fetched at up to 3,000 pixels, turned. */
  async openRemoval(): Promise<void> {
    const engine = this.host.engine();
    if (!engine) return;
    const rotation = this.host.rotation();
    this.setRemoval({ open: true });
    if (this.working?.rotation === rotation) return;
    const seq = ++this.seq;
    this.setRemoval({ status: 'working' });
    try {
      const picture = await engine.picture(rotation, REMOVAL_PICTURE_SIDE);
      if (seq !== this.seq) return;
      this.working = { picture, rotation };
      const size = paintSize(picture.width, picture.height, REMOVAL_MASK_SIDE);
      this.layer = new PaintLayer(size.width, size.height, 1);
      this.setRemoval({ status: 'idle' });
    } catch (err) {
      if (seq !== this.seq) return;
      this.host.log('photo.removeFailed', { message: shortMessage(err) });
      this.setRemoval({ status: 'failed' });
    }
  }

  closeRemoval(): void {
    this.cancel();
    this.setRemoval({ open: false, status: 'idle', slow: false });
  }

  setRemovalBrush(patch: { size?: BrushSize; growth?: Growth }): void {
    this.setRemoval(patch);
  }

  /** The painted mask (255 where painted), for drawing over the picture. */
  removalMask(): { width: number; height: number; data: Uint8Array } | null {
    return this.layer ? { width: this.layer.width, height: this.layer.height, data: this.layer.data } : null;
  }

  /** One stroke through points given as fractions of the turned picture. */
  paintRemoval(points: readonly (readonly [number, number])[]): void {
    const layer = this.layer;
    if (!layer || points.length === 0) return;
    const r = brushRadius(this.removalView.size, REMOVAL_RADII, layer.width, layer.height);
    layer.stroke(points.map(([x, y]) => [x * layer.width, y * layer.height] as const), r, PAINT);
    this.setRemoval({});
  }

  /**
   * A smart-selection mask (of the turned picture) used as the removal mask:
   * it replaces the paint, and Fill removes what it covers.
   */
  paintFromSelection(selection: Mask): void {
    const layer = this.layer;
    if (!layer || selection.width < 1 || selection.height < 1 || selection.data.length !== selection.width * selection.height) return;
    const sized = enlargeMask(selection, layer.width, layer.height);
    for (let i = 0; i < sized.length; i++) layer.data[i] = sized[i]! >= 128 ? PAINT : 0;
    this.setRemoval({});
  }

  clearRemovalPaint(): void {
    this.layer?.data.fill(0);
    this.setRemoval({});
  }

  /**
   * Fills what was painted. `displayScale` is the on-screen size of one
   * picture pixel: the mask grows by at least one screen pixel's worth.
   */
  async fill(displayScale: number): Promise<void> {
    const { host } = this;
    const engine = host.engine();
    const working = this.working, layer = this.layer;
    if (!engine || !working || !layer || layer.empty || this.removalView.status === 'working') return;
    const { picture, rotation } = working;
    const region = removalRegion({ width: layer.width, height: layer.height, data: layer.data }, picture.width, picture.height, this.removalView.growth, displayScale);
    if (!region) return;
    const { box, mask } = region;
    const before = cutBlock(picture, box);
    const seq = ++this.seq;
    this.setRemoval({ status: 'working', slow: false });
    const stopSlow = slowAfter(host.timers, () => seq === this.seq && this.setRemoval({ slow: true }));
    try {
      const filled = await this.filled(before, mask, seq);
      if (filled === null || seq !== this.seq) return;
      const after = mergeFilled(before, filled, mask);
      pasteBlock(picture, box.x, box.y, after);
      this.steps.add({ rotation, x: box.x, y: box.y, before, after });
      layer.data.fill(0);
      await this.patch(rotation, box.x, box.y, after);
      if (seq !== this.seq) return;
      host.log('photo.removed', { width: box.width, height: box.height });
      this.setRemoval({ status: 'idle', slow: false });
    } catch (err) {
      if (seq !== this.seq) return;
      host.log('photo.removeFailed', { message: shortMessage(err) });
      this.setRemoval({ status: 'failed', slow: false });
    } finally {
      stopSlow();
    }
  }

  /** The model's fill of the block, or the session's inpainting when the model is not there; null when cancelled. */
  private async filled(block: Picture, mask: Uint8Array, seq: number): Promise<{ width: number; height: number; data: ArrayLike<number> } | null> {
    const { host } = this;
    if (host.ai && host.removalModel) {
      try {
        const { job, done } = host.ai.removeObject(copy(block), { data: mask.slice() });
        this.removeJob = job;
        return await done;
      } catch (err) {
        if (failureKind(err) === 'cancelled') return null;
        if (failureKind(err) !== 'unavailable') throw err;
      } finally {
        this.removeJob = null;
      }
    }
    if (seq !== this.seq) return null;
    return host.engine()!.inpaint(copy(block), { width: block.width, height: block.height, data: mask.slice() });
  }

  private async patch(rotation: number, x: number, y: number, block: Picture): Promise<void> {
    const display = await this.host.engine()!.patch(rotation, x, y, copy(block), PATCH_DISPLAY_SIDE);
    this.host.patched(display);
  }

  async undoRemoval(): Promise<void> {
    await this.replay(this.steps.undo(), 'before');
  }

  async redoRemoval(): Promise<void> {
    await this.replay(this.steps.redo(), 'after');
  }

  private async replay(step: RemovalStep | null, side: 'before' | 'after'): Promise<void> {
    if (!step || !this.host.engine()) return;
    const block = step[side];
    if (this.working?.rotation === step.rotation) pasteBlock(this.working.picture, step.x, step.y, block);
    else this.working = null;
    this.setRemoval({});
    try {
      await this.patch(step.rotation, step.x, step.y, block);
    } catch (err) {
      this.host.log('photo.removeFailed', { message: shortMessage(err) });
      this.setRemoval({ status: 'failed' });
    }
  }

  /** A new rotation: the removal picture is fetched again when needed. */
  turned(): void {
    if (this.working && this.working.rotation !== this.host.rotation()) {
      this.working = null;
      this.layer = null;
      if (this.removalView.open) this.setRemoval({ open: false });
    }
  }

  cancel(): void {
    this.seq++;
    if (this.sharpenJob !== null) this.host.ai?.cancel(this.sharpenJob);
    if (this.removeJob !== null) this.host.ai?.cancel(this.removeJob);
    this.sharpenJob = this.removeJob = null;
  }
}
