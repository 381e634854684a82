import { describe, expect, it } from 'vitest';
import { RecentsStore } from '../../../src/documents';
import { OverlaysStore } from '../../../src/overlays';
import { createMemoryStorage } from '../../../src/services/fake/memoryStorage';
import { clearRecents, removeRecent, UNDO_TOAST_MS, type RecentActionsCore } from '../../../src/start/recent-actions';
import { createLookup, shellStrings } from '../../../src/strings';

function rig(openPath: string | null) {
  const recents = new RecentsStore(createMemoryStorage());
  for (const [i, name] of ['a', 'b', 'c'].entries()) recents.touch({ path: `/charts/${name}.quillora`, name, craft: 'c2c', cols: 10, rows: 10, openedAt: 1000 + i });
  const access: string[] = [];
  const overlays = new OverlaysStore();
  const core: RecentActionsCore = {
    t: createLookup(shellStrings),
    recents,
    documents: { getSnapshot: () => ({ tabs: openPath ? [{ kind: 'chart', path: openPath }] : [] }) },
    services: {
      files: {
        forgetAccess: async (paths) => void access.push(`forget ${paths.join(',')}`),
        rememberAccess: async (paths) => void access.push(`remember ${paths.join(',')}`),
      },
    },
    overlays,
  };
  const undo = () => {
    const toast = overlays.get().toasts.at(-1)!;
    toast.action!.run();
    return toast;
  };
  return { recents, access, overlays, core, undo, names: () => recents.list().map((e) => e.name) };
}

describe('removing recent charts', () => {
  it('forgets the file access, and Undo within the toast brings back the entry in its place and the access', async () => {
    const r = rig(null);
    removeRecent(r.core, '/charts/b.quillora');
    expect(r.names()).toEqual(['c', 'a']);
    const toast = r.undo();
    expect(toast).toMatchObject({ message: 'Removed b from Recent. The file stays on your computer.', durationMs: UNDO_TOAST_MS, action: { label: 'Undo' } });
    await Promise.resolve();
    expect(r.names()).toEqual(['c', 'b', 'a']);
    expect(r.access).toEqual(['forget /charts/b.quillora', 'remember /charts/b.quillora']);
  });

  it('clears the list but keeps the access of a chart open in a tab; Undo restores them all', async () => {
    const r = rig('/charts/a.quillora');
    clearRecents(r.core);
    expect(r.names()).toEqual([]);
    expect(r.overlays.get().toasts.at(-1)!.message).toBe('Cleared Recent. The files stay on your computer.');
    r.undo();
    await Promise.resolve();
    expect(r.names()).toEqual(['c', 'b', 'a']);
    expect(r.access).toEqual(['forget /charts/c.quillora,/charts/b.quillora', 'remember /charts/c.quillora,/charts/b.quillora']);
  });

  it('does nothing for a path not in the list or an empty list', () => {
    const r = rig(null);
    removeRecent(r.core, '/elsewhere.quillora');
    r.recents.clear();
    clearRecents(r.core);
    expect(r.overlays.get().toasts).toEqual([]);
    expect(r.access).toEqual([]);
  });
});
