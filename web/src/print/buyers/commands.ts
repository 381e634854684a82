// The buyer-copy commands of the File menu that stand on their own.
import type { CommandRecord } from '../../commands';
import { LEAK_CHECK_DIALOG } from './dialog-kinds';

export function leakCheckCommands(overlays: { openDialog(dialog: { kind: string }): void }): CommandRecord[] {
  return [{
    id: 'file.checkLeak',
    labelKey: 'cmd.checkLeak',
    group: 'file',
    keywords: ['leak', 'buyer', 'copy', 'mark', 'pirate', 'shared'],
    run: () => overlays.openDialog({ kind: LEAK_CHECK_DIALOG }),
  }];
}
