/**
 * The palette's commands: add, edit, replace, merge, remove, make background,
 * delete and clear unused. Each takes the colour's `key` as its argument
 * (else the focused swatch, the open colour, the current one).
 */
import type { CommandRecord } from '../../commands';
import { paletteEntry } from '../../core';
import { colorTarget, numberArg } from './command-args';
import type { EditorController } from '../canvas/controller';
import { addColor, clearUnused, deleteColor, makeBackground, removeFromChart } from '../palette-ops';
import { backgroundKeyOf, hasBackgroundColor } from '../paint-colors';
import { squareArg } from './tool-commands';
import { pickAt } from '../tools/pick';

const rgbArg = (value: unknown): { r: number; g: number; b: number } | null => {
  if (!value || typeof value !== 'object') return null;
  const { r, g, b } = value as Record<string, unknown>;
  const ok = (n: unknown): n is number => typeof n === 'number' && Number.isInteger(n) && n >= 0 && n <= 255;
  return ok(r) && ok(g) && ok(b) ? { r, g, b } : null;
};

/** Opens a colour in the colour panel (and shows the panel). */
export function openColor(ctl: EditorController, key: number, patch: Record<string, unknown> = {}): void {
  if (!paletteEntry(ctl.doc.pattern, key)) return;
  ctl.store.set({ colorOpenKey: key, notesOpen: false, inspectorOpen: true, inspectorHidden: false, replaceFor: null, mergeFor: null, ...patch });
}

export function paletteCommands(ctl: EditorController): CommandRecord[] {
  const canEdit = () => ctl.canEdit();
  const reason = () => (canEdit() ? null : ctl.editBlockedReasonKey());
  const exists = (args?: Record<string, unknown>) => !!paletteEntry(ctl.doc.pattern, colorTarget(ctl, args));
  const editing = (id: string, labelKey: string, run: (key: number) => void, extra: Partial<CommandRecord> = {}): CommandRecord => ({
    id, labelKey, group: 'palette', contexts: ['swatch'],
    isEnabled: () => canEdit() && exists(), disabledReasonKey: reason,
    run: (args) => {
      const key = colorTarget(ctl, args);
      if (paletteEntry(ctl.doc.pattern, key)) run(key);
    },
    ...extra,
  });
  return [
    {
      // At the given square (a context menu), else the keyboard cursor, the hovered or the last pressed square;
      // with none known the eyedropper becomes the tool, so the next press picks.
      id: 'color.showPickerAtPoint', labelKey: 'cmd.color.showPickerAtPoint', group: 'palette', contexts: ['cell'],
      run: (args) => {
        const square = squareArg(ctl, args) ?? ctl.store.get().cursor ?? ctl.hovered ?? ctl.lastTapped;
        if (square) pickAt(ctl, square.col, square.row, true);
        else ctl.setTool('pick');
      },
    },
    { id: 'color.add', labelKey: 'cmd.color.add', group: 'palette', isEnabled: canEdit, disabledReasonKey: reason, run: () => ctl.store.set({ addColorOpen: true, addColorSeed: null }) },
    {
      id: 'color.addRgb', labelKey: 'cmd.color.addRgb', group: 'palette', hidden: true, isEnabled: canEdit,
      run: (args) => {
        const rgb = rgbArg(args?.rgb);
        if (!rgb) return;
        const key = addColor(ctl, rgb, typeof args?.name === 'string' ? args.name : undefined);
        if (key !== null) openColor(ctl, key);
      },
    },
    { id: 'color.edit', labelKey: 'cmd.color.edit', group: 'palette', contexts: ['swatch'], run: (args) => openColor(ctl, colorTarget(ctl, args)) },
    editing('color.replace', 'cmd.color.replace', (key) => openColor(ctl, key, { replaceFor: key })),
    editing('color.merge', 'cmd.color.merge', (key) => openColor(ctl, key, { mergeFor: key })),
    editing('color.removeFromChart', 'cmd.color.removeFromChart', (key) => removeFromChart(ctl, key)),
    editing('color.makeBackground', 'cmd.color.makeBackground', (key) => makeBackground(ctl, key), {
      isEnabled: () => canEdit() && hasBackgroundColor(ctl.doc.pattern) && exists() && backgroundKeyOf(ctl.doc.pattern) !== colorTarget(ctl),
    }),
    editing('color.delete', 'cmd.color.delete', (key) => deleteColor(ctl, key)),
    {
      id: 'color.clearUnused', labelKey: 'cmd.color.clearUnused', group: 'palette', advanced: true, isEnabled: canEdit, disabledReasonKey: reason,
      run: () => void clearUnused(ctl),
    },
    { id: 'color.myYarn', labelKey: 'cmd.myYarn', group: 'palette', run: () => ctl.store.set({ myYarnOpen: true }) },
    {
      // For the colour given (else the focused or open one); with none, the skein's colour is added as "My skein".
      id: 'color.matchSkein', labelKey: 'cmd.matchSkein', group: 'palette', contexts: ['swatch'], isEnabled: canEdit, disabledReasonKey: reason,
      run: (args) => {
        const s = ctl.store.get();
        const key = numberArg(args, 'key') ?? s.focusedSwatch ?? s.colorOpenKey;
        ctl.store.set({ skeinFor: { key: key !== null && paletteEntry(ctl.doc.pattern, key) ? key : null } });
      },
    },
  ];
}
