// The shell's own commands, registered by the root view while it is mounted.
// A command is here only when what it runs exists in this build.
import type { OverlaysStore } from '../overlays/store';
import type { RemoteConfig } from '../remote-config';
import { trackProgressCharts } from '../remote-config/readers';
import { HELP_BASE, openHelp, WEB_HOST } from '../help';
import type { Lookup } from '../strings';
import { currentMode, runCommand, setMode, type ModeContext } from './mode';
import type { CommandRegistry } from './registry';
import { moveToRegion } from './regions';
import type { CommandRecord, PlatformWord } from './types';

export interface ShellCommandDeps extends ModeContext {
  registry: CommandRegistry;
  overlays: OverlaysStore;
  t: Lookup;
  platform: PlatformWord;
  runtime: string;
  remoteConfig: Pick<RemoteConfig, 'config'>;
  openUrl(url: string): Promise<void>;
  /** Opens the notices shipped with the program; false when it could not. */
  openBundledNotices?(): Promise<boolean>;
  toggleFullscreen?(): Promise<void>;
  /** Asks about unsaved work and saves the user's choices; false when quitting was refused. */
  prepareToQuit(): Promise<boolean>;
  /** Lets the documents carry on after a quit that did not happen. */
  resumeAfterQuit(): void;
  closeWindow(): Promise<void>;
  doc?: Document;
}

export const PRIVACY_ADDRESS = `https://${WEB_HOST}/privacy`;
export const OPEN_SOURCE_ADDRESS = `https://${WEB_HOST}/open-source`;

export function shellCommands(deps: ShellCommandDeps): CommandRecord[] {
  const { registry, overlays, t, platform } = deps;
  const toast = (message: string) => overlays.showToast({ message });
  const comingSoon = (feature: string) => overlays.openDialog({ kind: 'comingSoon', feature });
  const commands: CommandRecord[] = [
    {
      id: 'app.commandPalette',
      labelKey: 'cmd.commandPalette',
      group: 'app',
      icon: 'search',
      shortcuts: [{ key: 'k', mod: true }],
      run: () => overlays.setPalette(!overlays.get().palette),
    },
    {
      id: 'help.shortcuts',
      labelKey: 'cmd.shortcuts',
      group: 'help',
      icon: 'keyboard',
      shortcuts: [{ key: '/', mod: true }],
      run: () => overlays.openDialog({ kind: 'shortcuts' }),
    },
    {
      id: 'app.nextRegion',
      labelKey: 'cmd.nextRegion',
      group: 'app',
      shortcuts: [{ key: 'F6' }],
      run: () => void moveToRegion(deps.doc ?? document, 1),
    },
    {
      id: 'app.prevRegion',
      labelKey: 'cmd.prevRegion',
      group: 'app',
      shortcuts: [{ key: 'F6', shift: true }],
      run: () => void moveToRegion(deps.doc ?? document, -1),
    },
    {
      id: 'mode.toggle',
      labelKey: 'cmd.modeToggle',
      group: 'view',
      icon: 'sliders-horizontal',
      shortcuts: [{ key: 'm', mod: true, shift: true }],
      isChecked: () => currentMode(deps) === 'advanced',
      run: () => setMode(deps, currentMode(deps) === 'advanced' ? 'simple' : 'advanced'),
    },
    {
      id: 'panel.instructions',
      labelKey: 'cmd.instructions',
      group: 'instructions',
      icon: 'list-ordered',
      isChecked: () => {
        const editor = registry.get('instructions.toggle');
        return editor?.isChecked ? editor.isChecked() === true : false;
      },
      run: () => (registry.get('instructions.toggle') ? runCommand(deps, 'instructions.toggle') : comingSoon('instructions')),
    },
    {
      id: 'mode.trackProgress',
      labelKey: 'cmd.trackProgress',
      group: 'view',
      icon: 'list-checks',
      run: () =>
        trackProgressCharts(deps.remoteConfig.config()) && registry.get('progress.toggle')
          ? runCommand(deps, 'progress.toggle')
          : comingSoon('progress'),
    },
    {
      id: 'app.fullScreen',
      labelKey: 'cmd.fullScreen',
      group: 'view',
      icon: 'maximize',
      shortcuts: [{ key: 'F11', platforms: ['windows', 'linux'] }],
      isVisible: () => deps.runtime === 'desktop' && !!deps.toggleFullscreen,
      run: () => deps.toggleFullscreen?.(),
    },
    {
      id: 'app.quit',
      labelKey: platform === 'macos' ? 'cmd.quit' : 'cmd.exit',
      group: 'app',
      icon: 'log-out',
      run: async () => {
        if (!(await deps.prepareToQuit())) return;
        try {
          await deps.closeWindow();
        } catch (error) {
          deps.resumeAfterQuit();
          throw error;
        }
      },
    },
    {
      id: 'help.center',
      labelKey: 'cmd.helpCenter',
      group: 'help',
      icon: 'life-buoy',
      shortcuts: [{ key: 'F1' }],
      run: () => openHelp({ openUrl: deps.openUrl, t, toast }, HELP_BASE),
    },
    {
      id: 'help.privacy',
      labelKey: 'cmd.privacy',
      group: 'help',
      icon: 'shield',
      run: () => openHelp({ openUrl: deps.openUrl, t, toast }, PRIVACY_ADDRESS),
    },
    {
      id: 'help.openSource',
      labelKey: 'cmd.openSource',
      group: 'help',
      icon: 'scroll-text',
      run: async () => {
        const opened = await (deps.openBundledNotices?.() ?? Promise.resolve(false)).catch(() => false);
        if (!opened) await openHelp({ openUrl: deps.openUrl, t, toast }, OPEN_SOURCE_ADDRESS);
      },
    },
    {
      id: 'selectionMenu.customize',
      labelKey: 'cmd.customizeSelectionMenu',
      group: 'edit',
      icon: 'list-plus',
      run: () => overlays.openDialog({ kind: 'selectionMenu' }),
    },
  ];
  return commands;
}
