// Snapshot stores: one immutable snapshot a view reads and re-renders from,
// the base of the overlays store and the shell's small stores.
export { SnapshotStore, type ReadableStore } from './snapshot-store';
export { useStore } from './use-store';
