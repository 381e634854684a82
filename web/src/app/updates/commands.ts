// The command that opens the update dialog, where the program can update itself.
import type { CommandRecord } from '../../commands';
import type { OverlaysStore } from '../../overlays';
import { UPDATE_DIALOG } from './views';

export function updateCommands(overlays: Pick<OverlaysStore, 'openDialog'>): CommandRecord[] {
  return [
    {
      id: 'help.checkUpdates',
      labelKey: 'cmd.checkUpdates',
      group: 'help',
      icon: 'download',
      run: () => overlays.openDialog({ kind: UPDATE_DIALOG }),
    },
  ];
}
