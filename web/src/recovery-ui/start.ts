// The boot step of crash recovery: the stopped sessions are looked for before
// this session's heartbeat starts, then the keepers join the document manager.
import type { DocumentManager } from '../documents';
import { ChartLocks, RecoveryJournal, RevertCopies, type JournalStorage, type LockStorage, type RevertStorage } from '../recovery';

export type RecoveryStorage = JournalStorage & LockStorage & RevertStorage;

export interface RecoveryParts {
  journal: RecoveryJournal;
  locks: ChartLocks;
  revert: RevertCopies;
  /** The crash dialog is shown once per session. */
  offered: boolean;
}

const NEEDED = ['list', 'readText', 'readBytes', 'writeText', 'writeBytes', 'modifiedAt', 'remove', 'createExclusive'] as const;

function isRecoveryStorage(storage: unknown): storage is RecoveryStorage {
  return NEEDED.every((m) => typeof (storage as Record<string, unknown> | null)?.[m] === 'function');
}

/** Null where the storage cannot keep recovery files (a reduced services record). */
export async function startRecovery(
  storage: unknown,
  instanceId: string,
  documents: DocumentManager,
  caseInsensitive: boolean,
): Promise<RecoveryParts | null> {
  if (!isRecoveryStorage(storage)) return null;
  const journal = new RecoveryJournal({ storage, instanceId });
  await journal.findCandidates().catch(() => []);
  journal.start();
  const locks = new ChartLocks({ storage, instanceId, caseInsensitive });
  const revert = new RevertCopies({ storage });
  void revert.load();
  documents.connectRecovery(journal);
  documents.connectLocks(locks);
  documents.connectRevert(revert);
  return { journal, locks, revert, offered: false };
}
