// The boot step of crash recovery: this page's instance lock is taken while the
// document manager is being made, and the stopped sessions are looked for
// beside the first render (their charts are offered once found); then this
// session's heartbeat starts and the keepers join it.
import type { DocumentManager } from '../documents';
import {
  ChartLocks,
  RecoveryJournal,
  RevertCopies,
  noLiveness,
  type JournalStorage,
  type LivenessCheck,
  type LockStorage,
  type RevertStorage,
} from '../recovery';
import type { InstancesService } from '../services/instances';

export type RecoveryStorage = JournalStorage & LockStorage & RevertStorage;

export interface RecoveryParts {
  journal: RecoveryJournal;
  locks: ChartLocks;
  revert: RevertCopies;
  /** The candidates the crash dialog has offered in this session (each once). */
  offered: Set<string>;
}

const NEEDED = ['list', 'readText', 'readBytes', 'writeText', 'writeBytes', 'modifiedAt', 'remove', 'createExclusive'] as const;

function isRecoveryStorage(storage: unknown): storage is RecoveryStorage {
  return NEEDED.every((m) => typeof (storage as Record<string, unknown> | null)?.[m] === 'function');
}

/**
 * Begins taking this page's instance lock and answers the check of the others with the lock's
 * taking, which never fails: a lock that could not be taken leaves no file, so the others judge
 * this instance by its heartbeats alone.
 */
function livenessFor(
  instances: Partial<InstancesService> | null | undefined,
  instanceId: string,
): { liveness: LivenessCheck; held: Promise<unknown> } {
  if (typeof instances?.hold !== 'function' || typeof instances.liveness !== 'function') return { liveness: noLiveness, held: Promise.resolve() };
  const held = instances.hold(instanceId).catch(() => false);
  const liveness = instances.liveness.bind(instances);
  return { liveness: (id) => liveness(id), held };
}

/**
 * Null where the storage cannot keep recovery files (a reduced services record). A document
 * manager that could not be made rejects this too, before this session writes anything.
 */
export async function startRecovery(
  storage: unknown,
  instanceId: string,
  documents: DocumentManager | Promise<DocumentManager>,
  caseInsensitive: boolean,
  instances?: Partial<InstancesService> | null,
): Promise<RecoveryParts | null> {
  if (!isRecoveryStorage(storage)) return null;
  // The look for stopped sessions reads and clears only the others' files, and the start screen
  // does not wait for it: its charts are offered when it ends (the crash dialog and the start
  // screen's entry follow the journal). The lock is held before this session writes anything, so
  // no one finds our files without it.
  const { liveness, held } = livenessFor(instances, instanceId);
  const journal = new RecoveryJournal({ storage, instanceId, liveness });
  void journal.findCandidates().catch(() => []);
  await held;
  const manager = await documents;
  journal.start();
  const locks = new ChartLocks({ storage, instanceId, caseInsensitive, liveness });
  const revert = new RevertCopies({ storage });
  void revert.load();
  manager.connectRecovery(journal);
  manager.connectLocks(locks);
  manager.connectRevert(revert);
  return { journal, locks, revert, offered: new Set() };
}
