// The commands that open the report dialog; the problem command's label counts
// the reports waiting in the outbox.
import type { CommandRecord } from '../commands';
import type { Outbox } from './outbox';

export function reportCommands(overlays: { openDialog(dialog: { kind: string; type?: string }): void }, outbox: Pick<Outbox, 'list'>): CommandRecord[] {
  return [
    {
      id: 'help.reportProblem',
      labelKey: 'cmd.reportProblem',
      group: 'help',
      dynamicLabel: () => {
        const count = outbox.list().length;
        return count > 0 ? { key: 'cmd.reportProblem.waiting', vars: { count } } : null;
      },
      run: () => overlays.openDialog({ kind: 'report', type: 'bug' }),
    },
    {
      id: 'help.sendFeedback',
      labelKey: 'cmd.sendFeedback',
      group: 'help',
      run: () => overlays.openDialog({ kind: 'report', type: 'bug' }),
    },
  ];
}
