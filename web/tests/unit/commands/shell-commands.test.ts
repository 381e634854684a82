import { describe, expect, it, vi } from 'vitest';
import { CommandRegistry, shellCommands, type ShellCommandDeps, OPEN_SOURCE_ADDRESS, PRIVACY_ADDRESS } from '../../../src/commands';
import { OverlaysStore } from '../../../src/overlays';
import { SettingsStore } from '../../../src/settings';
import { createLookup, shellStrings } from '../../../src/strings';
import { MemoryStorage } from '../helpers/memory-storage';

async function setup(extra: Partial<ShellCommandDeps> = {}, flags: Record<string, unknown> = {}) {
  const overlays = new OverlaysStore();
  const errors: string[] = [];
  const registry = new CommandRegistry({ onError: (id) => errors.push(id) });
  const settings = await SettingsStore.load(new MemoryStorage(), 'en-US');
  const deps: ShellCommandDeps = {
    registry, overlays, settings, t: createLookup(shellStrings), platform: 'linux', runtime: 'desktop',
    remoteConfig: { config: () => ({ flags: { ...flags } }) as never },
    openUrl: vi.fn(async () => undefined),
    prepareToQuit: async () => true, resumeAfterQuit: vi.fn(), closeWindow: vi.fn(async () => undefined),
    ...extra,
  };
  registry.register(shellCommands(deps));
  return { deps, registry, overlays, settings, errors };
}

describe('the shell\'s commands', () => {
  it('registers only what runs here, with the Linux labels', async () => {
    const { registry } = await setup();
    expect(registry.list().map((r) => r.id)).toEqual([
      'app.commandPalette', 'help.shortcuts', 'app.nextRegion', 'app.prevRegion', 'mode.toggle', 'panel.instructions',
      'mode.trackProgress', 'app.fullScreen', 'app.quit', 'help.center', 'help.privacy', 'help.openSource', 'selectionMenu.customize',
    ]);
    expect(registry.get('app.quit')!.labelKey).toBe('cmd.exit');
    expect(registry.get('app.fullScreen')!.isVisible!()).toBe(false);
  });

  it('quits only when approved, and reports a window that would not close', async () => {
    const refused = await setup({ prepareToQuit: async () => false });
    expect(await refused.registry.execute('app.quit')).toBe(true);
    expect(refused.deps.closeWindow).not.toHaveBeenCalled();
    const stuck = await setup({ closeWindow: async () => { throw new Error('no'); } });
    expect(await stuck.registry.execute('app.quit')).toBe(false);
    expect(stuck.deps.resumeAfterQuit).toHaveBeenCalled();
    expect(stuck.errors).toEqual(['app.quit']);
  });

  it('toggles the mode and the palette', async () => {
    const { registry, settings, overlays } = await setup();
    expect(registry.get('mode.toggle')!.isChecked!()).toBe(false);
    await registry.execute('mode.toggle');
    expect(settings.get().mode).toEqual({ value: 'advanced', touched: true });
    await registry.execute('app.commandPalette');
    expect(overlays.get().palette).toBe(true);
    await registry.execute('app.commandPalette');
    expect(overlays.get().palette).toBe(false);
  });

  it('says "not yet" for instructions and progress until their commands and switch exist', async () => {
    const { registry, overlays } = await setup();
    await registry.execute('panel.instructions');
    expect(overlays.get().dialogs).toEqual([{ kind: 'comingSoon', feature: 'instructions' }]);
    await registry.execute('mode.trackProgress');
    expect(overlays.get().dialogs.at(-1)).toEqual({ kind: 'comingSoon', feature: 'progress' });
    const on = await setup({}, { trackProgress: { charts: true } });
    const toggled = vi.fn();
    on.registry.register([
      { id: 'progress.toggle', labelKey: 'x', run: toggled },
      { id: 'instructions.toggle', labelKey: 'y', run: toggled, isChecked: () => true },
    ]);
    await on.registry.execute('mode.trackProgress');
    await on.registry.execute('panel.instructions');
    expect(toggled).toHaveBeenCalledTimes(2);
    expect(on.registry.get('panel.instructions')!.isChecked!()).toBe(true);
  });

  it('opens the privacy page and falls back to the web notices', async () => {
    const { registry, deps } = await setup({ openBundledNotices: async () => false });
    await registry.execute('help.privacy');
    await registry.execute('help.openSource');
    expect(vi.mocked(deps.openUrl).mock.calls.map((c) => c[0])).toEqual([PRIVACY_ADDRESS, OPEN_SOURCE_ADDRESS]);
  });
});
