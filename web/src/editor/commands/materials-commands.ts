/** The command that opens Materials and cost in the side panel. */
import type { CommandRecord } from '../../commands';
import type { EditorController } from '../canvas/controller';
import type { PanelForm } from '../layout';
import { openMaterialsPatch } from '../panels/materials-view';

export function materialsCommands(ctl: EditorController, panelForm: () => PanelForm): CommandRecord[] {
  return [{ id: 'color.materials', labelKey: 'cmd.materials', group: 'palette', run: () => ctl.store.set(openMaterialsPatch(panelForm())) }];
}
