/**
 * The commands that open the chart section: its settings, the size form, and
 * changing the craft (directly with a `craft` argument, else by opening the
 * section on its craft field).
 */
import type { CommandRecord } from '../../commands';
import { defaultGauge, isCraft } from '../../core';
import type { EditorController } from '../canvas/controller';
import { craftIsFixed, openChartSectionPatch } from '../panels/chart-section';
import type { PanelForm } from '../layout';
import { setCraft } from '../tools/chart-size';

export function chartSectionCommands(ctl: EditorController, panelForm: () => PanelForm): CommandRecord[] {
  const open = (sizeForm: boolean) => ctl.store.set(openChartSectionPatch({ tab: 'basics', ...(sizeForm ? { sizeForm } : {}) }, panelForm()));
  const canEdit = () => ctl.canEdit();
  return [
    { id: 'chart.settings', labelKey: 'cmd.chart.settings', group: 'chart', run: () => open(false) },
    {
      id: 'chart.changeSize', labelKey: 'cmd.chart.changeSize', group: 'chart', isEnabled: canEdit,
      disabledReasonKey: () => (canEdit() ? null : ctl.editBlockedReasonKey()),
      run: () => open(true),
    },
    {
      // Crafts that use a gauge: a chart with its own, or a craft with a default one.
      id: 'chart.measureGauge', labelKey: 'cmd.measureGauge', group: 'chart',
      isVisible: () => !!(ctl.doc.pattern.gauge ?? defaultGauge(ctl.doc.pattern.craft)),
      isEnabled: canEdit, disabledReasonKey: () => (canEdit() ? null : ctl.editBlockedReasonKey()),
      run: () => ctl.store.set({ gaugeOpen: true }),
    },
    {
      id: 'chart.craft', labelKey: 'cmd.chart.craft', group: 'chart', hidden: true,
      run: (args) => {
        const craft = args?.craft;
        if (!isCraft(craft)) {
          open(false);
          return;
        }
        if (craft !== ctl.doc.pattern.craft && !craftIsFixed(ctl.doc.pattern)) setCraft(ctl, craft);
      },
    },
  ];
}
