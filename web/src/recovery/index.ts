// Keeping work safe across crashes and instances: the recovery journal with
// its session records and recovery copies, chart leases in lock files, and
// revert copies of the versions charts were opened with.
export {
  ALIVE_MS,
  HEARTBEAT_MS,
  RETENTION_MS,
  RETRY_DELAYS_MS,
  RecoveryJournal,
  candidateId,
  type Candidate,
  type DocEntry,
  type EntryFields,
  type JournalOptions,
  type JournalStorage,
  type RestoreStep,
} from './journal';
export {
  CLAIM_NAMES,
  ChartLocks,
  LEASE_HEARTBEAT_MS,
  LEASE_STALE_MS,
  lockFileName,
  type ChartLocksOptions,
  type LeaseAnswer,
  type LockStorage,
  type VerifyAnswer,
} from './locks';
export { hasEnded, noLiveness, type Liveness, type LivenessCheck } from './liveness';
export { REVERT_INDEX, REVERT_RETENTION_MS, RevertCopies, type RevertEntry, type RevertStorage } from './revert';
export { LOCKS_FOLDER, RECOVERY_FOLDER, REVERT_FOLDER, sessionName, snapshotName, thumbName } from './names';
