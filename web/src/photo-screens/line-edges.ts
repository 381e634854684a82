// The edge mask a line drawing needs: the picture at 1,024 pixels goes to the
// outline model and its answer is stored in the session under a new id. A
// missing model leaves the screen in the full photo mode.
import { failureKind, shortMessage, slowAfter, type ToolHost } from './tool-host';

export type EdgeStatus = 'off' | 'unavailable' | 'finding' | 'ready';

export const EDGE_PICTURE_SIDE = 1024;

export interface EdgeView {
  status: EdgeStatus;
  slow: boolean;
}

export class LineEdges {
  view: EdgeView = { status: 'off', slow: false };
  /** The id the session holds the edge mask under, for `for`. */
  maskId = 0;
  private for = '';
  private job: number | null = null;
  private seq = 0;

  constructor(
    private readonly host: ToolHost,
    /** Called when the model is missing: the screen goes back to the full photo mode. */
    private readonly fallBack: () => void,
  ) {}

  private set(view: Partial<EdgeView>): void {
    this.view = { ...this.view, ...view };
    this.host.changed();
  }

  /** True while a line drawing still waits for its edge mask; starts finding it when needed. */
  pending(): boolean {
    const key = this.host.key();
    if (this.for === key && this.maskId) return false;
    if (this.for === key && this.view.status === 'finding') return true;
    if (this.view.status === 'unavailable') return false;
    void this.find(key);
    return true;
  }

  private async find(key: string): Promise<void> {
    const { host } = this;
    const engine = host.engine();
    this.stop();
    this.for = key;
    this.maskId = 0;
    const seq = ++this.seq;
    if (!host.ai || !engine) {
      this.unavailable('noService');
      return;
    }
    this.view = { status: 'finding', slow: false };
    const stopSlow = slowAfter(host.timers, () => seq === this.seq && this.set({ slow: true }));
    try {
      const picture = await engine.picture(host.rotation(), EDGE_PICTURE_SIDE);
      if (seq !== this.seq) return;
      const { job, done } = host.ai.outline(picture);
      this.job = job;
      const mask = await done;
      if (seq !== this.seq) return;
      this.job = null;
      const id = host.newMaskId();
      engine.setEdgeMask(id, { width: mask.width, height: mask.height, data: new Uint8Array(mask.data) });
      this.maskId = id;
      this.set({ status: 'ready', slow: false });
    } catch (err) {
      if (seq !== this.seq) return;
      this.job = null;
      if (failureKind(err) === 'cancelled') {
        this.for = '';
        this.set({ status: 'off', slow: false });
        return;
      }
      this.unavailable(shortMessage(err));
    } finally {
      stopSlow();
    }
  }

  private unavailable(reason: string): void {
    this.host.log('photo.lines.unavailable', { reason });
    this.view = { status: 'unavailable', slow: false };
    this.fallBack();
    this.host.changed();
  }

  /** A new picture or rotation: the running request stops and the mask is found again when wanted. */
  reset(): void {
    this.stop();
    this.seq++;
    this.for = '';
    this.maskId = 0;
    if (this.view.status !== 'unavailable') this.view = { status: 'off', slow: false };
  }

  private stop(): void {
    if (this.job !== null) this.host.ai?.cancel(this.job);
    this.job = null;
  }

  dispose(): void {
    this.stop();
    this.seq++;
  }
}
