import { describe, expect, it } from 'vitest';
import { OverlaysStore } from '../../../src/overlays';
import { RecoveryJournal, candidateId, type Liveness } from '../../../src/recovery';
import { offerRecovery, RECOVERY_DIALOG, startRecovery, type RecoveryParts, type RecoveryUiHost } from '../../../src/recovery-ui';
import type { DocumentManager } from '../../../src/documents';
import { createMemoryStorage, memoryStore } from '../../../src/services/fake/memoryStorage';

describe('the crash dialog while running', () => {
  it('offers a session seen alive at start once it stops, each chart once, beside an open crash dialog', async () => {
    const clock = { now: 1_000_000_000_000 };
    const storage = createMemoryStorage(memoryStore(), () => clock.now);
    const tells = new Map<string, Liveness>([['gone', 'dead'], ['later', 'alive']]);
    for (const id of tells.keys()) {
      const docs = [{ docId: `${id}-tab`, path: null, name: id, snapshot: `${id}-tab.quillora`, lastChangeAt: clock.now }];
      await storage.writeText('local', `recovery/session-${id}.json`, JSON.stringify({ v: 2, instanceId: id, heartbeatAt: clock.now, docs }));
    }
    const journal = new RecoveryJournal({
      storage,
      instanceId: 'mine',
      liveness: async (id) => tells.get(id) ?? 'unknown',
      now: () => clock.now,
      setInterval: () => 0,
      clearInterval: () => undefined,
    });
    await journal.findCandidates();
    const overlays = new OverlaysStore();
    const recovery = { journal, offered: new Set<string>() } as unknown as RecoveryParts;
    const core = { recovery, overlays } as unknown as RecoveryUiHost;
    const dialogIds = () => overlays.get().dialogs.filter((d) => d.kind === RECOVERY_DIALOG).map((d) => [d.mode, d.ids]);
    journal.subscribe(() => offerRecovery(core));

    offerRecovery(core);
    expect(dialogIds()).toEqual([['crash', ['recovery/session-gone.json|gone-tab']]]);
    offerRecovery(core);
    expect(dialogIds()).toHaveLength(1);

    tells.set('later', 'dead');
    await journal.checkWatched();
    expect(dialogIds()).toEqual([['crash', ['recovery/session-gone.json|gone-tab', 'recovery/session-later.json|later-tab']]]);
    expect(journal.getPending().map((c) => [candidateId(c), c.announced])).toEqual([
      ['recovery/session-gone.json|gone-tab', true],
      ['recovery/session-later.json|later-tab', true],
    ]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const record = JSON.parse((await storage.readText('local', 'recovery/session-later.json'))!);
    expect(typeof record.announcedAt).toBe('number');
  });
});

describe('the boot step of crash recovery', () => {
  it('does not wait for the look at stopped sessions; their charts are offered once it ends', async () => {
    const storage = createMemoryStorage(memoryStore(), () => Date.now());
    const docs = [{ docId: 'gone-tab', path: null, name: 'gone', snapshot: 'gone-tab.quillora', lastChangeAt: 1 }];
    await storage.writeText('local', 'recovery/session-gone.json', JSON.stringify({ v: 2, instanceId: 'gone', heartbeatAt: Date.now(), docs }));
    await storage.writeBytes('local', 'recovery/gone-tab.quillora', new Uint8Array([1]));
    // The first read of the stopped session's record waits until let go.
    let letGo: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (letGo = resolve));
    const slowDisk = {
      ...storage,
      readText: async (root: 'local' | 'config', path: string) => {
        if (path === 'recovery/session-gone.json') await held;
        return storage.readText(root, path);
      },
    };
    const joined: string[] = [];
    const manager = {
      connectRecovery: () => joined.push('recovery'),
      connectLocks: () => joined.push('locks'),
      connectRevert: () => joined.push('revert'),
    } as unknown as DocumentManager;
    const instances = { hold: async () => true, liveness: async () => 'dead' as const };
    const parts = (await startRecovery(slowDisk, 'mine', manager, false, instances))!;
    expect(joined).toEqual(['recovery', 'locks', 'revert']);
    expect(parts.journal.getPending()).toEqual([]);

    const overlays = new OverlaysStore();
    const core = { recovery: parts, overlays } as unknown as RecoveryUiHost;
    parts.journal.subscribe(() => offerRecovery(core));
    letGo();
    for (let i = 0; i < 100 && parts.journal.getPending().length === 0; i++) await new Promise((resolve) => setTimeout(resolve, 0));
    expect(overlays.get().dialogs.map((d) => [d.kind, d.mode, d.ids])).toEqual([[RECOVERY_DIALOG, 'crash', ['recovery/session-gone.json|gone-tab']]]);
    parts.journal.stop();
    await parts.journal.settled();
  });
});
