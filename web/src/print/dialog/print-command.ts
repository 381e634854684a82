// The Print / Export command: opens the dialog for the active chart.
import type { CommandRecord } from '../../commands/types';

export const PRINT_DIALOG = 'print';

export interface PrintCommandDeps {
  hasChart(): boolean;
  openDialog(): void;
  /** Copies for buyers of the active chart, as Print / Export would lay it out. */
  openBuyerCopies?(): void;
}

export function printCommands(deps: PrintCommandDeps): CommandRecord[] {
  return [{
    id: 'file.export',
    labelKey: 'cmd.export',
    group: 'file',
    icon: 'printer',
    shortcuts: [{ key: 'p', mod: true }],
    isEnabled: () => deps.hasChart(),
    disabledReasonKey: () => (deps.hasChart() ? null : 'shell.disabled.noChart'),
    run: () => { if (deps.hasChart()) deps.openDialog(); },
  }, ...(deps.openBuyerCopies ? [{
    id: 'file.buyerCopies',
    labelKey: 'cmd.buyerCopies',
    group: 'file',
    keywords: ['buyer', 'copy', 'licence', 'mark', 'customer'],
    isEnabled: () => deps.hasChart(),
    disabledReasonKey: () => (deps.hasChart() ? null : 'shell.disabled.noChart'),
    run: () => { if (deps.hasChart()) deps.openBuyerCopies!(); },
  } satisfies CommandRecord] : [])];
}
