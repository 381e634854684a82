import { describe, expect, it } from 'vitest';
import { shellOps } from '../../../src/services/shellOps';
import { createStorageService, recoveryName } from '../../../src/services/storage';
import { createNativeSim } from './nativeSim';

function setup(script = {}) {
  const sim = createNativeSim(script);
  return { sim, storage: createStorageService(sim.transport, shellOps(sim.transport)) };
}

describe('recovery names', () => {
  it.each([
    ['local', 'recovery/abc.json', 'abc.json'],
    ['local', 'recovery/0-session_1.v2.bin', '0-session_1.v2.bin'],
    ['somethingElse', 'recovery/abc.json', 'abc.json'],
    ['local', `recovery/a${'b'.repeat(127)}`, `a${'b'.repeat(127)}`],
    ['local', `recovery/a${'b'.repeat(128)}`, null],
    ['local', 'recovery/.abc', null],
    ['local', 'recovery/_abc', null],
    ['local', 'recovery/abc.', null],
    ['local', 'recovery/', null],
    ['local', 'recovery/a/b', null],
    ['local', 'recovery/a b', null],
    ['local', 'other/abc.json', null],
    ['local', 'x/recovery/abc.json', null],
    ['config', 'recovery/abc.json', null],
  ])('%s %s → %s', (root, path, name) => {
    expect(recoveryName(root, path)).toBe(name);
  });

  it('sends recovery writes to save_recovery_atomic with the bare name', async () => {
    const { sim, storage } = setup();
    await storage.writeText('local', 'recovery/abc.json', '{"é":1}');
    const [call] = sim.callsTo('save_recovery_atomic');
    expect(call.headers).toEqual({ name: 'abc.json' });
    expect(new TextDecoder().decode(call.body)).toBe('{"é":1}');
    await storage.writeText('local', 'recovery/.abc', 'x');
    expect(sim.callsTo('save_recovery_atomic')).toHaveLength(1);
    expect(sim.text('/data/recovery/.abc')).toBe('x');
  });
});

describe('storage writes', () => {
  it('writes text and bytes through unique temporary siblings renamed over the target', async () => {
    const { sim, storage } = setup();
    await Promise.all([
      storage.writeText('config', 'settings.json', '{"a":1}'),
      storage.writeText('config', 'settings.json', '{"a":2}'),
      storage.writeBytes('local', 'logs/app.bin', new Uint8Array([1, 2])),
    ]);
    const temporaries = sim.callsTo('plugin:fs|write_file').map((c) => decodeURIComponent(c.headers!.path));
    expect(temporaries).toHaveLength(3);
    expect(new Set(temporaries).size).toBe(3);
    for (const t of temporaries) expect(t).toMatch(/\.tmp$/);
    expect(sim.callsTo('plugin:fs|rename').map((c) => c.args.newPath)).toEqual([
      '/cfg/settings.json',
      '/cfg/settings.json',
      '/data/logs/app.bin',
    ]);
    expect(['{"a":1}', '{"a":2}']).toContain(sim.text('/cfg/settings.json'));
    expect([...(await storage.readBytes('local', 'logs/app.bin'))!]).toEqual([1, 2]);
    expect([...sim.files.keys()].filter((p) => p.endsWith('.tmp'))).toEqual([]);
  });

  it('prepares a folder once and again after it was deleted', async () => {
    const { sim, storage } = setup();
    await storage.writeText('config', 'sub/a.json', '1');
    await storage.writeText('config', 'sub/b.json', '2');
    expect(sim.callsTo('plugin:fs|mkdir').map((c) => c.args.path)).toEqual(['/cfg/sub']);
    for (const p of [...sim.files.keys()]) if (p.startsWith('/cfg/sub/')) sim.files.delete(p);
    sim.dirs.delete('/cfg/sub');
    await storage.writeText('config', 'sub/c.json', '3');
    expect(sim.text('/cfg/sub/c.json')).toBe('3');
    expect(sim.callsTo('plugin:fs|mkdir')).toHaveLength(2);
  });

  it('refuses paths that leave the root without touching the disk', async () => {
    const { sim, storage } = setup();
    for (const path of ['../escape.json', 'a/../../b', 'logs/..']) {
      await expect(storage.writeText('config', path, 'x')).rejects.toThrow('leaves its folder');
      await expect(storage.writeBytes('local', path, new Uint8Array(1))).rejects.toThrow('leaves its folder');
      await expect(storage.readText('config', path)).rejects.toThrow('leaves its folder');
      await expect(storage.createExclusive('local', path, 'x')).rejects.toThrow('leaves its folder');
      expect(await storage.list('local', path)).toEqual([]);
      expect(await storage.modifiedAt('local', path)).toBeNull();
      await storage.remove('local', path);
    }
    expect(sim.calls.filter((c) => c.name.startsWith('plugin:fs|'))).toEqual([]);
  });

  it('removes its temporary file when the rename fails', async () => {
    const { sim, storage } = setup({
      'plugin:fs|rename': () => {
        throw 'Permission denied (os error 13)';
      },
    });
    await expect(storage.writeText('config', 'x.json', '1')).rejects.toBe('Permission denied (os error 13)');
    expect([...sim.files.keys()]).toEqual([]);
  });
});

describe('storage reads and the rest', () => {
  it('answers null for a missing file and passes other failures on', async () => {
    const { storage } = setup({
      'plugin:fs|read_file': () => {
        throw 'Permission denied (os error 13)';
      },
    });
    expect(await storage.readText('config', 'nothing.json')).toBeNull();
    await expect(storage.readBytes('config', 'nothing.bin')).rejects.toBe('Permission denied (os error 13)');
  });

  it('creates exclusively, lists files only, removes quietly and reports times', async () => {
    const { sim, storage } = setup();
    expect(await storage.createExclusive('local', 'locks/a.claim', 'me')).toBe(true);
    expect(await storage.createExclusive('local', 'locks/a.claim', 'you')).toBe(false);
    expect(await storage.readText('local', 'locks/a.claim')).toBe('me');
    await storage.writeText('local', 'locks/inner/x', '1');
    // Writes in progress, the page's own and the native side's, are no entries yet.
    sim.files.set('/data/locks/b.claim.abcd1234-7.tmp', { bytes: new Uint8Array(), mtime: 1 });
    sim.files.set('/data/locks/.c.png.ql-tmp-2916-14', { bytes: new Uint8Array(), mtime: 1 });
    expect(await storage.list('local', 'locks')).toEqual(['a.claim']);
    expect(await storage.list('local', 'missing')).toEqual([]);
    expect(typeof (await storage.modifiedAt('local', 'locks/a.claim'))).toBe('number');
    expect(await storage.modifiedAt('local', 'gone')).toBeNull();
    await storage.remove('local', 'locks/a.claim');
    await storage.remove('local', 'locks/a.claim');
    expect(await storage.readText('local', 'locks/a.claim')).toBeNull();
  });

  it('throws create failures other than an existing file', async () => {
    const { storage } = setup({
      'plugin:fs|write_text_file': () => {
        throw 'No space left on device (os error 28)';
      },
    });
    await expect(storage.createExclusive('local', 'a', 'x')).rejects.toContain('os error 28');
  });
});
