/**
 * Progress tracking's commands: opening the view (from anywhere, or from a
 * row of the written instructions) and the keys that move the place while
 * the canvas or the progress view has the focus.
 */
import type { CommandRecord, Shortcut } from '../../commands';
import { isWorkedInRows } from '../../core';
import { readAloudHubOf } from '../read-aloud';
import type { EditorController } from '../canvas/controller';
import { progressSessionOf } from '../progress-session';
import { SIDE_PANEL_KEYS } from '../ui-store';

/** The progress view marks itself so its keys know when it holds the focus. */
export const PROGRESS_VIEW_ATTRIBUTE = 'data-progress-view';

const key = (k: string): Shortcut => ({ key: k });

function progressViewFocused(): boolean {
  if (typeof document === 'undefined') return false;
  const active = document.activeElement;
  return active instanceof Element && active.closest(`[${PROGRESS_VIEW_ATTRIBUTE}]`) !== null && !active.matches('input, textarea, select, button');
}

/** Opens the view (on the given row) or closes it. With the remote switch off it is not offered yet. */
export function toggleProgress(ctl: EditorController, from?: number): void {
  if (ctl.props.trackProgressCharts === false) {
    ctl.toast(ctl.t('panel.comingSoon'));
    return;
  }
  const open = ctl.store.get().progressOpen;
  if (open && from === undefined) {
    ctl.store.set({ progressOpen: false });
    return;
  }
  if (!open) {
    const patch: Record<string, unknown> = { progressOpen: true, inspectorOpen: true, inspectorHidden: false, colorOpenKey: null, chartFocus: null };
    for (const k of SIDE_PANEL_KEYS) if (k !== 'progressOpen') patch[k] = false;
    ctl.store.set(patch);
  }
  if (from !== undefined) progressSessionOf(ctl)?.goTo(from);
}

export function progressCommands(ctl: EditorController, host: { isCanvasFocused: () => boolean }): CommandRecord[] {
  const session = () => progressSessionOf(ctl);
  const moving = () => ctl.trackingHolds() && session()?.tracker !== null && (host.isCanvasFocused() || progressViewFocused());
  const mover = (id: string, keys: string[], run: () => void): CommandRecord => ({
    id, labelKey: `cmd.${id}`, group: 'view', shortcuts: keys.map(key), hidden: true, repeat: true, isEnabled: moving, run,
  });
  return [
    {
      id: 'progress.toggle', labelKey: 'cmd.progress.toggle', group: 'view',
      isEnabled: () => isWorkedInRows(ctl.doc.pattern.craft), isChecked: () => ctl.store.get().progressOpen,
      run: () => toggleProgress(ctl),
    },
    {
      id: 'progress.trackFromHere', labelKey: 'cmd.progress.trackFromHere', group: 'view', hidden: true,
      isEnabled: () => isWorkedInRows(ctl.doc.pattern.craft),
      run: (args) => {
        const row = (args as { row?: unknown } | undefined)?.row;
        toggleProgress(ctl, Number.isInteger(row) ? (row as number) : 0);
      },
    },
    // Space is taken on the canvas and in the view themselves (spaceMarksDone): as a window shortcut it would keep Space from every switch.
    mover('progress.next', ['ArrowRight', 'ArrowDown', 'PageDown'], () => session()?.next()),
    mover('progress.back', ['ArrowLeft', 'ArrowUp', 'PageUp'], () => session()?.back()),
    mover('progress.first', ['Home'], () => session()?.first()),
    mover('progress.last', ['End'], () => session()?.last()),
  ];
}

/** Space on the canvas or in the progress view (not on one of its controls) marks the place done while tracking. */
export function spaceMarksDone(ctl: EditorController, ev: { key: string; target: EventTarget | null; ctrlKey: boolean; metaKey: boolean; altKey: boolean; shiftKey: boolean }): boolean {
  if (ev.key !== ' ' || ev.ctrlKey || ev.metaKey || ev.altKey || ev.shiftKey || !ctl.trackingHolds()) return false;
  const target = ev.target;
  if (target instanceof Element && target.matches('button, input, textarea, select, [role="listbox"], [role="option"], [role="switch"], a[href]')) return false;
  const session = progressSessionOf(ctl);
  if (!session?.tracker) return false;
  // While reading aloud, a Space tap steps the reader (which moves the place itself).
  if (readAloudHubOf(ctl).reading()) return false;
  session.next();
  return true;
}
