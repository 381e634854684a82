// A document manager on the in-page services record: files in memory, the
// serialiser on this thread, and scripted answers to its questions.
import type { ProgressStore } from '../../../src/progress';
import { createPattern, setCells, type Pattern } from '../../../src/core';
import { DocumentManager, type DocumentManagerOptions, type DocumentsUi, type ToastRequest } from '../../../src/documents';
import { ChartLocks, RecoveryJournal, RevertCopies, type LivenessCheck } from '../../../src/recovery';
import { RecentsStore } from '../../../src/documents';
import { zipSync } from 'fflate';
import { SerializerClient, patternToJson, writeChartArchive } from '../../../src/format';
import { createFakeServices, type FakeServices } from '../../../src/services/fake/fakeServices';
import { createLookup, shellStrings } from '../../../src/strings';

export const FOLDER = 'preview:Quillora';

export function pattern(cols = 4, rows = 3): Pattern {
  return createPattern({
    craft: 'graphghan',
    cols,
    rows,
    palette: [{ key: 1, name: 'Red', abbrev: 'A', rgb: { r: 200, g: 0, b: 0 }, symbolId: '', order: 0 }],
  });
}

export function chartBytes(p: Pattern = pattern(), extra?: Map<string, Uint8Array>): Uint8Array {
  return writeChartArchive(p, extra ? { extraEntries: extra } : {});
}

export interface Harness {
  services: FakeServices;
  manager: DocumentManager;
  recents: RecentsStore;
  toasts: ToastRequest[];
  announced: string[];
  logged: string[];
  questions: string[][];
  recoveryWrites: string[];
  journal: RecoveryJournal;
  locks: ChartLocks;
  revert: RevertCopies;
  /** The next answers of the save-changes question. */
  answers: ('save' | 'discard' | 'cancel')[];
  ui: DocumentsUi;
}

export const INSTANCE = 'instance-1';

export function harness(
  o: {
    recovery?: boolean;
    services?: FakeServices;
    instanceId?: string;
    now?: () => number;
    liveness?: LivenessCheck;
    progress?: ProgressStore;
    loadKit?: DocumentManagerOptions['loadKit'];
  } = {},
): Harness {
  const services = o.services ?? createFakeServices();
  const toasts: ToastRequest[] = [];
  const announced: string[] = [];
  const logged: string[] = [];
  const questions: string[][] = [];
  const recoveryWrites: string[] = [];
  const answers: ('save' | 'discard' | 'cancel')[] = [];
  const recents = new RecentsStore(services.storage);
  const instanceId = o.instanceId ?? INSTANCE;
  const journal = new RecoveryJournal({
    storage: services.storage,
    instanceId,
    sleep: async () => undefined,
    ...(o.now ? { now: o.now } : {}),
    ...(o.liveness ? { liveness: o.liveness } : {}),
  });
  const writeSnapshot = journal.writeSnapshot.bind(journal);
  journal.writeSnapshot = (id, bytes, keepTrying) => {
    recoveryWrites.push(id);
    return writeSnapshot(id, bytes, keepTrying);
  };
  const locks = new ChartLocks({
    storage: services.storage,
    instanceId,
    setInterval: () => 0,
    clearInterval: () => undefined,
    ...(o.now ? { now: o.now } : {}),
    ...(o.liveness ? { liveness: o.liveness } : {}),
  });
  const revert = new RevertCopies({ storage: services.storage });
  const ui: DocumentsUi = {
    toast: (t) => void toasts.push(t),
    announce: (t) => void announced.push(t),
    async confirmSaveChanges(items) {
      questions.push(items.map((i) => i.name));
      return answers.shift() ?? 'cancel';
    },
    confirmCloseUnsaved: async () => 'cancel',
  };
  const log = (level: string) => (event: string) => void logged.push(`${level} ${event}`);
  const manager = new DocumentManager({
    files: services.files,
    os: 'linux',
    setWindowTitle: (title) => services.shell.setWindowTitle(title),
    t: createLookup(shellStrings),
    log: { info: log('info'), warn: log('warn'), error: log('error') },
    recents,
    progress: o.progress ?? null,
    serializer: new SerializerClient({ createWorker: null }),
    recovery: o.recovery === false ? null : journal,
    locks: o.recovery === false ? null : locks,
    revert: o.recovery === false ? null : revert,
    ui,
    ...(o.loadKit ? { loadKit: o.loadKit } : {}),
  });
  return { services, manager, recents, toasts, announced, logged, questions, recoveryWrites, journal, locks, revert, answers, ui };
}

export function put(h: Harness, path: string, bytes: Uint8Array = chartBytes()): void {
  h.services.control.disk.set(path, { bytes, mtime: 1 + h.services.control.disk.size });
}

/** Paints the first square of the tab's chart. */
export function paint(h: Harness, id: string, key = 1, index = 0): void {
  const doc = h.manager.getSnapshot().tabs.find((t) => t.id === id);
  if (doc?.kind !== 'chart' || !doc.doc) throw new Error('no chart in that tab');
  doc.doc.execute(setCells([index], key));
}

export function chartOf(h: Harness, id: string) {
  const tab = h.manager.getSnapshot().tabs.find((t) => t.id === id);
  if (tab?.kind !== 'chart') throw new Error(`tab ${id} is not a chart`);
  return tab;
}

export async function blank(h: Harness, baseName = ''): Promise<string> {
  const id = await h.manager.createChart({ pattern: pattern(), baseName });
  if (!id) throw new Error('not created');
  return id;
}

/** A chart file written by a later version of the format. */
export function newerChartBytes(version: number): Uint8Array {
  const json = patternToJson(pattern()).replace('"formatVersion": 1,', `"formatVersion": ${version},`);
  return zipSync({ 'pattern.json': new TextEncoder().encode(json) });
}
