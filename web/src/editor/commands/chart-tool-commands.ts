/** The chart tools' commands: tidy rows and colors with its review, Enhance, close lines, and the colour check. */
import type { CommandRecord } from '../../commands';
import type { EditorController } from '../canvas/controller';
import { applyCloseLines, cancelCloseLines, reviewOf, startCloseLines } from '../tools/close-lines';
import { colorCheckOf, openColorCheck, setColorLens } from '../color-check-state';
import { LENSES } from '../../chart-tools';
import { applyRegionShading, cancelRegionShading, shadingOf, startRegionShading } from '../tools/region-shading';
import { applyEnhanceReview, cancelEnhance, putBackEnhancePlace, startEnhance, stepEnhancePlace, tidyReviewOf } from '../tools/tidy-review';

export function chartToolCommands(ctl: EditorController): CommandRecord[] {
  const canEdit = () => ctl.canEdit();
  const blocked = () => (canEdit() ? null : ctl.editBlockedReasonKey());
  const reviewing = () => tidyReviewOf(ctl) !== null;
  return [
    {
      id: 'chart.shade', labelKey: 'cmd.chart.shade', group: 'chart', contexts: ['selection'],
      isEnabled: canEdit, disabledReasonKey: blocked, run: () => void startRegionShading(ctl),
    },
    { id: 'chart.shade.apply', labelKey: 'cmd.chart.shade.apply', group: 'chart', hidden: true, isEnabled: () => shadingOf(ctl)?.plan != null, run: () => void applyRegionShading(ctl) },
    { id: 'chart.shade.cancel', labelKey: 'cmd.chart.shade.cancel', group: 'chart', hidden: true, isEnabled: () => shadingOf(ctl) !== null, run: () => cancelRegionShading(ctl) },
    { id: 'color.check', labelKey: 'cmd.color.check', group: 'palette', isChecked: () => colorCheckOf(ctl).get().open, run: () => openColorCheck(ctl) },
    {
      id: 'chart.enhance', labelKey: 'cmd.chart.enhance', group: 'chart', contexts: ['canvas', 'selection'],
      isEnabled: canEdit, disabledReasonKey: blocked, run: () => void startEnhance(ctl),
    },
    { id: 'chart.enhance.apply', labelKey: 'cmd.chart.enhance.apply', group: 'chart', hidden: true, isEnabled: reviewing, run: () => void applyEnhanceReview(ctl) },
    { id: 'chart.enhance.cancel', labelKey: 'cmd.chart.enhance.cancel', group: 'chart', hidden: true, isEnabled: () => reviewing() || ctl.store.get().enhanceBusy, run: () => cancelEnhance(ctl) },
    { id: 'chart.enhance.nextPlace', labelKey: 'cmd.chart.enhance.nextPlace', group: 'chart', hidden: true, isEnabled: reviewing, run: () => stepEnhancePlace(ctl, 1) },
    { id: 'chart.enhance.prevPlace', labelKey: 'cmd.chart.enhance.prevPlace', group: 'chart', hidden: true, isEnabled: reviewing, run: () => stepEnhancePlace(ctl, -1) },
    { id: 'chart.enhance.putBack', labelKey: 'cmd.chart.enhance.putBack', group: 'chart', hidden: true, isEnabled: reviewing, run: () => putBackEnhancePlace(ctl) },
    {
      id: 'chart.closeLines', labelKey: 'cmd.chart.closeLines', hintKey: 'cmd.chart.closeLines.hint', group: 'chart', contexts: ['canvas', 'selection'],
      isEnabled: canEdit, disabledReasonKey: blocked, run: () => void startCloseLines(ctl),
    },
    { id: 'chart.closeLines.apply', labelKey: 'cmd.chart.closeLines.apply', group: 'chart', hidden: true, isEnabled: () => reviewOf(ctl)?.plan != null, run: () => void applyCloseLines(ctl) },
    { id: 'chart.closeLines.cancel', labelKey: 'cmd.chart.closeLines.cancel', group: 'chart', hidden: true, isEnabled: () => reviewOf(ctl) !== null, run: () => cancelCloseLines(ctl) },
    ...LENSES.map((lens): CommandRecord => ({
      id: `view.seeColorsAs.${lens}`, labelKey: `colorCheck.lens.${lens}`, group: 'view',
      isChecked: () => colorCheckOf(ctl).get().lens === lens, run: () => setColorLens(ctl, lens),
    })),
  ];
}
