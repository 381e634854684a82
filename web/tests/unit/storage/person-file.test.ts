import { describe, expect, it } from 'vitest';
import { backupName, copyAside, parseEntryList, readPersonFile } from '../../../src/storage/person-file';
import { MemoryStorage } from '../helpers/memory-storage';

const NOW = new Date(2026, 11, 16, 9, 5, 7).getTime();
const readEntry = (raw: unknown) => (raw && typeof raw === 'object' && typeof (raw as { id?: unknown }).id === 'string' ? (raw as { id: string }) : null);
const parse = parseEntryList(readEntry, (e) => e.id);

function recordingLog() {
  const lines: [string, Record<string, unknown>][] = [];
  const put = (event: string, fields?: Record<string, unknown>) => lines.push([event, fields ?? {}]);
  return { lines, log: { info: put, warn: put, error: put } };
}

const read = (storage: MemoryStorage, log = recordingLog().log) => readPersonFile(storage, 'stash.json', parse, { log, now: () => NOW });

describe('person files', () => {
  it('names backups by local date and time, with a counter for a second one in the same second', async () => {
    expect(backupName('stash.json', new Date(NOW))).toBe('stash.unreadable-20261216-090507.json');
    expect(backupName('dir.d/prices', new Date(NOW), 3)).toBe('dir.d/prices.unreadable-20261216-090507-3');
    const storage = new MemoryStorage();
    const first = await copyAside(storage, 'config', 'stash.json', 'one', () => NOW);
    const second = await copyAside(storage, 'config', 'stash.json', new Uint8Array([0xff, 0x00]), () => NOW);
    expect([first, second]).toEqual(['stash.unreadable-20261216-090507.json', 'stash.unreadable-20261216-090507-2.json']);
    expect(storage.files.get(`config:${first}`)).toBe('one');
    expect(storage.raw.get(`config:${second}`)).toEqual(new Uint8Array([0xff, 0x00]));
  });

  it('reads missing, blank and good files, dropping repeated ids', async () => {
    const storage = new MemoryStorage();
    expect(await read(storage)).toEqual({ kind: 'empty' });
    storage.files.set('config:stash.json', ' \n');
    expect(await read(storage)).toEqual({ kind: 'empty' });
    storage.files.set('config:stash.json', JSON.stringify({ version: 1, entries: [{ id: 'a' }, { id: 'a', n: 2 }] }));
    expect(await read(storage)).toEqual({ kind: 'ok', value: [{ id: 'a' }], dropped: 0, backup: null });
  });

  it('keeps a whole copy of a partly readable file before loading what it can', async () => {
    const storage = new MemoryStorage();
    const text = JSON.stringify({ version: 1, entries: [{ id: 'good' }, { id: 7 }] }, null, 2);
    storage.files.set('config:stash.json', text);
    const { lines, log } = recordingLog();
    const outcome = await read(storage, log);
    expect(outcome).toEqual({ kind: 'ok', value: [{ id: 'good' }], dropped: 1, backup: 'stash.unreadable-20261216-090507.json' });
    expect(new TextDecoder().decode(await storage.readBytes('config', 'stash.unreadable-20261216-090507.json') ?? undefined)).toBe(text);
    expect(storage.files.has('config:stash.json')).toBe(true);
    expect(lines.map(([e]) => e)).toEqual(['personFile.partlyUnreadable', 'personFile.backedUp']);
    storage.failWrites = true;
    expect(await read(storage)).toEqual({ kind: 'unreadable', backup: null });
  });

  it('copies an unreadable file aside byte for byte and removes it, or leaves it alone when the copy fails', async () => {
    const cases: [string, Uint8Array | string][] = [
      ['not an object', '[1]'],
      ['unsupported version 2', '{"version":2,"entries":[]}'],
      ['entries is not a list', '{"version":1,"entries":{}}'],
      ['nested too deeply', `{"version":1,"entries":[${'['.repeat(100)}${']'.repeat(100)}]}`],
      ['', new Uint8Array([0x7b, 0xff, 0xfe])],
      ['', '{"version":1,'],
    ];
    for (const [message, content] of cases) {
      const storage = new MemoryStorage();
      if (typeof content === 'string') storage.files.set('config:stash.json', content);
      else storage.raw.set('config:stash.json', content);
      const { lines, log } = recordingLog();
      expect(await read(storage, log)).toEqual({ kind: 'unreadable', backup: 'stash.unreadable-20261216-090507.json' });
      const copy = await storage.readBytes('config', 'stash.unreadable-20261216-090507.json');
      expect(copy).toEqual(typeof content === 'string' ? new TextEncoder().encode(content) : content);
      expect(await storage.readBytes('config', 'stash.json')).toBeNull();
      expect(lines[0]![0]).toBe('personFile.unreadable');
      if (message) expect(lines[0]![1].message).toBe(message);
    }
    const storage = new MemoryStorage();
    storage.files.set('config:stash.json', '{oops');
    storage.failWrites = true;
    const { lines, log } = recordingLog();
    expect(await read(storage, log)).toEqual({ kind: 'unreadable', backup: null });
    expect(storage.files.get('config:stash.json')).toBe('{oops');
    expect(lines.map(([e]) => e)).toEqual(['personFile.unreadable', 'personFile.backupFailed']);
    storage.failReads = true;
    const failed = recordingLog();
    expect(await read(storage, failed.log)).toEqual({ kind: 'unreadable', backup: null });
    expect(failed.lines).toEqual([['personFile.readFailed', { file: 'stash.json', message: 'read failed (os error 5)' }]]);
  });
});
