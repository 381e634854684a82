/** Which buttons the tool rail holds, in order, for the mode and the craft. */
import { allowsNoStitchMarks, type CraftId } from '../../core';
import type { ToolId } from '../ui-store';

export interface RailEntry {
  /** The command the button runs. */
  command: string;
  /** The tool it selects, for the pressed state. */
  tool?: ToolId;
  /** Goes into the "More" menu of the compact toolbar. */
  more?: boolean;
  /** Shown with its label, not only its icon. */
  labelled?: boolean;
  /** Starts the group after the divider. */
  divider?: boolean;
}

const T = (command: string, tool: ToolId, more = false): RailEntry => ({ command, tool, ...(more ? { more } : {}) });

export function railEntries(options: { advanced: boolean; craft: CraftId; gradients: boolean }): RailEntry[] {
  const { advanced, craft } = options;
  const list: RailEntry[] = [T('tool.draw', 'draw'), T('tool.fill', 'fill'), T('tool.erase', 'erase')];
  if (allowsNoStitchMarks(craft)) list.push(T('tool.noStitch', 'noStitch'));
  list.push(T('tool.select', 'select'));
  if (advanced) {
    list.push(T('tool.shapes', 'shapes', true));
    if (options.gradients) list.push(T('tool.gradient', 'gradient', true));
    if (craft === 'crossStitch') list.push(T('tool.fractional', 'fractional', true), T('tool.backstitch', 'backstitch', true));
    list.push(T('tool.text', 'text', true), T('tool.border', 'border', true));
  } else {
    list.push(T('tool.text', 'text'));
  }
  list.push(T('tool.pick', 'pick'), { command: 'edit.clipArt', labelled: true });
  list.push({ command: 'edit.undo', divider: true }, { command: 'edit.redo' });
  return list;
}

/** The tool names and hints the rail's tool tips show, by command. */
export const RAIL_HINTS: Readonly<Record<string, string>> = {
  'tool.draw': 'rail.hint.draw',
  'tool.fill': 'rail.hint.fill',
  'tool.erase': 'rail.hint.erase',
  'tool.noStitch': 'rail.hint.noStitch',
  'tool.select': 'rail.hint.select',
  'tool.shapes': 'rail.hint.shapes',
  'tool.pick': 'rail.hint.pick',
};

/** The next focus on the rail: arrows move along it, wrapping; Home and End go to the ends. */
export function railFocusStep(key: string, at: number, count: number, vertical: boolean): number | null {
  if (count <= 0) return null;
  const back = vertical ? 'ArrowUp' : 'ArrowLeft';
  const forward = vertical ? 'ArrowDown' : 'ArrowRight';
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  if (key === back) return at <= 0 ? count - 1 : at - 1;
  if (key === forward) return at < 0 || at >= count - 1 ? 0 : at + 1;
  return null;
}
