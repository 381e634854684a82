// Picking by clicks: the turned picture at 1,024 pixels is prepared for the
// selection model once per picture and rotation; each click adds a keep or
// leave-out point (the last 31 are kept) and a drawn box replaces the box,
// with undo and redo; each change asks for a mask, of which only the newest
// answer is used. Hovering asks for a preview of a single keep point, one
// request at a time. What is picked is the subject to keep, or (with the
// target "removal") an object to remove from the picture.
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

/** A drawn box, as fractions of the turned picture. */
export interface PickBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** What the picked mask is for: the subject to keep, or an object to remove. */
export type PickTarget = 'subject' | 'removal';

interface Prompt {
  points: readonly PickPoint[];
  box: PickBox | null;
}

/** A box narrower or lower than this (a fraction of the picture) is taken as a click. */
export const MIN_BOX_SIDE = 0.01;

export interface PickView {
  status: PickStatus;
  target: PickTarget;
  points: readonly PickPoint[];
  box: PickBox | null;
  /** The newest picked mask, drawn over the picture. */
  mask: Mask | null;
  /** The hover preview's mask, while the pointer rests on the picture. */
  hover: Mask | null;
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
  view: PickView = { status: 'off', target: 'subject', points: [], box: null, mask: null, hover: null, canUndo: false, canRedo: false, picked: false };
  private prepared: { key: string; job: number; width: number; height: number } | null = null;
  private preparing: string | null = null;
  /** The picture key the points belong to. */
  private pointsFor = '';
  private history: Prompt[] = [EMPTY];
  private at = 0;
  private asked = 0;
  /** The hover request in flight, the newest point waiting behind it, and whether a failure ended the preview. */
  private hovering = false;
  private hoverNext: { x: number; y: number } | null = null;
  private hoverSeq = 0;
  private hoverOff = false;
  /** The picture was prepared again after an "invalid" answer, and no mask has come since. */
  private preparedAgain = false;

  constructor(
    private readonly host: ToolHost,
    /** Takes the picked subject mask and the selection's crop. */
    private readonly use: (mask: Mask, crop: Crop) => void,
    /** Takes a mask picked as an object to remove. */
    private readonly remove: (mask: Mask) => void = () => {},
  ) {}

  private set(view: Partial<PickView>): void {
    const { points, box } = this.history[this.at]!;
    this.view = { ...this.view, ...view, points, box, canUndo: this.at > 0, canRedo: this.at < this.history.length - 1 };
    this.host.changed();
  }

  private clearPrompts(): void {
    this.history = [EMPTY];
    this.at = 0;
    this.asked++;
  }

  /** Picks for the subject or for removal; changing it starts a new prompt. */
  setTarget(target: PickTarget): void {
    if (target === this.view.target) return;
    this.clearPrompts();
    this.endHover();
    this.set({ target, mask: null, picked: false });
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
      this.clearPrompts();
    }
    this.hoverOff = false;
    this.set({ status: 'preparing', picked: false, mask: null, hover: null });
    try {
      const picture = await engine.picture(host.rotation(), PICK_PICTURE_SIDE);
      if (this.preparing !== key) return;
      const { job, done } = host.ai.selectPrepare(picture);
      await done;
      if (this.preparing !== key) return;
      this.preparing = null;
      this.prepared = { key, job, width: picture.width, height: picture.height };
      this.set({ status: 'ready' });
      if (asksFor(this.history[this.at]!)) void this.ask();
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

  private push(next: Prompt): void {
    this.history = [...this.history.slice(0, this.at + 1), next];
    this.at++;
    this.set({});
    void this.ask();
  }

  /** A click: a keep point, or a point to leave out. */
  click(x: number, y: number, keep: boolean): void {
    if (!(Number.isFinite(x) && Number.isFinite(y))) return;
    const point = { x: unit(x), y: unit(y), keep };
    const now = this.history[this.at]!;
    this.push({ points: [...now.points, point].slice(-MAX_PICK_POINTS), box: now.box });
  }

  /** A box drawn from one corner to the other: it replaces the box. A box too small to hold anything is a click at its start. */
  drawBox(x0: number, y0: number, x1: number, y1: number, keep = true): void {
    if (![x0, y0, x1, y1].every(Number.isFinite)) return;
    const left = unit(Math.min(x0, x1)), right = unit(Math.max(x0, x1));
    const top = unit(Math.min(y0, y1)), bottom = unit(Math.max(y0, y1));
    if (right - left < MIN_BOX_SIDE || bottom - top < MIN_BOX_SIDE) {
      this.click(x0, y0, keep);
      return;
    }
    this.push({ points: this.history[this.at]!.points, box: { x: left, y: top, width: right - left, height: bottom - top } });
  }

  /**
   * The pointer rests at (x, y): a preview of what a keep point there would
   * pick. One request at a time; while it runs only the newest point waits.
   * A failure ends the preview until the picture is prepared again.
   */
  hover(x: number, y: number): void {
    if (!this.prepared || !this.host.ai || this.hoverOff || !(Number.isFinite(x) && Number.isFinite(y))) return;
    this.hoverNext = { x: unit(x), y: unit(y) };
    if (!this.hovering) void this.askHover();
  }

  /** The pointer left the picture: the preview goes. */
  endHover(): void {
    this.hoverNext = null;
    this.hoverSeq++;
    if (this.view.hover) this.set({ hover: null });
  }

  private async askHover(): Promise<void> {
    const prepared = this.prepared;
    const ai = this.host.ai;
    const at = this.hoverNext;
    if (!prepared || !ai || !at) return;
    this.hoverNext = null;
    this.hovering = true;
    const seq = this.hoverSeq;
    try {
      const { mask } = await ai.selectMask(prepared.job, { points: [{ x: at.x * prepared.width, y: at.y * prepared.height, keep: true }] });
      this.hovering = false;
      if (prepared !== this.prepared) return;
      if (seq === this.hoverSeq) this.set({ hover: { width: mask.width, height: mask.height, data: new Uint8Array(mask.data) } });
      if (this.hoverNext) void this.askHover();
    } catch {
      this.hovering = false;
      this.hoverNext = null;
      this.hoverOff = true;
      if (this.view.hover) this.set({ hover: null });
    }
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
    const prompt = this.history[this.at]!;
    const target = this.view.target;
    if (!prepared || !ai || !asksFor(prompt)) return;
    const asked = ++this.asked;
    const { width, height } = prepared;
    try {
      const { mask } = await ai.selectMask(prepared.job, {
        points: prompt.points.map((p) => ({ x: p.x * width, y: p.y * height, keep: p.keep })),
        ...(prompt.box ? { rect: { x: prompt.box.x * width, y: prompt.box.y * height, width: prompt.box.width * width, height: prompt.box.height * height } } : {}),
      });
      if (asked !== this.asked || prepared !== this.prepared) return;
      const picked: Mask = { width: mask.width, height: mask.height, data: new Uint8Array(mask.data) };
      const crop = selectionCrop(picked);
      if (!crop) return;
      this.preparedAgain = false;
      if (target === 'removal') this.remove(picked);
      else this.use(picked, crop);
      this.set({ picked: true, mask: picked });
    } catch (err) {
      if (asked !== this.asked || prepared !== this.prepared) return;
      // The prepared picture is gone: prepare it again, keeping the points —
      // once; a prompt refused again from a fresh preparation is a failure, not a loop.
      if (failureKind(err) === 'invalid' && !this.preparedAgain) {
        this.preparedAgain = true;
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
    this.clearPrompts();
    this.preparedAgain = false;
    this.hoverNext = null;
    this.hoverSeq++;
    this.view = { ...this.view, status: this.view.status === 'unavailable' ? 'unavailable' : 'off', points: [], box: null, mask: null, hover: null, canUndo: false, canRedo: false, picked: false };
  }
}

const EMPTY: Prompt = Object.freeze({ points: [], box: null });
const unit = (v: number) => Math.min(1, Math.max(0, v));
/** A prompt asks for a mask once it has a point or a box. */
const asksFor = (p: Prompt) => p.points.length > 0 || p.box !== null;
