// The editor's table is a chunk of its own, loaded with the chart view: about a third of the
// texts, none of them shown before a chart is open (those that are live in en-editor-early.ts).
// A failed load is forgotten so the next chart view asks again.
type Table = Readonly<Record<string, string>>;

let pending: Promise<Table> | null = null;
let loaded: Table | null = null;

export function loadEditorStrings(load: () => Promise<Table> = () => import('./en-editor').then((m) => m.editorStrings)): Promise<Table> {
  pending ??= load().then(
    (table) => (loaded = table),
    (error: unknown) => {
      pending = null;
      throw error;
    },
  );
  return pending;
}

/** The editor's table once it is in, else null: the lookup reads it at each miss of the shell's. */
export function loadedEditorStrings(): Table | null {
  return loaded;
}
