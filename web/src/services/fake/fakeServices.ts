// The services record entirely inside the page: in-memory files and
// storage, scripted dialogs and model answers. Unit and browser tests use it,
// and the interface uses it outside the desktop shell. What it shares with the
// real record is checked by one contract suite run against both.
import type { ApiRequest, ApiResponse } from '../api';
import { createJobQueue, type SelectPrompt } from '../ai';
import type { MenuItem } from '../appMenu';
import {
  AiToolError,
  ApiOfflineError,
  ExportExtensionError,
  FileServiceError,
  FontsOfflineError,
  SubjectFinderError,
} from '../errors';
import type { Face } from '../faceDecode';
import { isChartFileName, lastSegment, PRODUCT_NAME, type FilesService } from '../files';
import type { FontAnswer, MaskAnswer, PictureAnswer, SubjectAnswer } from '../frames';
import type { PictureData } from '../modelErrors';
import type { OcrResult } from '../ocr';
import { approvedBy, isOwnLink, type OpenRequest, type Os } from '../shellServices';
import { createMemoryStorage, type KeyValueStore } from './memoryStorage';
import type { Services } from '../types';
import type { ListenEvent, NativeVoice } from '../voice';

/** The extensions each export kind accepts, the first appended to a name without one. */
const EXPORT_EXTENSIONS: Readonly<Record<string, readonly string[]>> = { pdf: ['pdf'], png: ['png'], jpg: ['jpg', 'jpeg'], mp4: ['mp4'], csv: ['csv'] };

type Answer<A extends unknown[], R> = (...args: A) => R | Promise<R>;

export interface FakeModels {
  subject?: Answer<[PictureData], SubjectAnswer>;
  outline?: Answer<[PictureData], MaskAnswer>;
  upscale?: Answer<[PictureData], PictureAnswer>;
  removeObject?: Answer<[PictureData], PictureAnswer>;
  selectMask?: Answer<[PictureData, SelectPrompt], { mask: MaskAnswer; score: number }>;
  faces?: Answer<[{ width: number; height: number }], Face[]>;
  ocr?: Answer<[PictureData], OcrResult | null>;
}

export interface FakeUpdate {
  version: string;
  notes?: string;
  date?: string | null;
}

export interface FakeOptions {
  os?: Os;
  appVersion?: string;
  homeDir?: string | null;
  /** Keeps storage in a key-value store (the web view's local storage) instead of memory. */
  persist?: KeyValueStore;
}

export interface FakeControl {
  /** Answers of the next open, save and folder dialogs: a path, or null for cancel. */
  dialogAnswers: (string | null)[];
  /** Chart and picture files by path. */
  disk: Map<string, { bytes: Uint8Array; mtime: number }>;
  models: FakeModels;
  /** What reached the stand-in for the native model side, by job number. */
  modelJobs: { tool: string; job: number }[];
  api: Answer<[ApiRequest], ApiResponse> | null;
  fonts: Answer<[string, string | null], FontAnswer> | null;
  voices: NativeVoice[];
  spoken: string[];
  listenEngine: string | null;
  update: FakeUpdate | null;
  pendingFiles: string[];
  launchLinks: string[];
  opened: string[];
  copied: string[];
  title: string | null;
  windowClosed: boolean;
  relaunches: number;
  menus: MenuItem[][];
  quitReplies: boolean[];
  openFiles(paths: string[], source: 'second-instance' | 'os-open'): void;
  openLink(url: string): void;
  hear(event: unknown): void;
  requestClose(): Promise<void>;
  requestQuit(): Promise<void>;
  /** The native side's second quit request while an answer hangs. */
  requestQuitAgain(): Promise<void>;
}

export interface FakeServices extends Services {
  control: FakeControl;
}

const offline = () => new ApiOfflineError('the web service could not be reached');

function fullMask(width: number, height: number, value: number): MaskAnswer {
  return { width, height, data: new Uint8Array(width * height).fill(value) };
}

function pictureCopy(p: PictureData): PictureAnswer {
  const bytes = p.data instanceof ArrayBuffer ? new Uint8Array(p.data) : new Uint8Array(p.data.buffer, p.data.byteOffset, p.data.byteLength);
  return { width: p.width, height: p.height, data: new Uint8ClampedArray(bytes) };
}

function toModelFailure<E extends Error>(failure: unknown, make: (message: string) => E, own: new (...a: never[]) => E): E {
  if (failure instanceof own) return failure;
  return make(failure instanceof Error ? failure.message : String(failure).slice(0, 200));
}

export function createFakeServices(options: FakeOptions = {}): FakeServices {
  const os = options.os ?? 'linux';
  let clock = Date.now();
  const openHandlers = new Set<(r: OpenRequest) => void>();
  const closeHandlers = new Set<() => Promise<void>>();
  const quitHandlers = new Set<() => Promise<void>>();
  const quitAgainHandlers = new Set<() => Promise<void>>();
  const listenHandlers = new Set<(e: ListenEvent) => void>();
  const prepared = new Map<number, PictureData>();

  const control: FakeControl = {
    dialogAnswers: [],
    disk: new Map(),
    models: {},
    modelJobs: [],
    api: null,
    fonts: null,
    voices: [],
    spoken: [],
    listenEngine: null,
    update: null,
    pendingFiles: [],
    launchLinks: [],
    opened: [],
    copied: [],
    title: null,
    windowClosed: false,
    relaunches: 0,
    menus: [],
    quitReplies: [],
    openFiles(paths, source) {
      for (const h of openHandlers) h({ kind: 'files', paths, source });
    },
    openLink(url) {
      if (!isOwnLink(url)) return;
      for (const h of openHandlers) h({ kind: 'link', url });
    },
    hear(event) {
      for (const h of listenHandlers) h(event as ListenEvent);
    },
    async requestClose() {
      for (const h of closeHandlers) await h();
    },
    async requestQuitAgain() {
      for (const h of quitAgainHandlers) await h();
    },
    async requestQuit() {
      for (const h of quitHandlers) await h();
    },
  };

  const dialog = () => control.dialogAnswers.shift() ?? null;
  const readDisk = (path: string) => {
    const f = control.disk.get(path);
    if (!f) throw new FileServiceError('notFound', `no such file: ${path}`);
    return f.bytes.slice();
  };
  const writeDisk = (path: string, bytes: Uint8Array) => {
    control.disk.set(path, { bytes: bytes.slice(), mtime: ++clock });
  };
  const join = (...parts: string[]) => parts.join('/').replace(/(?<!:)\/+/g, '/');
  const chartsFolder = `preview:${PRODUCT_NAME}`;
  const dirOf = (path: string) => {
    const i = path.lastIndexOf('/');
    return i < 0 ? '' : path.slice(0, i);
  };

  const files: FilesService = {
    inMemory: true,
    moveToTrash: null,
    async pickChart() {
      const path = dialog();
      return path === null ? null : { path, name: lastSegment(path) };
    },
    async pickImage() {
      const path = dialog();
      return path === null ? null : { path, name: lastSegment(path) };
    },
    async pickFile() {
      const path = dialog();
      return path === null ? null : { path, name: lastSegment(path) };
    },
    pickSaveLocation: async () => dialog(),
    read: async (path) => readDisk(path),
    write: async (path, bytes) => writeDisk(path, bytes),
    async writeNew(path, bytes) {
      if (control.disk.has(path)) return false;
      writeDisk(path, bytes);
      return true;
    },
    canonicalPath: async (path) => path,
    async pickExportLocation({ kind }) {
      // As the native picker: a name without extension gets the kind's first,
      // another extension is refused.
      const path = dialog();
      if (path === null) return null;
      const accepted = EXPORT_EXTENSIONS[kind] ?? [kind];
      const name = lastSegment(path);
      const dot = name.lastIndexOf('.');
      if (dot <= 0) return `${path}.${accepted[0]}`;
      if (!accepted.includes(name.slice(dot + 1).toLowerCase())) throw new ExportExtensionError(kind);
      return path;
    },
    writeExport: async (path, bytes) => writeDisk(path, bytes),
    pickExportFolder: async () => dialog(),
    existingInExportFolder: async (folder, names) => names.filter((n) => control.disk.has(join(folder, n))),
    async writeExportInFolder(folder, name, bytes, o) {
      const path = join(folder, name);
      if (control.disk.has(path) && o?.replace !== true) {
        throw new FileServiceError('other', `${name} already exists`);
      }
      writeDisk(path, bytes);
    },
    releaseExportFolder: async () => {},
    async stat(path) {
      const f = control.disk.get(path);
      return f ? { size: f.bytes.byteLength, mtimeMs: f.mtime } : null;
    },
    chartsFolder: async () => chartsFolder,
    chartsFolderInfo: async () => ({ path: chartsFolder, chosen: false, writable: true, problem: null }),
    async pickChartsFolder() {
      const path = dialog();
      return path === null ? null : { path, chosen: true, writable: true, problem: null };
    },
    listCharts: async (folder) =>
      [...control.disk.keys()].filter((p) => dirOf(p) === folder && isChartFileName(lastSegment(p))),
    ensureFolder: async () => {},
    join: async (...parts) => join(...parts),
    basename: async (path) => lastSegment(path),
    dirname: async (path) => dirOf(path),
    async rename(path, newName) {
      const to = join(dirOf(path), newName);
      if (control.disk.has(to)) throw new FileServiceError('other', 'a chart with that name already exists');
      readDisk(path);
      // A move: the file keeps its modification time, as on a real disk.
      const file = control.disk.get(path)!;
      control.disk.delete(path);
      control.disk.set(to, file);
      return to;
    },
    reveal: async () => {},
    rememberAccess: async () => {},
    forgetAccess: async () => {},
  };

  const aiQueue = createJobQueue();
  let subjectJobs = 0;
  let ocrJobs = 0;
  const sent = (tool: string, job: number) => control.modelJobs.push({ tool, job });
  const aiJob = <T>(tool: string, picture: PictureData, answer: () => T | Promise<T>) =>
    aiQueue.add(async (job) => {
      sent(tool, job);
      try {
        if (tool === 'selectPrepare') prepared.set(job, picture);
        return await answer();
      } catch (failure) {
        throw toModelFailure(failure, (m) => new AiToolError('failed', m), AiToolError);
      }
    });

  const services: FakeServices = {
    control,
    platform: { os, runtime: 'desktop' },
    ...(os === 'macos'
      ? {
          setAppMenu: async (items: MenuItem[]) => {
            control.menus.push(items);
          },
        }
      : {}),
    appVersion: async () => options.appVersion ?? '0.0.0-preview',
    homeDir: async () => (options.homeDir === undefined ? null : options.homeDir),
    fonts: {
      available: true,
      async get(path, ifNoneMatch) {
        if (!control.fonts) throw new FontsOfflineError();
        return control.fonts(path, ifNoneMatch ?? null);
      },
    },
    systemFonts: {
      list: async () => [],
      bytes: async (key) => {
        throw `no installed font ${key}`;
      },
    },
    speech: {
      voices: async () => control.voices,
      async speak(text) {
        control.spoken.push(text);
        return 'done';
      },
      stop: async () => {},
    },
    listen: {
      available: async () => control.listenEngine,
      async start(_lang, _commands, onEvent) {
        if (!control.listenEngine) throw 'unavailable';
        listenHandlers.add(onEvent);
        return { engine: control.listenEngine, stop: () => void listenHandlers.delete(onEvent) };
      },
      openSettings: async () => {},
    },
    files,
    storage: createMemoryStorage(options.persist, () => ++clock),
    // One page and no other instance: no instance lock tells anything.
    instances: { hold: async () => true, liveness: async () => 'unknown' as const },
    subject: {
      find(picture, o = {}) {
        const job = ++subjectJobs;
        const done = (async () => {
          sent('subject', job);
          try {
            for (const [stage, fraction] of [['preparing', 0], ['loading', 0.1], ['finding', 0.3], ['finishing', 0.9]] as const) {
              o.onProgress?.(stage, fraction);
            }
            if (control.models.subject) return await control.models.subject(picture);
            return { mask: fullMask(picture.width, picture.height, 255), rawMin: 0, rawMax: 1 };
          } catch (failure) {
            throw toModelFailure(failure, (m) => new SubjectFinderError('failed', m), SubjectFinderError);
          }
        })();
        return { job, done };
      },
      cancel: () => {},
      release: () => {},
    },
    ai: {
      selectPrepare: (picture) => aiJob('selectPrepare', picture, () => undefined),
      async selectMask(pictureJob, prompt) {
        const picture = prepared.get(pictureJob);
        if (!picture) throw new AiToolError('invalid', 'the prepared picture is gone');
        if (control.models.selectMask) return control.models.selectMask(picture, prompt);
        return { mask: fullMask(picture.width, picture.height, 255), score: 1 };
      },
      outline: (picture) =>
        aiJob('outline', picture, () => control.models.outline?.(picture) ?? fullMask(picture.width, picture.height, 0)),
      upscale: (picture) =>
        aiJob('upscale', picture, () => control.models.upscale?.(picture) ?? pictureCopy(picture)),
      removeObject: (picture) =>
        aiJob('removeObject', picture, () => control.models.removeObject?.(picture) ?? pictureCopy(picture)),
      cancel: (job) => void aiQueue.cancel(job),
      release: () => prepared.clear(),
    },
    face: {
      async find(plan) {
        sent('face', 0);
        return control.models.faces ? control.models.faces({ width: plan.width, height: plan.height }) : [];
      },
      release: () => {},
    },
    ocr: {
      async readTextCrop(crop) {
        sent('ocr', ++ocrJobs);
        try {
          return (await control.models.ocr?.(crop)) ?? null;
        } catch {
          return null;
        }
      },
      release: () => {},
    },
    shell: {
      openUrl: async (url) => void control.opened.push(url),
      openBundledNotices: async () => true,
      copyText: async (text) => {
        control.copied.push(text);
        return true;
      },
      setWindowTitle: async (title) => {
        control.title = title;
      },
    },
    window: {
      onCloseRequested(prepare) {
        const h = async () => {
          if (await approvedBy(prepare)) control.windowClosed = true;
        };
        closeHandlers.add(h);
        return () => void closeHandlers.delete(h);
      },
      onQuitRequested(prepare) {
        const h = async () => {
          control.quitReplies.push(await approvedBy(prepare));
        };
        quitHandlers.add(h);
        return () => void quitHandlers.delete(h);
      },
      onQuitRequestedAgain(decide) {
        const h = async () => {
          if (await approvedBy(decide)) control.quitReplies.push(true);
        };
        quitAgainHandlers.add(h);
        return () => void quitAgainHandlers.delete(h);
      },
      close: async () => {
        control.windowClosed = true;
      },
      setBackgroundColor: async () => {},
      toggleFullscreen: async () => {},
    },
    openRequests: {
      async start(onRequest) {
        openHandlers.add(onRequest);
        const pending = control.pendingFiles.splice(0);
        if (pending.length > 0) onRequest({ kind: 'files', paths: pending, source: 'launch' });
        for (const url of control.launchLinks.splice(0)) if (isOwnLink(url)) onRequest({ kind: 'link', url });
        return () => void openHandlers.delete(onRequest);
      },
    },
    relaunch: async () => {
      control.relaunches += 1;
    },
    updater: {
      async check() {
        const update = control.update;
        if (!update) return null;
        return {
          version: update.version,
          notes: update.notes ?? '',
          date: update.date ?? null,
          async install(onProgress, { beforeInstall } = {}) {
            for (const p of [0, 0.5, 1]) onProgress(p);
            if (beforeInstall && (await beforeInstall()) === false) return false;
            await services.relaunch();
            return true;
          },
        };
      },
    },
    api: {
      available: true,
      async request(request) {
        if (!control.api) throw offline();
        return control.api(request);
      },
    },
  };
  return services;
}
