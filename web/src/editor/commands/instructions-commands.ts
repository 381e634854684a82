/**
 * The written-instructions view's commands: opening it, stepping through the
 * rows and copying them. They read the same outcome the panel shows.
 */
import type { CommandRecord, Shortcut } from '../../commands';
import type { EditorController } from '../canvas/controller';
import { hasInstructions } from '../layout';
import { currentIndex, instructionsOutcome, steppedIndex, type InstructionRows } from '../panels/instructions-view';
import { SIDE_PANEL_KEYS } from '../ui-store';

const mod = (key: string, shift = false): Shortcut => ({ key, mod: true, ...(shift ? { shift: true } : {}) });

/** The row list marks itself so the copy key knows when it holds the focus. */
export const ROW_LIST_ATTRIBUTE = 'data-instructions-rows';

function rowListFocused(): boolean {
  if (typeof document === 'undefined') return false;
  const active = document.activeElement;
  return active instanceof Element && active.closest(`[${ROW_LIST_ATTRIBUTE}]`) !== null;
}

/** Opens the view on its own in the side panel (showing the panel), or closes it. */
export function toggleInstructions(ctl: EditorController): void {
  ctl.store.set((st) => {
    if (st.instructionsOpen) return { instructionsOpen: false };
    const patch: Record<string, unknown> = { instructionsOpen: true, inspectorOpen: true, inspectorHidden: false, colorOpenKey: null, chartFocus: null };
    for (const k of SIDE_PANEL_KEYS) if (k !== 'instructionsOpen') patch[k] = false;
    return patch;
  });
}

function rowsNow(ctl: EditorController): InstructionRows | null {
  const outcome = instructionsOutcome(ctl.doc, ctl.props.instructionFormatDefault);
  return outcome.kind === 'rows' ? outcome.rows : null;
}

export function stepInstructionRow(ctl: EditorController, delta: 1 | -1): void {
  const rows = rowsNow(ctl);
  if (!rows) return;
  const next = steppedIndex(rows.count, currentIndex(rows, ctl.store.get().instructionsRow), delta);
  if (next >= 0) ctl.store.set({ instructionsRow: rows.positions[next]! });
}

export function instructionsCommands(ctl: EditorController): CommandRecord[] {
  const open = () => ctl.store.get().instructionsOpen && hasInstructions(ctl.doc.pattern.craft);
  const rows = () => (open() ? rowsNow(ctl) : null);
  const current = () => {
    const r = rows();
    const i = currentIndex(r, ctl.store.get().instructionsRow);
    return r && i >= 0 ? r.line(i) : null;
  };
  return [
    {
      id: 'instructions.toggle', labelKey: 'cmd.instructions.toggle', group: 'instructions',
      isEnabled: () => hasInstructions(ctl.doc.pattern.craft), isChecked: () => ctl.store.get().instructionsOpen,
      run: () => toggleInstructions(ctl),
    },
    { id: 'instructions.prevRow', labelKey: 'cmd.instructions.prevRow', group: 'instructions', isEnabled: () => rows() !== null, run: () => stepInstructionRow(ctl, -1) },
    { id: 'instructions.nextRow', labelKey: 'cmd.instructions.nextRow', group: 'instructions', isEnabled: () => rows() !== null, run: () => stepInstructionRow(ctl, 1) },
    {
      id: 'instructions.copyRow', labelKey: 'cmd.instructions.copyRow', group: 'instructions', shortcuts: [mod('c')],
      isEnabled: () => rowListFocused() && current() !== null,
      run: () => {
        const line = current();
        if (line !== null) void ctl.copyText(line);
      },
    },
    {
      id: 'instructions.copyAll', labelKey: 'cmd.instructions.copyAll', group: 'instructions', shortcuts: [mod('c', true)],
      isEnabled: () => rows() !== null,
      run: () => {
        const r = rows();
        if (r) void ctl.copyText(r.text());
      },
    },
    {
      id: 'instructions.copyMarkdown', labelKey: 'cmd.instructions.copyMarkdown', group: 'instructions',
      isEnabled: () => rows() !== null,
      run: () => {
        const r = rows();
        if (r) void ctl.copyText(r.markdown());
      },
    },
  ];
}
