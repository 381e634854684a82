// What the interface's stores need of the storage service: its own files in
// two roots, "config" (configuration folder) and "local" (local-data folder).

export type StorageRoot = 'config' | 'local';

export interface TextStorage {
  /** Text of the file, or null when it does not exist; other errors throw. */
  readText(root: StorageRoot, path: string): Promise<string | null>;
  writeText(root: StorageRoot, path: string, text: string): Promise<void>;
  /** Names of the folder's files; empty on any error. */
  list(root: StorageRoot, folder: string): Promise<string[]>;
  /** Errors are ignored. */
  remove(root: StorageRoot, path: string): Promise<void>;
}
