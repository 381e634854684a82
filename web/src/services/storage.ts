// The interface's own files in two roots: "config" (the configuration
// folder) and "local" (the local-data folder; any other root word means it).
// Writes are atomic: the bytes go to a temporary sibling with a name no other
// write shares, which is then renamed over the target.
import type { ShellOps } from './shellOps';
import type { Transport } from './transport';

export type StorageRoot = 'config' | 'local' | (string & {});

export interface StorageService {
  modifiedAt(root: StorageRoot, path: string): Promise<number | null>;
  readText(root: StorageRoot, path: string): Promise<string | null>;
  writeText(root: StorageRoot, path: string, text: string): Promise<void>;
  readBytes(root: StorageRoot, path: string): Promise<Uint8Array | null>;
  writeBytes(root: StorageRoot, path: string, bytes: Uint8Array): Promise<void>;
  remove(root: StorageRoot, path: string): Promise<void>;
  list(root: StorageRoot, folder: string): Promise<string[]>;
  createExclusive(root: StorageRoot, path: string, text: string): Promise<boolean>;
}

export const SAVE_RECOVERY_COMMAND = 'save_recovery_atomic';
const RECOVERY_NAME = /^recovery\/([A-Za-z0-9][A-Za-z0-9_.-]{0,127})$/;

export function rootWord(root: StorageRoot): 'config' | 'local' {
  return root === 'config' ? 'config' : 'local';
}

/** The recovery file name when the write belongs to `save_recovery_atomic`. */
export function recoveryName(root: StorageRoot, path: string): string | null {
  if (rootWord(root) !== 'local') return null;
  const m = RECOVERY_NAME.exec(path);
  if (!m || m[1].endsWith('.')) return null;
  return m[1];
}

export class StoragePathError extends Error {
  override readonly name = 'StoragePathError';
}

/** The path's segments; refuses paths that could leave the root. */
export function storageSegments(path: string): string[] {
  const segments = path.split('/').filter((s) => s !== '' && s !== '.');
  if (segments.some((s) => s === '..' || s.includes('\0'))) {
    throw new StoragePathError(`the path "${path}" leaves its folder`);
  }
  return segments;
}

/** The parent folder part of a path ("" when there is none). */
export function parentOf(path: string): string {
  const i = path.lastIndexOf('/');
  return i <= 0 ? '' : path.slice(0, i);
}

export function isNotFoundText(text: string): boolean {
  const lower = text.toLowerCase();
  return (
    lower.includes('not found') ||
    lower.includes('no such file') ||
    lower.includes('cannot find') ||
    /os error 2(?!\d)/.test(lower)
  );
}

export function isAlreadyExistsText(text: string): boolean {
  const lower = text.toLowerCase();
  return (
    lower.includes('already exists') ||
    lower.includes('file exists') ||
    /os error (17|80|183)(?!\d)/.test(lower)
  );
}

function textOf(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  const m = (failure as { message?: unknown } | null)?.message;
  return typeof m === 'string' ? m : String(failure);
}

let temporaryCounter = 0;
const pageToken = Math.random().toString(36).slice(2, 10).padEnd(8, '0');
const TEMPORARY_NAME = /\.[a-z0-9]{8}-\d+\.tmp$/;
// The native side's own writes (recovery copies and records) go through ".<name>.ql-tmp-<pid>-<n>".
const NATIVE_TEMPORARY_NAME = /^\..+\.ql-tmp-\d+-\d+$/;

/** A temporary sibling name that no other write of any page shares. */
export function temporaryName(path: string): string {
  temporaryCounter += 1;
  return `${path}.${pageToken}-${temporaryCounter}.tmp`;
}

/** Whether a file name is one of the temporary siblings of a write. */
export function isTemporaryName(name: string): boolean {
  return TEMPORARY_NAME.test(name) || NATIVE_TEMPORARY_NAME.test(name);
}

export function createStorageService(t: Transport, ops: ShellOps): StorageService {
  const roots = new Map<string, Promise<string>>();
  const prepared = new Set<string>();
  const utf8 = new TextEncoder();

  const rootFolder = (root: StorageRoot) => {
    const word = rootWord(root);
    let folder = roots.get(word);
    if (!folder) {
      folder = ops.resolveDirectory(word === 'config' ? 'AppConfig' : 'AppLocalData');
      folder.catch(() => roots.delete(word));
      roots.set(word, folder);
    }
    return folder;
  };

  const fullPath = async (root: StorageRoot, path: string) => {
    const segments = storageSegments(path);
    const base = (await rootFolder(root)).replace(/\/+$/, '');
    return segments.length ? `${base}/${segments.join('/')}` : base;
  };

  const prepareParent = async (root: StorageRoot, path: string, again = false) => {
    const key = `${rootWord(root)}:${parentOf(path)}`;
    if (prepared.has(key) && !again) return;
    try {
      await ops.mkdir(await fullPath(root, parentOf(path)));
    } catch {
      // A folder that cannot be made shows up as the write's own failure.
    }
    prepared.add(key);
  };

  const atomicWrite = async (root: StorageRoot, path: string, bytes: Uint8Array) => {
    const target = await fullPath(root, path);
    const write = async () => {
      const temporary = temporaryName(target);
      try {
        await ops.writeFile(temporary, bytes);
        await ops.rename(temporary, target);
      } catch (failure) {
        await ops.remove(temporary).catch(() => undefined);
        throw failure;
      }
    };
    try {
      await write();
    } catch (failure) {
      // The folder may have been deleted since it was prepared: make it again once.
      if (!isNotFoundText(textOf(failure))) throw failure;
      await prepareParent(root, path, true);
      await write();
    }
  };

  const write = async (root: StorageRoot, path: string, bytes: Uint8Array) => {
    storageSegments(path);
    await prepareParent(root, path);
    const name = recoveryName(root, path);
    if (name !== null) {
      await t.invokeRaw(SAVE_RECOVERY_COMMAND, bytes, { name });
      return;
    }
    await atomicWrite(root, path, bytes);
  };

  const readOrNull = async <T>(read: () => Promise<T>): Promise<T | null> => {
    try {
      return await read();
    } catch (failure) {
      if (failure instanceof StoragePathError) throw failure;
      if (isNotFoundText(textOf(failure))) return null;
      throw failure;
    }
  };

  return {
    async modifiedAt(root, path) {
      try {
        return (await ops.stat(await fullPath(root, path))).mtime;
      } catch {
        return null;
      }
    },
    readText: (root, path) => readOrNull(async () => ops.readTextFile(await fullPath(root, path))),
    readBytes: (root, path) => readOrNull(async () => ops.readFile(await fullPath(root, path))),
    writeText: (root, path, text) => write(root, path, utf8.encode(text)),
    writeBytes: (root, path, bytes) => write(root, path, bytes),
    async remove(root, path) {
      try {
        await ops.remove(await fullPath(root, path));
      } catch {
        // Removing is best effort: a missing file is already gone.
      }
    },
    async list(root, folder) {
      try {
        const entries = await ops.readDir(await fullPath(root, folder));
        // A write in progress is not an entry of the folder yet.
        return entries.filter((e) => e.isFile && !isTemporaryName(e.name)).map((e) => e.name);
      } catch {
        return [];
      }
    },
    async createExclusive(root, path, text) {
      const target = await fullPath(root, path);
      await prepareParent(root, path);
      const create = async () => {
        try {
          await ops.writeTextFile(target, text, true);
          return true;
        } catch (failure) {
          if (isAlreadyExistsText(textOf(failure))) return false;
          throw failure;
        }
      };
      try {
        return await create();
      } catch (failure) {
        if (!isNotFoundText(textOf(failure))) throw failure;
        await prepareParent(root, path, true);
        return create();
      }
    },
  };
}
