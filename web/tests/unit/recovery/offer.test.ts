import { describe, expect, it } from 'vitest';
import { OverlaysStore } from '../../../src/overlays';
import { RecoveryJournal, candidateId, type Liveness } from '../../../src/recovery';
import { offerRecovery, RECOVERY_DIALOG, type RecoveryParts, type RecoveryUiHost } from '../../../src/recovery-ui';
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
