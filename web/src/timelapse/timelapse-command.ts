// The "Time-lapse video…" command, which opens the chart video dialog over the
// active chart, and the garment's "Watch it come together", run from the
// finished-garment view with the garment it shows.
import type { CommandArgs, CommandRecord } from '../commands/types';

export interface TimelapseCommandDeps {
  /** The remote configuration's switch: off hides the command. */
  enabled(): boolean;
  hasChart(): boolean;
  open(): void;
  /** Opens the garment video dialog over the garment passed as the command's argument. */
  openGarment?(args: CommandArgs): void;
}

export const GARMENT_TIMELAPSE_COMMAND = 'pm.timelapse';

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
    ...(deps.openGarment
      ? [
          {
            id: GARMENT_TIMELAPSE_COMMAND,
            labelKey: 'timelapse.garment.watch',
            // Reached from the finished-garment view's button, which passes the garment.
            hidden: true,
            isVisible: () => deps.enabled(),
            isEnabled: () => deps.enabled(),
            run: (args?: CommandArgs) => {
              if (deps.enabled() && args) deps.openGarment!(args);
            },
          } satisfies CommandRecord,
        ]
      : []),
  ];
}
