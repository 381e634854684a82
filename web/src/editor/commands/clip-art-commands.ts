/** The command that opens the clip-art dialog. */
import type { CommandRecord } from '../../commands';
import type { EditorController } from '../canvas/controller';

export function clipArtCommands(ctl: EditorController): CommandRecord[] {
  return [
    {
      id: 'edit.clipArt', labelKey: 'cmd.edit.clipArt', group: 'edit',
      isEnabled: () => ctl.canEdit(), disabledReasonKey: () => (ctl.canEdit() ? null : ctl.editBlockedReasonKey()),
      // The store's "Use in Clip art" opens it at the user's packs.
      run: (args) => ctl.store.set({ clipArtOpen: true, clipArtSource: args?.source === 'packs' ? 'packs' : 'free' }),
    },
  ];
}
