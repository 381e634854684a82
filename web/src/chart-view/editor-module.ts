// The editor is a separate chunk, loaded on first need and shared by every
// chart tab. A failed load is forgotten so the next chart view tries again.
// It comes with the editor's texts: loaded ahead of the first chart, it is in
// with everything it shows.
import { loadOnce } from '../core/load-once';
import { loadEditorStrings, loadEditorStringsAhead } from '../strings';

export type EditorModule = typeof import('../editor');

const editor = loadOnce<EditorModule>((ahead) =>
  Promise.all([import('../editor'), ahead ? loadEditorStringsAhead() : loadEditorStrings()]).then(([module]) => module),
);

/** Loads the editor, or shares the load on its way; `load` stands in for the import (tests), used only when a load starts. */
export function loadEditorModule(load?: () => Promise<EditorModule>): Promise<EditorModule> {
  return editor.load(load);
}

/** The editor loaded ahead of the first chart: a view that joined it and saw it fail loads it afresh. */
export function loadEditorModuleAhead(): Promise<EditorModule> {
  return editor.ahead();
}

/** The module when it is already in, so a view mounted later draws at once. */
export function loadedEditorModule(): EditorModule | null {
  return editor.current() ?? null;
}
