/** The commands of borders, motif drafts and the objects library. */
import type { CommandRecord } from '../../commands';
import type { EditorController } from '../canvas/controller';
import { cancelDraft, commitDraft, currentDraft, draftIsEmpty } from '../drafts';
import { saveSelectionAsMotif, toggleLibrary } from '../library-ops';
import { commitTextDraft, editTextLayer } from '../text-place';
import { availableFonts, closeFontLab, editFont, exportFont, fontLabOf, importFont, newFont, redoFontLab, saveFont, showFontStart, undoFontLab } from '../font-lab';

export function objectCommands(ctl: EditorController): CommandRecord[] {
  const s = () => ctl.store.get();
  const open = () => currentDraft(ctl) !== null;
  const lab = () => fontLabOf(ctl);
  const textFont = () => {
    const id = ctl.store.get().textSpec.alphabetId;
    return typeof id === 'string' && id !== '' ? id : (availableFonts(ctl)[0]?.id ?? null);
  };
  const stringArg = (args: Record<string, unknown> | undefined, name: string) => (typeof args?.[name] === 'string' ? (args[name] as string) : null);
  return [
    {
      id: 'tool.border', labelKey: 'cmd.tool.border', group: 'tool', shortcuts: [], advanced: true,
      isChecked: () => s().tool === 'border', run: () => ctl.setTool('border'),
    },
    {
      id: 'tool.text', labelKey: 'cmd.tool.text', group: 'tool', shortcuts: [{ key: 't' }],
      isChecked: () => s().tool === 'text', run: () => ctl.setTool('text'),
    },
    {
      id: 'objects.placeDraft', labelKey: 'cmd.objects.placeDraft', group: 'edit', shortcuts: [],
      isEnabled: () => open() && ctl.canEdit() && !draftIsEmpty(currentDraft(ctl)),
      disabledReasonKey: () => (!ctl.canEdit() ? ctl.editBlockedReasonKey() : null),
      run: () => void (currentDraft(ctl)?.spec.kind === 'text' ? commitTextDraft(ctl) : commitDraft(ctl)),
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
    {
      id: 'objects.newFont', labelKey: 'cmd.objects.newFont', group: 'edit', shortcuts: [], advanced: true,
      isEnabled: () => ctl.canEdit(),
      run: (args) => {
        // Asked with a starting font it opens at once; otherwise the start panel offers where to begin.
        const template = stringArg(args, 'template');
        if (template) void newFont(ctl, template);
        else showFontStart(ctl);
      },
    },
    {
      id: 'objects.editFont', labelKey: 'cmd.objects.editFont', group: 'edit', shortcuts: [], advanced: true,
      isEnabled: () => ctl.canEdit() && textFont() !== null,
      run: (args) => {
        const id = stringArg(args, 'fontId') ?? textFont();
        if (id) void editFont(ctl, id);
      },
    },
    {
      id: 'objects.saveFont', labelKey: 'cmd.objects.saveFont', group: 'edit', shortcuts: [], advanced: true,
      isEnabled: () => lab() !== null, run: () => void saveFont(ctl),
    },
    {
      id: 'objects.closeFont', labelKey: 'cmd.objects.closeFont', group: 'edit', shortcuts: [], advanced: true,
      isEnabled: () => lab() !== null, run: () => closeFontLab(ctl),
    },
    {
      id: 'objects.undoFont', labelKey: 'cmd.objects.undoFont', group: 'edit', shortcuts: [], advanced: true,
      isEnabled: () => (lab()?.past.length ?? 0) > 0, run: () => void undoFontLab(ctl),
    },
    {
      id: 'objects.redoFont', labelKey: 'cmd.objects.redoFont', group: 'edit', shortcuts: [], advanced: true,
      isEnabled: () => (lab()?.future.length ?? 0) > 0, run: () => void redoFontLab(ctl),
    },
    {
      id: 'objects.exportFont', labelKey: 'cmd.objects.exportFont', group: 'edit', shortcuts: [], advanced: true,
      isEnabled: () => lab() !== null || textFont() !== null, run: () => void exportFont(ctl),
    },
    {
      id: 'objects.importFont', labelKey: 'cmd.objects.importFont', group: 'edit', shortcuts: [],
      isEnabled: () => ctl.canEdit(), run: () => void importFont(ctl),
    },
    {
      id: 'text.editWords', labelKey: 'layers.menu.changeWords', group: 'edit', shortcuts: [],
      isEnabled: () => ctl.canEdit(),
      run: (args) => {
        const id = stringArg(args, 'layerId');
        if (id) editTextLayer(ctl, id);
      },
    },
  ];
}
