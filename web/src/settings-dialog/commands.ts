// The commands that open the settings dialog and the about box.
import type { CommandRecord } from '../commands';

export function settingsDialogCommands(overlays: { openDialog(dialog: { kind: string }): void }): CommandRecord[] {
  return [
    {
      id: 'app.settings',
      labelKey: 'cmd.settings',
      group: 'app',
      icon: 'settings',
      shortcuts: [{ key: ',', mod: true }],
      run: () => overlays.openDialog({ kind: 'settings' }),
    },
    {
      id: 'help.about',
      labelKey: 'cmd.about',
      group: 'help',
      run: () => overlays.openDialog({ kind: 'about' }),
    },
  ];
}
