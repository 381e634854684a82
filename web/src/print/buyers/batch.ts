/**
 * The buyer-copies batch: one marked PDF per buyer written into a folder the
 * maker picks, never replacing a file, stoppable between copies, and every
 * copy made (finished, stopped or failed) added to the copies log.
 */
import type { FilesService } from '../../services/files';
import type { PersonFileLog, PersonFileStorage } from '../../storage/person-file';
import type { BuyerMarkPlacement } from '../print-document';
import type { Buyer } from './buyer-list';
import { appendCopies, readCopiesLog, type CopyRecord } from './copies-log';
import { buyerFileBase, candidateNames, uniqueFileNames } from './file-names';
import { makeCopyId, type MarkPlan } from './mark';

export type BatchFiles = Pick<FilesService, 'pickExportFolder' | 'existingInExportFolder' | 'writeExportInFolder' | 'releaseExportFolder'>;

export interface BatchRequest {
  buyers: readonly Buyer[];
  /** The pattern's title (see `batchTitle`). */
  title: string;
  /** The chart's id, else the title. */
  patternId: string;
  placement: BuyerMarkPlacement;
  /** The folder dialog's title. */
  pickTitle: string;
  defaultFolder?: string | null;
}

export interface BatchDeps {
  files: BatchFiles;
  storage: PersonFileStorage;
  /** Lays the documents out again with the buyer's mark and writes the PDF. */
  makePdf(plan: MarkPlan): Promise<Uint8Array>;
  stopped(): boolean;
  onProgress?(done: number, total: number): void;
  /** Gives the event loop a turn after each copy. */
  yieldTurn?(): Promise<void>;
  now?: () => Date;
  log?: PersonFileLog | null;
}

export type BatchResult =
  | { kind: 'cancelled' }
  | { kind: 'finished' | 'stopped'; made: CopyRecord[]; folder: string; logSaved: boolean }
  | { kind: 'failed'; made: CopyRecord[]; folder: string; logSaved: boolean; error: unknown };

const two = (n: number) => String(n).padStart(2, '0');
/** Today's local date as YYYY-MM-DD. */
export const localDate = (when: Date) => `${when.getFullYear()}-${two(when.getMonth() + 1)}-${two(when.getDate())}`;

/** The title copies carry: the chart's title (for a garment the file's name), else the file's name, else the untitled word. */
export function batchTitle(chartTitle: string, fileName: string, garment: boolean, untitled: string): string {
  const file = fileName.replace(/\.[^.]+$/, '').trim();
  const title = chartTitle.trim();
  return (garment ? file || title : title || file) || untitled;
}

export async function runBuyerBatch(request: BatchRequest, deps: BatchDeps): Promise<BatchResult> {
  const { buyers } = request;
  const folder = await deps.files.pickExportFolder({ title: request.pickTitle, kind: 'buyerCopies', maxWrites: buyers.length, defaultFolder: request.defaultFolder ?? null });
  if (folder === null) return { kind: 'cancelled' };
  const made: CopyRecord[] = [];
  let outcome: 'finished' | 'stopped' | 'failed' = 'finished';
  let error: unknown = null;
  try {
    const madeOn = localDate((deps.now ?? (() => new Date()))());
    const logged = new Set((await readCopiesLog(deps.storage, { log: deps.log ?? null })).map((r) => r.copyId));
    const bases = buyers.map((b) => buyerFileBase(request.title, b.name, b.order));
    const perBase = new Map<string, number>();
    for (const base of bases) perBase.set(base.toLowerCase(), (perBase.get(base.toLowerCase()) ?? 0) + 1);
    const asked = [...new Map(bases.map((b) => [b.toLowerCase(), b])).values()].flatMap((base) => candidateNames(base, perBase.get(base.toLowerCase())! + 8));
    const existing = await deps.files.existingInExportFolder(folder, asked);
    const names = uniqueFileNames(bases, existing);
    const ids = new Set<string>();
    for (let i = 0; i < buyers.length; i++) {
      if (deps.stopped()) { outcome = 'stopped'; break; }
      const buyer = buyers[i];
      let copyId = '';
      for (let counter = 0; ; counter++) {
        copyId = makeCopyId({ patternKey: request.patternId, name: buyer.name, order: buyer.order, madeOn }, counter);
        if (!logged.has(copyId) && !ids.has(copyId)) break;
      }
      ids.add(copyId);
      const plan: MarkPlan = { name: buyer.name, order: buyer.order, copyId, madeOn, title: request.title, placement: request.placement };
      const bytes = await deps.makePdf(plan);
      if (deps.stopped()) { outcome = 'stopped'; break; }
      await deps.files.writeExportInFolder(folder, names[i], bytes, { replace: false });
      made.push({ copyId, patternId: request.patternId, title: request.title, name: buyer.name, order: buyer.order, madeOn, file: names[i] });
      deps.onProgress?.(made.length, buyers.length);
      await deps.yieldTurn?.();
    }
  } catch (caught) {
    outcome = 'failed';
    error = caught;
  }
  let logSaved = true;
  try {
    await appendCopies(deps.storage, made, { log: deps.log ?? null });
  } catch (caught) {
    logSaved = false;
    deps.log?.error('buyers.log.failed', { message: caught instanceof Error ? caught.message.slice(0, 120) : 'unknown' });
  }
  await deps.files.releaseExportFolder().catch(() => undefined);
  return outcome === 'failed' ? { kind: 'failed', made, folder, logSaved, error } : { kind: outcome, made, folder, logSaved };
}
