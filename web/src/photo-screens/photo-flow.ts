// One photo screen's work: reading the picture into its own picture engine,
// the screen state, the live preview runs with the colour recommendation,
// and "Make my chart". The view reads its snapshot and calls its actions.
import type { PhotoChartResult, PhotoRunSettings, PictureAnalysis, PictureDecoder } from '../photo';
import { createPictureEngine, loadFirstPicture, photoDecodeMessage, readPictureFile, type Arrangement } from '../photo';
import { PictureEngine, REPLACED_ARRANGEMENT, type LoadedEmbroidery } from '../photo/engine-client';
import type { EmbroideryInfo } from '../photo/session-messages';
import { EmbroideryReadError, embroideryRefusalText, recogniseEmbroidery } from '../imports';
import { lassoIsValid, type Mask } from '../photo/background';
import { scaledCopy, turnPicture, type Picture } from '../photo/picture-ops';
import type { Face } from '../services/faceDecode';
import type { Lookup } from '../strings';
import type { YarnLine } from '../yarn/library';
import { yarnCatalog } from './yarn-choice';
import { stashCatalog, stashColourLimit } from './stash-choice';
import type { StashCandidate } from '../yarn/stash-entries';
import { keptEyes, protectMask, screenFaces, type FaceStatus, type KeepStroke, type ProtectMask, type ScreenFace } from './keep-details';
import { KEEP_RADII, KeepBrush, protectedShare, strokeDiscs, type KeepMode } from './keep-brush';
import type { BrushSize } from './mask-brush';
import { chartSize, lockedAspect, lockedCrop, outlineCrop, type ChartSize, type PictureShape } from './chart-size';
import { hasStitches } from './make-chart';
import { SHARPEN_MAX_SIDE } from './picture-edits';
import { PREVIEW_DEBOUNCE_MS, PreviewRunner, type PreviewState, type Timers } from './preview-runner';
import { addToSet, arrangeSet, baseName, changeLayer, compositionPlan, firstSet, removeFromSet, setPixels, type PictureSet } from './picture-set';
import { buildRunSettings, isFlatArtwork, recommendationKey, runKey, type PictureFacts } from './run-record';
import { clampColors, takeRecommendation, WHOLE, type Crop, type PhotoScreenState } from './screen-state';
import { LineEdges, type EdgeView } from './line-edges';
import { PictureEdits, type RemovalView, type SharpenView } from './picture-edits';
import { SubjectPicking, type PickView } from './subject-picking';
import { judgeSubject, SubjectTouchUp, type TouchUpView } from './subject-touch-up';
import type { PictureAi, ToolHost } from './tool-host';

/** The longest side of the picture the crop step shows. */
const SHOWN_MAX_SIDE = 480;

export type FlowPhase = 'empty' | 'opening' | 'error' | 'ready';

export interface FlowSnapshot {
  phase: FlowPhase;
  error: string | null;
  name: string;
  state: PhotoScreenState;
  facts: PictureFacts | null;
  /** The picture as the crop step shows it, turned. */
  shown: Picture | null;
  size: ChartSize | null;
  preview: PreviewState;
  /** "Nothing is left to stitch" is showing. */
  nothingLeft: boolean;
  faceStatus: FaceStatus;
  faces: readonly ScreenFace[];
  /** The subject is being found: the preview keeps the last result meanwhile. */
  findingSubject: boolean;
  /** Finding the subject failed: the background is found by its colour. */
  subjectFellBack: boolean;
  /** A clear subject was found (null before an answer): without one the whole picture is kept. */
  subjectFound: boolean | null;
  /** Kept details are on; `keepChosen` once the user switched them. */
  keep: boolean;
  keepChosen: boolean;
  tools: ToolViews;
  /** The pictures arranged into the one charted. */
  set: PictureSet | null;
  /** An added picture is being read. */
  adding: boolean;
  /** What the open embroidery design is; null for a picture. */
  embroidery: EmbroideryInfo | null;
  keepBrush: KeepBrushView;
}

export interface KeepBrushView {
  mode: KeepMode;
  size: BrushSize;
  canUndo: boolean;
  canRedo: boolean;
  /** Most of the picture is protected: little is left to simplify. */
  mostlyProtected: boolean;
  /** Changes with every protect mask sent. */
  version: number;
}

/** What the picture tools show. */
export interface ToolViews {
  touchUp: TouchUpView;
  /** A subject mask is there to touch up. */
  canTouchUp: boolean;
  pick: PickView;
  edges: EdgeView;
  sharpen: SharpenView & { offered: boolean };
  removal: RemovalView;
}

/** The subject finder as the screens use it. */
export interface SubjectFinder {
  find(picture: { width: number; height: number; data: ArrayBufferView }): { job: number; done: Promise<{ mask: { width: number; height: number; data: Uint8Array }; rawMax?: number }> };
  cancel(job: number): void;
  release(): void;
}

/** The longest side of the picture the subject finder is given. */
export const SUBJECT_MAX_SIDE = 1024;

/** The face finder as the screens use it. */
export interface FaceFinder {
  find(plan: { runs: unknown[]; tensors: Float32Array; width: number; height: number }, options?: { minFacePercent?: number }): Promise<Face[]>;
  release(): void;
}

export interface FlowDeps {
  t: Lookup;
  platform: string;
  log(event: string, fields?: Record<string, unknown>): void;
  decoder?: PictureDecoder;
  createEngine?: () => PictureEngine;
  timers?: Timers;
  /** The face finder; null where the shell has none. */
  faces?: FaceFinder | null;
  /** The configuration's switch for finding faces. */
  faceDetection?: boolean;
  minFacePercent?: number;
  now?: () => number;
  /** The subject finder; null where the shell has none. */
  subject?: SubjectFinder | null;
  /** The yarn lines by id, for matching colours to them. */
  findYarnLine?: (id: string) => YarnLine | undefined;
  /** The usable shades of the user's stash ("My stash"). */
  stashShades?: () => readonly StashCandidate[];
  /** The image models (selection, outline, upscale, object removal); null where the shell has none. */
  ai?: PictureAi | null;
  /** The configuration's kept-details settings and the simplify step plain photos start on. */
  keepSettings?: Record<string, unknown>;
  keepSimplify?: number;
  /** Above this percentage of protected mask "Most of the picture is protected" shows. */
  mostlyProtectedPercent?: number;
  /** Shows a short notice. */
  toast?(message: string): void;
  /** The configuration's switch for the object-removal model (inpainting without it). */
  removalModel?: boolean;
}

export class PhotoFlow {
  private snapshot: FlowSnapshot;
  private readonly listeners = new Set<() => void>();
  private engine: PictureEngine | null = null;
  private runner: PreviewRunner | null = null;
  private upright: Picture | null = null;
  private pictures = 0;
  private lastRecommendation = '';
  private disposed = false;
  private protectId = 0;
  readonly keepBrush = new KeepBrush();
  private protectShown: ProtectMask | null = null;
  private sentProtect = 0;
  private lookedFor = '';
  /** The subject mask sent for the picture and rotation of `subjectFor`. */
  private subjectMaskId = 0;
  private subjectFor = '';
  /** The subject key whose mask was picked by clicks. */
  private pickedFor = '';
  private subjectJob: number | null = null;
  /** Changes of the picture itself (sharpening, removed objects): part of the picture's key. */
  private edits = 0;
  /** Compositions of several pictures made for the current first picture. */
  private compositions = 0;
  private nextLayerId = 2;
  private composeTimer: unknown = null;
  private composeSeq = 0;
  /** The key of the composition the session holds ('' before the first). */
  private composedKey = '';
  /** The arrangement changed since the session's picture was composed: nothing runs. */
  private composeStale = false;
  private composeFailed = false;
  readonly touchUp: SubjectTouchUp;
  readonly picking: SubjectPicking;
  readonly edges: LineEdges;
  readonly pictureEdits: PictureEdits;
  private readonly timers: Timers;

  constructor(
    private readonly deps: FlowDeps,
    state: PhotoScreenState,
  ) {
    this.snapshot = {
      phase: 'empty', error: null, name: '', state, facts: null, shown: null, size: null, preview: { kind: 'idle' }, nothingLeft: false,
      faceStatus: 'off', faces: [], keep: false, keepChosen: false, findingSubject: false, subjectFellBack: false, subjectFound: null,
      tools: null as unknown as ToolViews,
      set: null,
      adding: false,
      embroidery: null,
      keepBrush: { mode: 'protect', size: 'medium', canUndo: false, canRedo: false, mostlyProtected: false, version: 0 },
    };
    this.timers = deps.timers ?? { set: (fn, ms) => setTimeout(fn, ms), clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) };
    const host: ToolHost = {
      engine: () => this.engine,
      ai: deps.ai ?? null,
      key: () => `${this.pictureKey}:${this.snapshot.state.rotation}`,
      rotation: () => this.snapshot.state.rotation,
      timers: this.timers,
      log: (event, fields) => deps.log(event, fields),
      changed: () => this.toolsChanged(),
      newMaskId: () => ++this.protectId,
    };
    this.touchUp = new SubjectTouchUp(() => this.toolsChanged(), (mask) => this.useSubjectMask(mask));
    this.picking = new SubjectPicking(
      host,
      (mask, crop) => this.usePicked(mask, crop),
      (mask) => this.pictureEdits.paintFromSelection(mask),
    );
    this.edges = new LineEdges(host, () => this.change({ mode: 'full' }));
    this.pictureEdits = new PictureEdits({
      ...host,
      reloaded: (picture, analysis) => this.reloaded(picture, analysis),
      patched: (display) => this.pictureChanged(display),
      removalModel: deps.removalModel !== false,
    });
    this.snapshot.tools = this.toolViews();
    // Background removal starts with subject finding where there is a finder.
    if (deps.subject) this.snapshot.state = { ...state, backgroundMethod: 'subject' };
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): FlowSnapshot => this.snapshot;

  private patch(next: Partial<FlowSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...next };
    for (const l of [...this.listeners]) l();
  }

  get opening(): boolean {
    return this.snapshot.phase === 'opening';
  }

  /** Reads a picture file; a refusal shows its text and keeps nothing of it. */
  async open(name: string, bytes: Uint8Array): Promise<void> {
    if (this.disposed) return;
    const before = this.snapshot.phase;
    this.patch({ phase: 'opening', error: null });
    const seq = ++this.pictures;
    try {
      if (recogniseEmbroidery(bytes, name)) {
        await this.openEmbroidery(name, bytes, seq);
        return;
      }
      const photo = await readPictureFile(bytes, name, null, this.deps.decoder);
      if (seq !== this.pictures || this.disposed) return;
      const shown = scaledCopy(photo.image, SHOWN_MAX_SIDE);
      const flatArtwork = isFlatArtwork(photo.image);
      const { width, height } = photo.image;
      // Loading may move the pixels to the worker: a small picture is kept aside first, for sharpening.
      const kept = Math.max(width, height) <= SHARPEN_MAX_SIDE ? { width, height, data: new Uint8ClampedArray(photo.image.data) } : null;
      const engine = this.engine ?? this.deps.createEngine?.() ?? createPictureEngine();
      const loaded = await loadFirstPicture(engine, photo.image, { log: (e, f) => this.deps.log(e, f) });
      if (seq !== this.pictures || this.disposed) {
        if (this.disposed) loaded.engine.dispose();
        return;
      }
      this.deps.log('photo.opened', { width, height, colors: loaded.analysis.distinctColors });
      this.opened(name, loaded.engine, shown, this.factsOf(width, height, loaded.analysis, flatArtwork), {
        set: firstSet(name, width, height),
        kept: kept ?? { width, height, data: new Uint8ClampedArray(0) },
        embroidery: null,
      });
    } catch (err) {
      if (seq !== this.pictures || this.disposed) return;
      this.refuse(err, before);
    }
  }

  /** The new picture (or design) is in the engine: everything of the one before goes. */
  private opened(name: string, engine: PictureEngine, upright: Picture, facts: PictureFacts, with_: { set: PictureSet | null; kept: Picture; embroidery: EmbroideryInfo | null }): void {
    this.useEngine(engine);
    this.upright = upright;
    this.edits = 0;
    this.compositions = 0;
    this.nextLayerId = 2;
    this.stopComposing();
    this.composedKey = '';
    this.pictureEdits.opened(with_.kept);
    this.keepBrush.clear();
    this.forgetSubject();
    this.picking.reset();
    this.edges.reset();
    this.patch({
      phase: 'ready', name, facts, error: null, nothingLeft: false, faces: [], faceStatus: 'off', keepChosen: false, keep: false,
      set: with_.set, adding: false, embroidery: with_.embroidery,
    });
    this.sentProtect = 0;
    // A design starts with as many colours as it has colour blocks.
    const colors = with_.embroidery ? { colors: clampColors(with_.embroidery.colorBlocks), colorsChosen: false, recommended: null } : {};
    this.change({ rotation: 0, crop: WHOLE, lasso: null, pixelArt: false, ...colors });
    void this.lookForFaces();
  }

  /** Reads an embroidery design in the engine, drawn as a picture; a worker that fails for another reason than the design gives way to this thread. */
  private async openEmbroidery(name: string, bytes: Uint8Array, seq: number): Promise<void> {
    let engine = this.engine ?? this.deps.createEngine?.() ?? createPictureEngine();
    let loaded: LoadedEmbroidery;
    try {
      loaded = await engine.loadEmbroidery(name, bytes);
    } catch (err) {
      if (engine.mode !== 'worker' || (err instanceof Error && err.name === 'EmbroideryReadError') || seq !== this.pictures || this.disposed) throw err;
      this.deps.log('photo.workerFailed', { message: err instanceof Error ? err.message.slice(0, 80) : 'unknown' });
      engine.dispose();
      if (engine === this.engine) this.engine = null;
      engine = new PictureEngine({ createWorker: null });
      loaded = await engine.loadEmbroidery(name, bytes);
    }
    if (seq !== this.pictures || this.disposed) {
      if (this.disposed) engine.dispose();
      return;
    }
    const { info } = loaded;
    this.deps.log('photo.embroidery', { format: info.format, stitches: info.stitchCount, blocks: info.colorBlocks });
    const shown = scaledCopy(loaded.display, SHOWN_MAX_SIDE);
    // No sharpening for a drawn design: nothing small is kept.
    this.opened(name, engine, shown, this.factsOf(loaded.width, loaded.height, loaded.analysis, false), {
      set: null,
      kept: { width: loaded.width, height: loaded.height, data: new Uint8ClampedArray(0) },
      embroidery: info,
    });
    const skipped = (Array.isArray(info.skippedSections) && info.skippedSections.length > 0) ||
      (Array.isArray(info.warnings) && info.warnings.some((w) => (w as { kind?: unknown })?.kind === 'skippedSection'));
    if (skipped) this.deps.toast?.(this.deps.t('photo.embroidery.skipped'));
  }

  /** Shows why a picture cannot be used; a refused picture leaves the one already open as it was. */
  refuse(err: unknown, before: FlowPhase = this.snapshot.phase): void {
    const decodeFault = err instanceof Error && err.name === 'PhotoDecodeError';
    this.deps.log('photo.openFailed', { reason: err instanceof Error ? err.message.slice(0, 80) : 'unknown' });
    const error = err instanceof EmbroideryReadError
      ? embroideryRefusalText(err, this.deps.t)
      : decodeFault
        ? photoDecodeMessage((k, v) => this.deps.t(k, v), err, this.deps.platform)
        : this.deps.t('error.photoUnreadable');
    this.patch({ phase: before === 'ready' ? 'ready' : 'error', error });
  }

  private factsOf(width: number, height: number, analysis: PictureAnalysis, flatArtwork: boolean): PictureFacts {
    return { width, height, pixelScale: analysis.pixelScale, analysis, flatArtwork };
  }

  private useEngine(engine: PictureEngine): void {
    if (this.engine && this.engine !== engine) this.engine.dispose();
    this.engine = engine;
    this.runner?.dispose();
    this.runner = new PreviewRunner(engine, (preview) => this.previewChanged(preview), this.deps.timers);
  }

  /** The picture's shape as turned by the current rotation. */
  private shape(state: PhotoScreenState): PictureShape | null {
    const f = this.snapshot.facts;
    if (!f) return null;
    const turned = state.rotation % 2 === 1;
    return { width: turned ? f.height : f.width, height: turned ? f.width : f.height, pixelScale: f.pixelScale };
  }

  /** Changes the screen's state and asks for the preview of it. */
  change(patch: Partial<PhotoScreenState>): void {
    let state = { ...this.snapshot.state, ...patch };
    // With "My stash" only as many colours as there are owned shades (at most 40) are offered.
    const stash = this.stashOffered();
    if (state.useStash && stash > 0) state = { ...state, colors: clampColors(state.colors, stashColourLimit(stash)) };
    const shape = this.shape(state);
    if (shape && state.shapeLock && (patch.shapeLock !== undefined || patch.size !== undefined || patch.rotation !== undefined)) {
      const aspect = lockedAspect(state);
      const centre = patch.rotation !== undefined ? undefined : { x: state.crop.x + state.crop.width / 2, y: state.crop.y + state.crop.height / 2 };
      if (aspect) state = { ...state, crop: lockedCrop(shape, aspect, centre) };
    }
    const shown = this.upright && (patch.rotation !== undefined || !this.snapshot.shown) ? turnPicture(this.upright, state.rotation) : this.snapshot.shown;
    this.patch({ state, shown, size: shape ? chartSize(state, shape) : null });
    this.schedule();
  }

  /** "Rotate 90°": a quarter turn; the crop returns to the whole picture and an outline turns with it. */
  rotate(): void {
    const { state } = this.snapshot;
    const lasso = state.lasso ? state.lasso.map(([x, y]) => [1 - y, x] as [number, number]) : null;
    this.patch({ faces: [], faceStatus: 'off', keepChosen: false, keep: false });
    this.sentProtect = 0;
    // Masks were found on the picture as it was turned: they are found again, and the strokes go.
    this.snapshot = { ...this.snapshot, state: { ...state, rotation: (state.rotation + 1) % 4 } };
    this.keepBrush.clear();
    this.forgetSubject();
    this.picking.reset();
    this.edges.reset();
    this.pictureEdits.turned();
    this.change({ rotation: (state.rotation + 1) % 4, crop: WHOLE, lasso });
    void this.lookForFaces();
  }

  /** A freehand outline, used once valid: the crop becomes its box. False when it is no outline. */
  setOutline(points: readonly (readonly [number, number])[]): boolean {
    const lasso = points.map(([x, y]) => [Math.min(1, Math.max(0, x)), Math.min(1, Math.max(0, y))] as [number, number]);
    if (!lassoIsValid(lasso)) return false;
    this.change({ lasso, crop: outlineCrop(lasso) });
    return true;
  }

  /** Keeps details on or off, as the user chose. */
  setKeep(keep: boolean): void {
    this.patch({ keep, keepChosen: true });
    this.sendProtect();
    this.schedule();
  }

  /** Finds the faces of the picture as turned, once a picture and rotation. */
  private async lookForFaces(): Promise<void> {
    const { state } = this.snapshot;
    const key = `${this.pictures}.${this.compositions}:${state.rotation}`;
    if (key === this.lookedFor || !this.engine) return;
    this.lookedFor = key;
    const finder = this.deps.faces;
    if (!finder || this.deps.faceDetection === false) {
      this.patch({ faceStatus: 'unavailable', keep: state.portrait });
      this.deps.log('photo.keep.unavailable', { reason: finder ? 'switchedOff' : 'noService' });
      return;
    }
    this.patch({ faceStatus: 'looking' });
    const now = this.deps.now ?? (() => performance.now());
    const started = now();
    try {
      const input = await this.engine.faceInput(state.rotation);
      const found = await finder.find(input, this.deps.minFacePercent !== undefined ? { minFacePercent: this.deps.minFacePercent } : {});
      if (key !== `${this.pictures}.${this.compositions}:${this.snapshot.state.rotation}` || this.disposed) return;
      const faces = screenFaces(found, input.width, input.height);
      const faceStatus: FaceStatus = faces.length > 0 ? 'found' : 'none';
      this.deps.log(`photo.keep.${faceStatus}`, { faces: faces.length, ms: Math.round(now() - started) });
      const keep = this.snapshot.keepChosen ? this.snapshot.keep : faces.length > 0 || state.portrait;
      this.patch({ faces, faceStatus, keep });
      this.sendProtect();
      this.schedule();
    } catch (err) {
      if (key !== `${this.pictures}.${this.compositions}:${this.snapshot.state.rotation}` || this.disposed) return;
      this.deps.log('photo.keep.unavailable', { message: err instanceof Error ? err.message.slice(0, 80) : 'unknown' });
      this.patch({ faceStatus: 'unavailable', keep: this.snapshot.keepChosen ? this.snapshot.keep : state.portrait });
    }
  }

  /** Sends the protect mask and eyes under a new id while details are kept. */
  private sendProtect(): void {
    const { keep, faces, facts, state } = this.snapshot;
    if (!keep || !facts || !this.engine) {
      this.sentProtect = 0;
      return;
    }
    const turned = state.rotation % 2 === 1;
    const width = turned ? facts.height : facts.width, height = turned ? facts.width : facts.height;
    const mask = protectMask(faces, this.keepBrush.strokes, width, height, state.portrait);
    const eyes = keptEyes(faces, mask, width, height);
    const id = ++this.protectId;
    this.protectShown = mask;
    this.engine.setProtect(id, { width: mask.width, height: mask.height, data: mask.data.slice() }, eyes);
    this.sentProtect = id;
    const mostly = protectedShare(mask) * 100 > (this.deps.mostlyProtectedPercent ?? 60);
    this.patch({ keepBrush: { ...this.snapshot.keepBrush, mostlyProtected: mostly, canUndo: this.keepBrush.canUndo, canRedo: this.keepBrush.canRedo, version: id } });
  }

  /** The protect mask last sent, for drawing over the picture. */
  protectOverlay(): ProtectMask | null {
    return this.sentProtect ? this.protectShown : null;
  }

  /** The keep brush's mode and size. */
  setKeepBrush(patch: Partial<Pick<KeepBrushView, 'mode' | 'size'>>): void {
    this.patch({ keepBrush: { ...this.snapshot.keepBrush, ...patch } });
  }

  /** One keep-brush stroke through points given as fractions of the picture (as turned). */
  paintKeep(points: readonly (readonly [number, number])[]): void {
    const shape = this.shape(this.snapshot.state);
    if (!shape || !this.snapshot.keep) return;
    const { mode, size } = this.snapshot.keepBrush;
    if (this.keepBrush.add(strokeDiscs(points, KEEP_RADII[size], mode, shape.width, shape.height))) this.keepChanged();
  }

  undoKeep(): void {
    if (this.keepBrush.undo()) this.keepChanged();
  }

  redoKeep(): void {
    if (this.keepBrush.redo()) this.keepChanged();
  }

  private keepChanged(): void {
    this.sendProtect();
    this.schedule();
  }

  /** What "Make my chart" keeps of the kept details. */
  keptDetails(): { faces: readonly ScreenFace[]; strokes: readonly KeepStroke[] } {
    return { faces: this.snapshot.faces, strokes: this.keepBrush.strokes };
  }

  /** Starts finding the subject when removal by subject needs a mask this picture and rotation lack. */
  private needsSubject(): boolean {
    const { state } = this.snapshot;
    if (!state.removeBackground || state.backgroundMethod !== 'subject' || !this.deps.subject || !this.engine) return false;
    const key = `${this.pictures}.${this.compositions}:${state.rotation}`;
    if (this.subjectFor === key && this.subjectMaskId) return false;
    if (this.subjectFor !== key) void this.findSubject(key, state.rotation);
    return true;
  }

  private async findSubject(key: string, rotation: number): Promise<void> {
    const finder = this.deps.subject!;
    this.subjectFor = key;
    this.subjectMaskId = 0;
    if (this.subjectJob !== null) finder.cancel(this.subjectJob);
    this.patch({ findingSubject: true });
    try {
      const picture = await this.engine!.subjectInput(rotation, SUBJECT_MAX_SIDE);
      // The finder may take the pixels: the photo's own background colour is read from a copy.
      const pixels = { width: picture.width, height: picture.height, data: new Uint8ClampedArray(picture.data) };
      const { job, done } = finder.find(picture);
      this.subjectJob = job;
      const answer = await done;
      if (this.subjectFor !== key || this.disposed || this.picked) return;
      this.subjectJob = null;
      const judged = judgeSubject({ width: answer.mask.width, height: answer.mask.height, data: new Uint8Array(answer.mask.data) }, answer.rawMax, pixels);
      this.touchUp.setFound(judged.mask);
      this.useSubjectMask(judged.mask);
      const facts = this.snapshot.facts && judged.background ? { ...this.snapshot.facts, edgeColour: judged.background } : this.snapshot.facts;
      this.patch({ findingSubject: false, subjectFound: judged.found, facts });
      this.schedule();
    } catch (err) {
      if (this.subjectFor !== key || this.disposed || this.picked) return;
      this.subjectJob = null;
      this.deps.log('photo.subject.unavailable', { message: err instanceof Error ? err.message.slice(0, 80) : 'unknown' });
      // Without the subject the background is found by its colour.
      this.subjectFor = '';
      this.patch({ findingSubject: false, subjectFellBack: true, state: { ...this.snapshot.state, backgroundMethod: 'color' } });
      this.schedule();
    }
  }

  private schedule(): void {
    const { facts, state } = this.snapshot;
    if (!facts || !this.runner || this.snapshot.phase !== 'ready') return;
    // While the arrangement of pictures is stale nothing runs.
    if (this.composeStale) return;
    if (this.needsSubject()) return;
    // A line drawing waits for its edge mask; the preview keeps the last result meanwhile.
    if (state.mode === 'lines' && !state.pixelArt && this.edges.pending()) {
      this.refreshTools();
      return;
    }
    const lines = state.yarnLineIds.map((id) => this.deps.findYarnLine?.(id)).filter((l): l is YarnLine => !!l);
    const catalog = lines.length > 0 ? yarnCatalog(lines) : state.useStash ? stashCatalog(this.stashShades()) : null;
    const subject = state.backgroundMethod === 'subject' && this.subjectMaskId ? { subjectMaskId: this.subjectMaskId } : {};
    const settings = buildRunSettings(state, facts, {
      catalog,
      ...subject,
      ...(this.sentProtect ? { keepDetailsId: this.sentProtect } : {}),
      ...(this.deps.keepSettings ? { keepSettings: this.deps.keepSettings } : {}),
      ...(this.deps.keepSimplify !== undefined ? { keepSimplify: this.deps.keepSimplify } : {}),
      ...(this.picked ? { picked: true } : {}),
      strokes: this.keepBrush.strokes.length,
      ...(state.mode === 'lines' && this.edges.maskId ? { edgeMaskId: this.edges.maskId } : {}),
    });
    const key = runKey(settings, this.pictureKey, this.composedKey);
    const wantsRecommendation = !state.portrait && !state.pixelArt && state.mode !== 'lines' && !this.snapshot.embroidery;
    const recKey = recommendationKey(settings, this.pictureKey);
    const recommend = wantsRecommendation && recKey !== this.lastRecommendation;
    if (recommend) this.lastRecommendation = recKey;
    this.runner.request(settings, key, recommend);
  }

  private previewChanged(preview: PreviewState): void {
    if (preview.kind === 'done') {
      const { result } = preview;
      const nothingLeft = !hasStitches(result);
      this.patch({ preview, nothingLeft });
      if (result.recommendedColors !== undefined && !this.snapshot.state.colorsChosen) {
        const next = takeRecommendation(this.snapshot.state, result.recommendedColors);
        if (next.colors !== this.snapshot.state.colors) this.change({ colors: next.colors, recommended: next.recommended });
        else this.patch({ state: next });
      } else if (result.recommendedColors !== undefined) {
        this.patch({ state: { ...this.snapshot.state, recommended: result.recommendedColors } });
      }
      return;
    }
    this.patch({ preview });
  }

  /** The usable shades of the user's stash. */
  stashShades(): readonly StashCandidate[] {
    return this.deps.stashShades?.() ?? [];
  }

  /** How many owned shades "My stash" offers; 0 when it is not offered (fewer than two). */
  stashOffered(): number {
    const shades = this.stashShades();
    return stashCatalog(shades) ? shades.length : 0;
  }

  /** Waits for pending runs; answers the last result and the settings it was made with. */
  async finished(): Promise<{ result: PhotoChartResult; settings: PhotoRunSettings } | null> {
    if (!this.runner || !this.snapshot.facts) return null;
    // A subject, an edge mask or a fill still being made starts a run once it is there: wait for both.
    while (this.busy() && !this.disposed) {
      await new Promise<void>((resolve) => {
        const stop = this.subscribe(() => {
          stop();
          resolve();
        });
      });
    }
    if (this.composeStale && this.composeFailed) return null;
    await this.runner.settled();
    const { result, resultSettings } = this.runner;
    if (!result || !resultSettings || this.disposed) return null;
    return { result, settings: resultSettings };
  }

  /** Work a chart must wait for: a subject, an edge mask, a sharpened picture or a fill. */
  private busy(): boolean {
    const { tools, findingSubject } = this.snapshot;
    return findingSubject || (this.composeStale && !this.composeFailed) || tools.edges.status === 'finding' || tools.sharpen.status === 'working' || tools.removal.status === 'working';
  }

  /** The subject mask in use was picked by clicks. */
  get picked(): boolean {
    return this.pickedFor !== '' && this.pickedFor === this.subjectFor;
  }

  private get pictureKey(): string {
    return `${this.pictures}.${this.edits}.${this.compositions}`;
  }

  private toolViews(): ToolViews {
    return {
      touchUp: this.touchUp.view,
      canTouchUp: this.touchUp.available,
      pick: this.picking.view,
      edges: this.edges.view,
      sharpen: { ...this.pictureEdits.sharpenView, offered: this.pictureEdits.canSharpen },
      removal: this.pictureEdits.removalView,
    };
  }

  private refreshTools(): void {
    this.patch({ tools: this.toolViews() });
  }

  private toolsChanged(): void {
    if (this.disposed) return;
    this.refreshTools();
    this.schedule();
  }

  /** Hands a subject mask to the session under a new id, then forgets the one before. */
  private useSubjectMask(mask: Mask): void {
    if (!this.engine) return;
    const id = ++this.protectId;
    this.engine.setSubjectMask(id, { width: mask.width, height: mask.height, data: new Uint8Array(mask.data) });
    if (this.subjectMaskId) this.engine.setSubjectMask(this.subjectMaskId, null);
    this.subjectMaskId = id;
  }

  /** A subject picked by clicks: background removal by it, and the crop of its box. */
  private usePicked(mask: Mask, crop: Crop): void {
    const key = `${this.pictures}.${this.compositions}:${this.snapshot.state.rotation}`;
    if (this.subjectJob !== null) this.deps.subject?.cancel(this.subjectJob);
    this.subjectJob = null;
    this.subjectFor = key;
    this.pickedFor = key;
    this.touchUp.setFound(mask);
    this.useSubjectMask(mask);
    this.patch({ findingSubject: false });
    this.change({ removeBackground: true, backgroundMethod: 'subject', crop, lasso: null });
  }

  /** The subject masks of another picture or rotation go. */
  private forgetSubject(): void {
    if (this.subjectJob !== null) this.deps.subject?.cancel(this.subjectJob);
    this.subjectJob = null;
    if (this.subjectMaskId) this.engine?.setSubjectMask(this.subjectMaskId, null);
    this.subjectMaskId = 0;
    this.subjectFor = '';
    this.pickedFor = '';
    this.touchUp.setFound(null);
    if (this.snapshot.findingSubject || this.snapshot.subjectFound !== null) this.patch({ findingSubject: false, subjectFound: null });
  }

  /** Sharpening loaded another picture (or the one before again). */
  private reloaded(picture: Picture, analysis: PictureAnalysis): void {
    this.patch({ facts: this.factsOf(picture.width, picture.height, analysis, isFlatArtwork(picture)) });
    this.sendProtect();
    this.pictureChanged(picture);
  }

  /** The picture itself changed: its display copy (upright) is shown and a new run is due. */
  private pictureChanged(display: Picture): void {
    this.edits++;
    this.upright = scaledCopy(display, SHOWN_MAX_SIDE);
    this.edges.reset();
    this.picking.reset();
    const { state } = this.snapshot;
    const shape = this.shape(state);
    this.patch({ shown: turnPicture(this.upright, state.rotation), size: shape ? chartSize(state, shape) : this.snapshot.size });
    this.toolsChanged();
    // Picking what to remove goes on in the changed picture.
    if (this.picking.view.target === 'removal') void this.picking.start();
  }

  /** Adds a picture to the arrangement; a refusal shows its text and changes nothing. */
  async addPicture(name: string, bytes: Uint8Array): Promise<void> {
    const set = this.snapshot.set;
    const engine = this.engine;
    if (!set || !engine || this.snapshot.phase !== 'ready' || this.disposed) return;
    // A design is not arranged with pictures: it takes the screen.
    if (recogniseEmbroidery(bytes, name)) return this.open(name, bytes);
    const picture = this.pictures;
    this.patch({ adding: true, error: null });
    try {
      const photo = await readPictureFile(bytes, name, { count: set.layers.length, workingPixels: setPixels(set) }, this.deps.decoder);
      if (picture !== this.pictures || this.disposed) return;
      const { width, height } = photo.image;
      const id = this.nextLayerId++;
      await engine.addLayer(id, photo.image);
      if (picture !== this.pictures || this.disposed) return;
      this.deps.log('photo.added', { id, width, height });
      this.patch({ adding: false });
      this.setChanged(addToSet(this.snapshot.set!, { id, name: baseName(name), width, height }));
    } catch (err) {
      if (picture !== this.pictures || this.disposed) return;
      this.patch({ adding: false });
      this.refuse(err);
    }
  }

  /** Removes an added picture; the last one stays. */
  removePicture(id: number): void {
    const set = this.snapshot.set;
    if (!set || set.layers.length <= 1) return;
    this.engine?.dropLayer(id);
    this.setChanged(removeFromSet(set, id));
  }

  arrangePictures(arrangement: Arrangement): void {
    if (this.snapshot.set) this.setChanged(arrangeSet(this.snapshot.set, arrangement));
  }

  changePicture(id: number, patch: Parameters<typeof changeLayer>[2]): void {
    if (this.snapshot.set) this.setChanged(changeLayer(this.snapshot.set, id, patch));
  }

  /** The arrangement changed: it is composed 150 ms after the last change, and nothing runs meanwhile. */
  private setChanged(set: PictureSet): void {
    this.stopComposing();
    this.composeStale = true;
    this.composeFailed = false;
    this.patch({ set, error: null });
    const seq = this.composeSeq;
    this.composeTimer = this.timers.set(() => {
      this.composeTimer = null;
      if (seq === this.composeSeq) void this.compose(seq);
    }, PREVIEW_DEBOUNCE_MS);
  }

  private stopComposing(): void {
    if (this.composeTimer !== null) this.timers.clear(this.composeTimer);
    this.composeTimer = null;
    this.composeSeq++;
    this.composeStale = false;
  }

  private async compose(seq: number): Promise<void> {
    const set = this.snapshot.set;
    const engine = this.engine;
    if (!set || !engine) return;
    // A single first picture needs no composing until a composition was made.
    const needed = set.layers.length > 1 || set.layers[0]!.id !== 1 || this.composedKey !== '';
    const { plan, key } = compositionPlan(set);
    if (!needed || key === this.composedKey) {
      this.composeStale = false;
      this.schedule();
      return;
    }
    try {
      const composed = await engine.compose(plan);
      if (seq !== this.composeSeq || this.disposed) return;
      const display = await engine.picture(0, SHOWN_MAX_SIDE);
      if (seq !== this.composeSeq || this.disposed) return;
      this.composedKey = key;
      this.compositions++;
      // The new picture's facts first: the tools' resets below may start a run.
      this.upright = display;
      const facts = this.factsOf(composed.width, composed.height, composed.analysis, false);
      const { state } = this.snapshot;
      this.patch({ facts, shown: turnPicture(display, state.rotation), faces: [], faceStatus: 'off' });
      const shape = this.shape(state);
      this.patch({ size: shape ? chartSize(state, shape) : null });
      this.sentProtect = 0;
      this.composeStale = false;
      this.pictureEdits.composed();
      this.forgetSubject();
      this.picking.reset();
      this.edges.reset();
      this.toolsChanged();
      void this.lookForFaces();
    } catch (err) {
      if (seq !== this.composeSeq || this.disposed) return;
      if (err instanceof Error && err.message === REPLACED_ARRANGEMENT) return;
      this.composeFailed = true;
      this.deps.log('photo.composeFailed', { message: err instanceof Error ? err.message.slice(0, 80) : 'unknown' });
      this.patch({ error: this.deps.t('photo.screen.composeFailed') });
    }
  }

  /** Line drawing or the full photo. */
  setMode(mode: 'full' | 'lines'): void {
    // Without the outline model there is no line drawing: the step says so instead.
    if (mode === 'lines' && this.edges.view.status === 'unavailable') return;
    this.change({ mode });
  }

  dispose(): void {
    this.disposed = true;
    this.stopComposing();
    this.edges.dispose();
    this.pictureEdits.cancel();
    this.deps.ai?.release();
    this.runner?.dispose();
    this.engine?.dispose();
    this.deps.faces?.release();
    if (this.subjectJob !== null) this.deps.subject?.cancel(this.subjectJob);
    this.deps.subject?.release();
    this.runner = null;
    this.engine = null;
  }
}
