/** What the editor's clipboard holds: one block, and whether the system clipboard has this editor's note about it. */
export interface ClipboardHolder {
  get(): unknown;
  set(value: unknown): void;
  noted: boolean;
}

/** A clipboard in memory; setting a new value clears the note flag. */
export function memoryClipboard(): ClipboardHolder {
  let value: unknown = null;
  return {
    noted: false,
    get: () => value,
    set(v) {
      value = v;
      this.noted = false;
    },
  };
}
