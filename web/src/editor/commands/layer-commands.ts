/**
 * The layer commands of the editor's list: new, duplicate, merge down, merge
 * all, show all, delete, next and previous, hide or show, lock or unlock and
 * the tracing photo. Each takes an optional `layerId` (else the active layer).
 */
import type { CommandArgs, CommandRecord, Shortcut } from '../../commands';
import type { EditorController } from '../canvas/controller';
import {
  activeLayer, addDrawingLayer, layersOf, deleteLayerAsked, duplicate, mergeAll, mergeDown, showAll, stepActive, toggleLocked, toggleVisible,
  type Confirm,
} from '../layer-ops';

const mod = (key: string): Shortcut => ({ key, mod: true });

export function layerCommands(ctl: EditorController, confirm: Confirm, pickPhoto: (() => void) | null): CommandRecord[] {
  const layers = () => layersOf(ctl);
  const target = (args?: CommandArgs) => {
    const id = typeof args?.layerId === 'string' ? args.layerId : activeLayer(ctl)?.id;
    return id && layers().some((l) => l.id === id) ? id : null;
  };
  const canEdit = () => ctl.canEdit();
  const reason = () => (canEdit() ? null : ctl.editBlockedReasonKey());
  const many = () => layers().length > 1;
  const paintLayers = () => layers().filter((l) => (l.kind === 'stitch' || l.kind === 'text') && l.visible).length;
  const onTarget = (run: (id: string) => unknown) => (args?: CommandArgs) => {
    const id = target(args);
    if (id) void run(id);
  };
  return [
    { id: 'layers.new', labelKey: 'cmd.layers.new', group: 'chart', shortcuts: [mod('l')], isEnabled: canEdit, disabledReasonKey: reason, run: () => void addDrawingLayer(ctl) },
    {
      id: 'layers.duplicate', labelKey: 'cmd.layers.duplicate', group: 'chart', shortcuts: [mod('j')],
      isEnabled: () => canEdit() && many() && target() !== null, disabledReasonKey: reason, run: onTarget((id) => duplicate(ctl, id)),
    },
    {
      id: 'layers.mergeDown', labelKey: 'cmd.layers.mergeDown', group: 'chart', shortcuts: [mod('e')],
      isEnabled: () => canEdit() && many(), disabledReasonKey: reason, run: onTarget((id) => mergeDown(ctl, id)),
    },
    { id: 'layers.addPhoto', labelKey: 'cmd.layers.addPhoto', group: 'chart', isEnabled: () => canEdit() && pickPhoto !== null, run: () => pickPhoto?.() },
    { id: 'layers.mergeAll', labelKey: 'cmd.layers.mergeAll', group: 'chart', isEnabled: () => canEdit() && paintLayers() > 1, run: () => void mergeAll(ctl) },
    {
      id: 'layers.showAll', labelKey: 'cmd.layers.showAll', group: 'chart', isEnabled: () => ctl.props.readOnly !== true && layers().some((l) => !l.visible),
      run: () => void showAll(ctl),
    },
    {
      id: 'layers.delete', labelKey: 'cmd.layers.delete', group: 'chart', isEnabled: () => canEdit() && many(), disabledReasonKey: reason,
      run: onTarget((id) => deleteLayerAsked(ctl, id, confirm)),
    },
    { id: 'layers.next', labelKey: 'cmd.layers.next', group: 'chart', isEnabled: many, run: () => stepActive(ctl, 1) },
    { id: 'layers.previous', labelKey: 'cmd.layers.previous', group: 'chart', isEnabled: many, run: () => stepActive(ctl, -1) },
    { id: 'layers.toggleVisible', labelKey: 'cmd.layers.toggleVisible', group: 'chart', isEnabled: many, run: onTarget((id) => toggleVisible(ctl, id)) },
    { id: 'layers.toggleLocked', labelKey: 'cmd.layers.toggleLocked', group: 'chart', isEnabled: () => canEdit() && many(), run: onTarget((id) => toggleLocked(ctl, id)) },
    {
      id: 'view.layers', labelKey: 'cmd.view.layers', group: 'view', isChecked: () => ctl.store.get().layersOpen,
      run: () => ctl.store.set((s) => ({ layersOpen: !s.layersOpen, inspectorOpen: true, inspectorHidden: false })),
    },
  ];
}
