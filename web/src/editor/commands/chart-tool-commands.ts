/** The chart tools' commands: close lines (and, joining later, the other chart tools). */
import type { CommandRecord } from '../../commands';
import type { EditorController } from '../canvas/controller';
import { applyCloseLines, cancelCloseLines, reviewOf, startCloseLines } from '../tools/close-lines';

export function chartToolCommands(ctl: EditorController): CommandRecord[] {
  const canEdit = () => ctl.canEdit();
  const blocked = () => (canEdit() ? null : ctl.editBlockedReasonKey());
  return [
    {
      id: 'chart.closeLines', labelKey: 'cmd.chart.closeLines', hintKey: 'cmd.chart.closeLines.hint', group: 'chart', contexts: ['canvas', 'selection'],
      isEnabled: canEdit, disabledReasonKey: blocked, run: () => void startCloseLines(ctl),
    },
    { id: 'chart.closeLines.apply', labelKey: 'cmd.chart.closeLines.apply', group: 'chart', hidden: true, isEnabled: () => reviewOf(ctl)?.plan != null, run: () => void applyCloseLines(ctl) },
    { id: 'chart.closeLines.cancel', labelKey: 'cmd.chart.closeLines.cancel', group: 'chart', hidden: true, isEnabled: () => reviewOf(ctl) !== null, run: () => cancelCloseLines(ctl) },
  ];
}
