// The editor's table is a chunk of its own, loaded with the chart view and with the screens the
// start screen opens (pattern maker, photo screens, print dialog), whose texts it also holds:
// none of them is shown before a chart or its screen is open (those that are live in
// en-editor-early.ts and the other *-early.ts tables).
// A failed load is forgotten so the next chart view asks again.
import { loadOnce } from '../core/load-once';

type Table = Readonly<Record<string, string>>;

const table = loadOnce<Table>(() => import('./en-editor').then((m) => m.editorStrings));

/** Loads the table, or shares the load on its way; `load` stands in for the import (tests), used only when a load starts. */
export function loadEditorStrings(load?: () => Promise<Table>): Promise<Table> {
  return table.load(load);
}

/**
 * Loads the table ahead of need, with a chunk loaded ahead that shows it: if that load fails, a
 * part that asked for the table meanwhile loads it afresh instead of being told of a failure it
 * never met.
 */
export function loadEditorStringsAhead(): Promise<Table> {
  return table.ahead();
}

/** The editor's table once it is in, else null: the lookup reads it at each miss of the shell's. */
export function loadedEditorStrings(): Table | null {
  return table.current() ?? null;
}
