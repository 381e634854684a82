/** The commands of borders, motif drafts and the objects library. */
import type { CommandRecord } from '../../commands';
import type { EditorController } from '../canvas/controller';
import { cancelDraft, commitDraft, currentDraft, draftIsEmpty } from '../drafts';
import { saveSelectionAsMotif, toggleLibrary } from '../library-ops';

export function objectCommands(ctl: EditorController): CommandRecord[] {
  const s = () => ctl.store.get();
  const open = () => currentDraft(ctl) !== null;
  return [
    {
      id: 'tool.border', labelKey: 'cmd.tool.border', group: 'tool', shortcuts: [], advanced: true,
      isChecked: () => s().tool === 'border', run: () => ctl.setTool('border'),
    },
    {
      id: 'objects.placeDraft', labelKey: 'cmd.objects.placeDraft', group: 'edit', shortcuts: [],
      isEnabled: () => open() && ctl.canEdit() && !draftIsEmpty(currentDraft(ctl)),
      disabledReasonKey: () => (!ctl.canEdit() ? ctl.editBlockedReasonKey() : null),
      run: () => void commitDraft(ctl),
    },
    {
      id: 'objects.cancelDraft', labelKey: 'cmd.objects.cancelDraft', group: 'edit', shortcuts: [],
      isEnabled: open, run: () => cancelDraft(ctl),
    },
    {
      id: 'objects.library', labelKey: 'cmd.objects.library', group: 'edit', shortcuts: [], advanced: true,
      isChecked: () => s().libraryOpen, run: () => toggleLibrary(ctl),
    },
    {
      id: 'objects.saveMotif', labelKey: 'cmd.objects.saveMotif', group: 'edit', shortcuts: [], advanced: true,
      run: () => void saveSelectionAsMotif(ctl, ''),
    },
  ];
}
