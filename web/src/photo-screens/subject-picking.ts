// Picking the subject by clicks: the turned picture at 1,024 pixels is
// prepared for the selection model once per picture and rotation; each click
// adds a keep or leave-out point (the last 31 are kept, with undo and redo)
// and asks for a mask, of which only the newest answer is used.
import type { Mask } from '../photo/background';
import { maskBox } from './object-removal';
import type { Crop } from './screen-state';
import { failureKind, shortMessage, type ToolHost } from './tool-host';

export const PICK_PICTURE_SIDE = 1024;
export const MAX_PICK_POINTS = 31;

export type PickStatus = 'off' | 'unavailable' | 'preparing' | 'ready';

export interface PickPoint {
  /** Fractions of the turned picture. */
  x: number;
  y: number;
  keep: boolean;
}

export interface PickView {
  status: PickStatus;
  points: readonly PickPoint[];
  canUndo: boolean;
  canRedo: boolean;
  /** A mask was picked and is in use. */
  picked: boolean;
}

/** The box of mask pixels ≥ 128 widened by round(0.01 × longer side) on each side, as fractions. */
export function selectionCrop(mask: Mask): Crop | null {
  const { width, height, data } = mask;
  const box = maskBox(data, width, height);
  if (!box) return null;
  const pad = Math.round(0.01 * Math.max(width, height));
  const left = Math.max(0, box.x - pad), top = Math.max(0, box.y - pad);
  const right = Math.min(width, box.x + box.width + pad), bottom = Math.min(height, box.y + box.height + pad);
  return { x: left / width, y: top / height, width: (right - left) / width, height: (bottom - top) / height };
}

export class SubjectPicking {
  view: PickView = { status: 'off', points: [], canUndo: false, canRedo: false, picked: false };
  private prepared: { key: string; job: number; width: number; height: number } | null = null;
  private preparing: string | null = null;
  /** The picture key the points belong to. */
  private pointsFor = '';
  private history: PickPoint[][] = [[]];
  private at = 0;
  private asked = 0;

  constructor(
    private readonly host: ToolHost,
    /** Takes the picked mask and the selection's crop. */
    private readonly use: (mask: Mask, crop: Crop) => void,
  ) {}

  private set(view: Partial<PickView>): void {
    const points = this.history[this.at]!;
    this.view = { ...this.view, ...view, points, canUndo: this.at > 0, canRedo: this.at < this.history.length - 1 };
    this.host.changed();
  }

  /** Prepares the picture as turned now, once per picture and rotation. */
  async start(): Promise<void> {
    const { host } = this;
    const engine = host.engine();
    const key = host.key();
    if (this.prepared?.key === key || this.preparing === key) return;
    if (!host.ai || !engine) {
      this.set({ status: 'unavailable' });
      return;
    }
    this.preparing = key;
    this.prepared = null;
    if (this.pointsFor !== key) {
      this.pointsFor = key;
      this.history = [[]];
      this.at = 0;
    }
    this.set({ status: 'preparing', picked: false });
    try {
      const picture = await engine.picture(host.rotation(), PICK_PICTURE_SIDE);
      if (this.preparing !== key) return;
      const { job, done } = host.ai.selectPrepare(picture);
      await done;
      if (this.preparing !== key) return;
      this.preparing = null;
      this.prepared = { key, job, width: picture.width, height: picture.height };
      this.set({ status: 'ready' });
      if (this.history[this.at]!.length > 0) void this.ask();
    } catch (err) {
      if (this.preparing !== key) return;
      this.preparing = null;
      this.fail(err);
    }
  }

  private fail(err: unknown): void {
    if (failureKind(err) === 'cancelled') {
      this.set({ status: 'off' });
      return;
    }
    this.host.log('photo.pick.unavailable', { message: shortMessage(err) });
    this.set({ status: 'unavailable' });
  }

  /** A click: a keep point, or a point to leave out. */
  click(x: number, y: number, keep: boolean): void {
    if (!(Number.isFinite(x) && Number.isFinite(y))) return;
    const point = { x: Math.min(1, Math.max(0, x)), y: Math.min(1, Math.max(0, y)), keep };
    const next = [...this.history[this.at]!, point].slice(-MAX_PICK_POINTS);
    this.history = [...this.history.slice(0, this.at + 1), next];
    this.at++;
    this.set({});
    void this.ask();
  }

  undo(): void {
    if (this.at === 0) return;
    this.at--;
    this.set({});
    void this.ask();
  }

  redo(): void {
    if (this.at >= this.history.length - 1) return;
    this.at++;
    this.set({});
    void this.ask();
  }

  private async ask(): Promise<void> {
    const prepared = this.prepared;
    const ai = this.host.ai;
    const points = this.history[this.at]!;
    if (!prepared || !ai || points.length === 0) return;
    const asked = ++this.asked;
    try {
      const { mask } = await ai.selectMask(prepared.job, {
        points: points.map((p) => ({ x: p.x * prepared.width, y: p.y * prepared.height, keep: p.keep })),
      });
      if (asked !== this.asked || prepared !== this.prepared) return;
      const picked: Mask = { width: mask.width, height: mask.height, data: new Uint8Array(mask.data) };
      const crop = selectionCrop(picked);
      if (!crop) return;
      this.use(picked, crop);
      this.set({ picked: true });
    } catch (err) {
      if (asked !== this.asked || prepared !== this.prepared) return;
      // The prepared picture is gone: prepare it again, keeping the points.
      if (failureKind(err) === 'invalid') {
        this.prepared = null;
        void this.start();
        return;
      }
      this.fail(err);
    }
  }

  /** A new picture or rotation: the points go and the next start prepares again. */
  reset(): void {
    this.prepared = null;
    this.preparing = null;
    this.pointsFor = '';
    this.history = [[]];
    this.at = 0;
    this.asked++;
    this.view = { status: this.view.status === 'unavailable' ? 'unavailable' : 'off', points: [], canUndo: false, canRedo: false, picked: false };
  }
}
