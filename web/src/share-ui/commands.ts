// "Send to testers…" and "Follow on my phone": shown by the sharing switches,
// disabled without an open chart.
import type { CommandRecord } from '../commands';
import type { ShareConfig } from '../share';

export const SEND_TO_TESTERS_DIALOG = 'sendToTesters';
export const FOLLOW_PHONE_DIALOG = 'followPhone';

export interface ShareCommandDeps {
  config(): ShareConfig;
  hasChart(): boolean;
  openDialog(dialog: { kind: string }): void;
}

export function shareCommands(deps: ShareCommandDeps): CommandRecord[] {
  const noChart = () => (deps.hasChart() ? null : 'shell.disabled.noChart');
  return [
    {
      id: 'share.sendToTesters',
      labelKey: 'share.cmd.sendToTesters',
      group: 'file',
      icon: 'users',
      keywords: ['testers', 'test', 'feedback', 'pattern test', 'share'],
      isVisible: () => deps.config().enabled && deps.config().testerLinks,
      isEnabled: () => deps.hasChart(),
      disabledReasonKey: noChart,
      run: () => deps.openDialog({ kind: SEND_TO_TESTERS_DIALOG }),
    },
    {
      id: 'share.followOnPhone',
      labelKey: 'share.cmd.followOnPhone',
      group: 'instructions',
      icon: 'smartphone',
      keywords: ['phone', 'qr', 'follow', 'mobile'],
      isVisible: () => deps.config().enabled && deps.config().phoneFollow,
      isEnabled: () => deps.hasChart(),
      disabledReasonKey: noChart,
      run: () => deps.openDialog({ kind: FOLLOW_PHONE_DIALOG }),
    },
  ];
}
