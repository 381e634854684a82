import { describe, expect, it, vi } from 'vitest';
import { CommandRegistry, type CommandRecord } from '../../../src/commands';

const cmd = (id: string, extra: Partial<CommandRecord> = {}): CommandRecord => ({ id, labelKey: `cmd.${id}`, run: () => undefined, ...extra });
const microtasks = () => new Promise<void>((r) => setTimeout(r, 0));

describe('command registry', () => {
  it('shadows a second registration and restores the older one when it goes', () => {
    const registry = new CommandRegistry();
    const shell = cmd('edit.undo');
    const editor = cmd('edit.undo');
    registry.register([cmd('file.save'), shell]);
    const dropEditor = registry.register([editor]);
    expect(registry.get('edit.undo')).toBe(editor);
    expect(registry.serialOf('edit.undo')).toBe(3);
    expect(registry.list().map((r) => r.id)).toEqual(['file.save', 'edit.undo']);
    dropEditor();
    dropEditor();
    expect(registry.get('edit.undo')).toBe(shell);
    expect(registry.serialOf('edit.undo')).toBe(2);
    expect(registry.serialOf('nope')).toBe(0);
  });

  it('keeps ids that name object members as plain ids', () => {
    const registry = new CommandRegistry();
    registry.register([cmd('__proto__'), cmd('constructor')]);
    expect(registry.list().map((r) => r.id)).toEqual(['__proto__', 'constructor']);
    expect(registry.get('toString')).toBeUndefined();
  });

  it('caches the list, frozen, until the next change', () => {
    const registry = new CommandRegistry();
    registry.register([cmd('a')]);
    const first = registry.list();
    expect(registry.list()).toBe(first);
    expect(Object.isFrozen(first)).toBe(true);
    registry.register([cmd('b')]);
    expect(registry.list()).not.toBe(first);
  });

  it('refuses records without an id or label key, registering none of the batch', () => {
    const registry = new CommandRegistry();
    expect(() => registry.register([cmd('ok'), { id: 'x', run: () => 1 } as unknown as CommandRecord])).toThrow(
      'Command needs an id and a labelKey (got "x")',
    );
    expect(() => registry.register([{ labelKey: 'k', run: () => 1 } as unknown as CommandRecord])).toThrow(
      'Command needs an id and a labelKey (got undefined)',
    );
    expect(registry.list()).toEqual([]);
  });

  it('answers false when a command is missing, refused, disabled or failing', async () => {
    const onError = vi.fn();
    const after = vi.fn();
    const registry = new CommandRegistry({ beforeExecute: (id) => id !== 'refused', afterExecute: after, onError });
    const runs: string[] = [];
    registry.register([
      cmd('refused', { run: () => runs.push('refused') }),
      cmd('off', { isEnabled: () => false, run: () => runs.push('off') }),
      cmd('throwsCheck', { isEnabled: () => { throw new Error('boom'); }, run: () => runs.push('throwsCheck') }),
      cmd('fails', { run: async () => { throw new Error('bad'); } }),
      cmd('fine', { run: async (args) => { runs.push(`fine:${JSON.stringify(args)}`); } }),
    ]);
    const before = vi.fn();
    registry.beforeExecute(before);
    expect(await registry.execute('missing')).toBe(false);
    expect(await registry.execute('refused')).toBe(false);
    expect(await registry.execute('off')).toBe(false);
    expect(await registry.execute('throwsCheck')).toBe(false);
    expect(await registry.execute('fails')).toBe(false);
    expect(await registry.execute('fine', { n: 1 })).toBe(true);
    expect(runs).toEqual(['fine:{"n":1}']);
    expect(onError).toHaveBeenCalledTimes(1);
    expect(onError.mock.calls[0][0]).toBe('fails');
    expect(before.mock.calls.map((c) => c[0])).toEqual(['fails', 'fine']);
    expect(after.mock.calls.map((c) => c[0])).toEqual(['fine']);
  });

  it('coalesces notifications per microtask and reports a throwing listener', async () => {
    const onError = vi.fn();
    const registry = new CommandRegistry({ onError });
    const heard = vi.fn();
    registry.subscribe(() => { throw new Error('listener'); });
    registry.subscribe(heard);
    registry.register([cmd('a')]);
    expect(heard).toHaveBeenCalledTimes(1);
    const version = registry.version;
    registry.notifyStateChanged();
    registry.notifyStateChanged();
    registry.notifyStateChanged();
    expect(heard).toHaveBeenCalledTimes(1);
    await microtasks();
    expect(heard).toHaveBeenCalledTimes(2);
    expect(registry.version).toBe(version + 1);
    expect(onError).toHaveBeenCalledWith('registry.listener', expect.any(Error));
    await registry.execute('a');
    await microtasks();
    expect(heard).toHaveBeenCalledTimes(3);
  });
});
