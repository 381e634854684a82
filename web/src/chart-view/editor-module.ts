// The editor is a separate chunk, loaded on first need and shared by every
// chart tab. A failed load is forgotten so the next chart view tries again.
export type EditorModule = typeof import('../editor');

let pending: Promise<EditorModule> | null = null;
let loaded: EditorModule | null = null;

export function loadEditorModule(load: () => Promise<EditorModule> = () => import('../editor')): Promise<EditorModule> {
  if (!pending) {
    pending = load().then(
      (mod) => (loaded = mod),
      (error: unknown) => {
        pending = null;
        throw error;
      },
    );
  }
  return pending;
}

/** The module when it is already in, so a view mounted later draws at once. */
export function loadedEditorModule(): EditorModule | null {
  return loaded;
}
