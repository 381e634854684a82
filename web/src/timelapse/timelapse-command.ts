// The "Time-lapse video…" command: opens the chart video dialog over the active chart.
import type { CommandRecord } from '../commands/types';

export interface TimelapseCommandDeps {
  /** The remote configuration's switch: off hides the command. */
  enabled(): boolean;
  hasChart(): boolean;
  open(): void;
}

export function timelapseCommands(deps: TimelapseCommandDeps): CommandRecord[] {
  return [
    {
      id: 'file.timelapse',
      labelKey: 'cmd.timelapse',
      group: 'file',
      keywords: ['video', 'time-lapse', 'timelapse', 'mp4', 'reel'],
      isVisible: () => deps.enabled(),
      isEnabled: () => deps.enabled() && deps.hasChart(),
      disabledReasonKey: () => (deps.hasChart() ? null : 'shell.disabled.noChart'),
      run: () => {
        if (deps.enabled() && deps.hasChart()) deps.open();
      },
    },
  ];
}
