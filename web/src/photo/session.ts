/**
 * The picture session: the picture being charted, its layers, turned and
 * enlarged copies, masks, and the queue of photo runs (one running, one
 * waiting, the newest wins). Runs work in 12 ms slices, giving the event loop
 * a turn between them so a newer run or a cancel is seen.
 */
import { designInfo, drawDesignChecked, embroideryErrorText, EmbroideryReadError, readEmbroideryDesign } from '../imports';
import type { Mask } from './background';
import { composePictures } from './compose';
import { convertPhotoToChart, type PhotoPasses } from './convert';
import { faceInput } from './face-input';
import { inpaintPicture } from './inpaint';
import { checkPicture, type RgbaPicture } from './picture-checks';
import { analysePicture, enlargeFactor, enlargePicture, patchPicture, scaledCopy, turnPicture, type Picture } from './picture-ops';
import type { PhotoRunSettings } from './run-settings';
import { photoPasses } from './run-passes';
import type { PostAnswer, SessionRequest } from './session-messages';

/** Length of a run's time slice. */
export const SLICE_MS = 12;
/** Subject masks kept at once; the oldest goes first. */
export const MAX_SUBJECT_MASKS = 8;
/** Long edge of an embroidery design drawn for the session and for display. */
const EMBROIDERY_EDGE = 1200;
const EMBROIDERY_DISPLAY_EDGE = 900;
/** Recommended colour counts of the session's runs stop here. */
const RECOMMEND_CAP = 20;

export const NO_PICTURE = 'No picture loaded.';

/** A zero-delay turn of the event loop (a message round trip, not a timer, so no clamping). */
export function zeroDelay(): Promise<void> {
  if (typeof MessageChannel === 'undefined') return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

export interface SessionOptions {
  /** The run's passes; all of them unless given. */
  passes?: PhotoPasses;
  now?: () => number;
  pause?: () => Promise<void>;
}

interface Job {
  job: number;
  settings: PhotoRunSettings;
  recommend: boolean;
}

const ownPicture = (p: RgbaPicture): Picture => ({
  width: p.width,
  height: p.height,
  data: p.data instanceof Uint8ClampedArray ? p.data : new Uint8ClampedArray(p.data.buffer, p.data.byteOffset, p.data.length),
});

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

export class PictureSession {
  private image: Picture | null = null;
  private readonly layers = new Map<number, Picture>();
  private turned: { rotation: number; picture: Picture } | null = null;
  private enlarged: { rotation: number; width: number; height: number; picture: Picture } | null = null;
  private readonly subjects = new Map<number, Mask>();
  private protect: { id: number; mask: Mask; eyes: unknown } | null = null;
  private edges: { id: number; mask: Mask } | null = null;
  private pending: Job | null = null;
  private active: number | null = null;
  private readonly cancelled = new Set<number>();
  private working = false;
  private readonly now: () => number;
  private readonly pause: () => Promise<void>;

  constructor(
    private readonly post: PostAnswer,
    private readonly options: SessionOptions = {},
  ) {
    this.now = options.now ?? (() => performance.now());
    this.pause = options.pause ?? zeroDelay;
  }

  /** Handles one message; never throws (a failure is an `error` answer). */
  receive(message: SessionRequest): void {
    const seq = (message as { seq?: unknown } | null)?.seq;
    const tag = typeof seq === 'number' ? { seq } : {};
    const reply: PostAnswer = (answer, transfer) => this.post({ ...answer, ...tag }, transfer);
    try {
      if (!message || typeof message !== 'object') throw new Error('Unknown picture request.');
      this.handle(message, reply);
    } catch (err) {
      reply({ type: 'error', message: messageOf(err), ...requestField(message) }, []);
    }
  }

  private handle(m: SessionRequest, reply: PostAnswer): void {
    switch (m.type) {
      case 'load': {
        this.stopJobs();
        checkPicture(m.image);
        const picture = ownPicture(m.image);
        this.image = picture;
        this.layers.clear();
        if (m.layerId !== undefined) this.layers.set(m.layerId, picture);
        this.dropCopies();
        reply({ type: 'loaded', analysis: analysePicture(picture) }, []);
        return;
      }
      case 'addLayer':
        checkPicture(m.image);
        this.layers.set(m.id, ownPicture(m.image));
        reply({ type: 'layerAdded', id: m.id }, []);
        return;
      case 'dropLayer':
        this.layers.delete(m.id);
        return;
      case 'compose': {
        this.stopJobs();
        const picture = composePictures(m.plan, this.layers);
        this.image = picture;
        this.dropCopies();
        reply({ type: 'composed', analysis: analysePicture(picture), width: picture.width, height: picture.height }, []);
        return;
      }
      case 'loadEmbroidery':
        this.stopJobs();
        this.image = null;
        this.layers.clear();
        this.dropCopies();
        this.loadEmbroidery(m.name, m.bytes, reply);
        return;
      case 'run':
        this.queue({ job: m.job, settings: m.settings, recommend: !!m.recommend });
        return;
      case 'cancel':
        if (this.pending?.job === m.job) {
          this.pending = null;
          reply({ type: 'cancelled', job: m.job }, []);
        } else if (this.active === m.job) this.cancelled.add(m.job);
        return;
      case 'subjectInput':
      case 'picture': {
        const image = scaledCopy(this.turn(m.rotation), m.maxSide);
        reply({ type: m.type, id: m.id, image }, [image.data.buffer as ArrayBuffer]);
        return;
      }
      case 'faceInput': {
        const input = faceInput(this.turn(m.rotation), m.thresholds);
        reply({ type: 'faceInput', id: m.id, input }, [input.tensors.buffer as ArrayBuffer]);
        return;
      }
      case 'subjectMask':
        this.subjects.delete(m.id);
        // Masks are checked by the run that uses them: an error here would name no request.
        if (m.mask) {
          this.subjects.set(m.id, m.mask);
          while (this.subjects.size > MAX_SUBJECT_MASKS) this.subjects.delete(this.subjects.keys().next().value!);
        }
        return;
      case 'protect':
        this.protect = m.mask ? { id: m.id, mask: m.mask, eyes: m.eyes } : null;
        return;
      case 'edgeMask':
        this.edges = m.mask ? { id: m.id, mask: m.mask } : null;
        return;
      case 'inpaint': {
        checkPicture(m.image);
        const image = inpaintPicture(m.image, m.mask);
        reply({ type: 'picture', id: m.id, image }, [image.data.buffer as ArrayBuffer]);
        return;
      }
      case 'patch': {
        if (!this.image) throw new Error(NO_PICTURE);
        checkPicture(m.image);
        patchPicture(this.image, m.rotation, m.x, m.y, m.image);
        this.dropCopies();
        const display = scaledCopy(this.image, m.displayMaxSide);
        reply({ type: 'patched', id: m.id, display }, [display.data.buffer as ArrayBuffer]);
        return;
      }
      default:
        throw new Error(`Unknown picture request ${JSON.stringify(String((m as { type?: unknown }).type))}.`);
    }
  }

  private loadEmbroidery(name: string, bytes: Uint8Array, reply: PostAnswer): void {
    try {
      const design = readEmbroideryDesign(bytes, name);
      const picture = drawDesignChecked(design, { longEdge: EMBROIDERY_EDGE });
      const display = scaledCopy(picture, EMBROIDERY_DISPLAY_EDGE);
      this.image = { width: picture.width, height: picture.height, data: picture.data };
      const info = designInfo(design);
      reply(
        {
          type: 'loadedEmbroidery',
          analysis: analysePicture(this.image),
          info,
          width: picture.width,
          height: picture.height,
          display,
        },
        [display.data.buffer as ArrayBuffer],
      );
    } catch (err) {
      if (err instanceof EmbroideryReadError) throw new Error(embroideryErrorText(err));
      throw err;
    }
  }

  private turn(rotation: number): Picture {
    if (!this.image) throw new Error(NO_PICTURE);
    const r = ((Math.trunc(Number(rotation) || 0) % 4) + 4) % 4;
    // Nothing writes into a turned copy, so the unturned picture serves as its own.
    if (r === 0) return this.image;
    if (this.turned?.rotation !== r) this.turned = { rotation: r, picture: turnPicture(this.image, r) };
    return this.turned.picture;
  }

  private dropCopies(): void {
    this.turned = null;
    this.enlarged = null;
  }

  /** Marks the running job cancelled and drops the waiting one. */
  private stopJobs(): void {
    if (this.active !== null) this.cancelled.add(this.active);
    if (this.pending) {
      this.post({ type: 'cancelled', job: this.pending.job }, []);
      this.pending = null;
    }
  }

  private queue(job: Job): void {
    this.stopJobs();
    this.pending = job;
    if (!this.working) void this.work();
  }

  private async work(): Promise<void> {
    this.working = true;
    try {
      while (this.pending) {
        const job = this.pending;
        this.pending = null;
        this.active = job.job;
        try {
          await this.runJob(job);
        } catch (err) {
          this.post({ type: 'error', job: job.job, message: messageOf(err) }, []);
        } finally {
          this.active = null;
          this.cancelled.delete(job.job);
        }
      }
    } finally {
      this.working = false;
    }
  }

  private source(settings: PhotoRunSettings): RgbaPicture {
    const rotation = ((Math.trunc(Number(settings.rotation) || 0) % 4) + 4) % 4;
    const turned = this.turn(rotation);
    if (!settings.preEnlarge || (settings.mode ?? 'photo') !== 'photo') return turned;
    const cols = Number(settings.cols), rows = Number(settings.rows);
    if (!(Number.isInteger(cols) && Number.isInteger(rows) && cols >= 1 && rows >= 1 && cols <= 2000 && rows <= 2000)) return turned;
    const factor = enlargeFactor(turned.width, turned.height, cols, rows);
    if (factor === 1) return turned;
    const width = Math.max(1, Math.round(turned.width * factor)), height = Math.max(1, Math.round(turned.height * factor));
    const e = this.enlarged;
    if (!e || e.rotation !== rotation || e.width !== width || e.height !== height) {
      this.enlarged = { rotation, width, height, picture: enlargePicture(turned, factor) };
    }
    return this.enlarged!.picture;
  }

  private completed(settings: PhotoRunSettings): PhotoRunSettings {
    const out: PhotoRunSettings = { ...settings };
    if (settings.removeBackground && settings.backgroundMethod === 'subject') {
      out.subjectMask = settings.subjectMaskId !== undefined ? (this.subjects.get(settings.subjectMaskId) ?? null) : null;
    }
    if (this.protect && settings.keepDetailsId === this.protect.id && settings.keepSettings) {
      out.keepDetails = { mask: this.protect.mask, eyes: this.protect.eyes, simplify: settings.keepSimplify ?? 0, settings: settings.keepSettings };
    }
    if (settings.portrait && settings.subjectMaskId !== undefined) out.portraitSubject = this.subjects.get(settings.subjectMaskId) ?? null;
    if (settings.mode === 'lines' && settings.lines && typeof settings.lines === 'object') {
      out.lines = { ...settings.lines, edges: this.edges && this.edges.id === settings.edgeMaskId ? this.edges.mask : null };
    }
    return out;
  }

  private async runJob(job: Job): Promise<void> {
    const settings = this.completed(job.settings);
    const passes = this.options.passes ?? photoPasses;
    const source = this.source(settings);
    const convert = (picture: RgbaPicture, run: PhotoRunSettings) =>
      convertPhotoToChart(picture, run, { recommend: job.recommend, recommendCap: RECOMMEND_CAP, passes });
    const work = settings.portrait && passes.portraitRun ? passes.portraitRun(source, settings, convert) : convert(source, settings);
    let sliceStart = this.now();
    for (;;) {
      const step = work.next();
      if (step.done) {
        const result = step.value;
        this.post({ type: 'result', job: job.job, result }, [result.cells.buffer as ArrayBuffer]);
        return;
      }
      // A portrait step's end pauses at once, so a newer request is seen between steps.
      if (step.value?.pause || this.now() - sliceStart >= SLICE_MS) {
        await this.pause();
        sliceStart = this.now();
      }
      if (step.value && !step.value.pause) {
        this.post({ type: 'progress', job: job.job, stage: step.value.stage, fraction: step.value.fraction }, []);
      }
      if (this.cancelled.has(job.job)) {
        this.post({ type: 'cancelled', job: job.job }, []);
        return;
      }
    }
  }
}

/** The field that names a request in its error answer. */
function requestField(m: SessionRequest | null): Record<string, number> {
  if (!m || typeof m !== 'object') return {};
  if (m.type === 'subjectInput' || m.type === 'picture' || m.type === 'patch' || m.type === 'faceInput') return { [m.type]: m.id };
  if (m.type === 'inpaint') return { picture: m.id };
  if (m.type === 'run' || m.type === 'cancel') return { job: m.job };
  return {};
}
