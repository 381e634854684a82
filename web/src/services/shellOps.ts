// The desktop shell's own services as the clients call them, addressed as
// `plugin:<service>|<operation>` on the command channel. Every shape the
// clients rely on is written here once:
//
//   fs|read_file {path} → raw bytes           fs|read_text_file {path} → text (or UTF-8 bytes)
//   fs|write_file, fs|write_text_file: raw body, headers "path" (URI-encoded)
//       and "options" (JSON; {createNew: true} must refuse an existing file)
//   fs|mkdir {path, options: {recursive}}     fs|rename {oldPath, newPath}
//   fs|remove {path}                          fs|exists {path} → boolean
//   fs|read_dir {path} → [{name, isFile, isDirectory, isSymlink}]
//   fs|stat {path} → {size, mtime (ms or null), isFile, isDirectory}
//   path|resolve_directory {directory: AppConfig | AppLocalData | Document | Home} → path
//   path|join {paths} · path|dirname {path} · path|basename {path} → text
//   dialog|open {options: {title, multiple, directory, defaultPath, filters}} → path or null
//   dialog|save {options: {title, defaultPath, filters}} → path or null
//   opener|open_url {url} · opener|reveal_item_in_dir {path}
//   window|set_title {label, value} · window|destroy {label}
//   window|is_fullscreen {label} → boolean · window|set_fullscreen {label, value}
//   window|set_background_color {label, value}
//   app|version → text · process|restart · deep-link|get_current → urls or null
//   events: "window-close-requested" (the shell leaves closing to the page),
//           "deep-link" (payload: list of URLs)
import type { Transport } from './transport';
import { answerBytes } from './transport';

export const WINDOW_LABEL = 'main';
export const CLOSE_REQUESTED_EVENT = 'window-close-requested';
export const DEEP_LINK_EVENT = 'deep-link';

export type Directory = 'AppConfig' | 'AppLocalData' | 'Document' | 'Home';

export interface DirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink?: boolean;
}

export interface FileInfo {
  size: number;
  mtime: number | null;
  isFile: boolean;
  isDirectory: boolean;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder();

function mtimeOf(value: unknown): number | null {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string') {
    const ms = Date.parse(value);
    return Number.isFinite(ms) ? ms : null;
  }
  return null;
}

export function shellOps(t: Transport) {
  const writeRaw = (op: string, path: string, bytes: Uint8Array, createNew: boolean) =>
    t.invokeRaw(`plugin:fs|${op}`, bytes, {
      path: encodeURIComponent(path),
      options: JSON.stringify(createNew ? { createNew: true } : {}),
    });
  return {
    readFile: async (path: string) => answerBytes(await t.invoke('plugin:fs|read_file', { path })),
    readTextFile: async (path: string) => {
      const answer = await t.invoke('plugin:fs|read_text_file', { path });
      return typeof answer === 'string' ? answer : fromUtf8.decode(answerBytes(answer));
    },
    writeFile: (path: string, bytes: Uint8Array, createNew = false) =>
      writeRaw('write_file', path, bytes, createNew).then(() => undefined),
    writeTextFile: (path: string, text: string, createNew = false) =>
      writeRaw('write_text_file', path, utf8.encode(text), createNew).then(() => undefined),
    mkdir: (path: string) =>
      t.invoke('plugin:fs|mkdir', { path, options: { recursive: true } }).then(() => undefined),
    rename: (oldPath: string, newPath: string) =>
      t.invoke('plugin:fs|rename', { oldPath, newPath }).then(() => undefined),
    remove: (path: string) => t.invoke('plugin:fs|remove', { path }).then(() => undefined),
    exists: async (path: string) => (await t.invoke('plugin:fs|exists', { path })) === true,
    readDir: async (path: string) => {
      const answer = await t.invoke<unknown>('plugin:fs|read_dir', { path });
      return (Array.isArray(answer) ? answer : []) as DirEntry[];
    },
    stat: async (path: string): Promise<FileInfo> => {
      const a = (await t.invoke<Record<string, unknown>>('plugin:fs|stat', { path })) ?? {};
      return {
        size: typeof a.size === 'number' ? a.size : 0,
        mtime: mtimeOf(a.mtime),
        isFile: a.isFile === true,
        isDirectory: a.isDirectory === true,
      };
    },
    resolveDirectory: (directory: Directory) =>
      t.invoke<string>('plugin:path|resolve_directory', { directory }),
    join: (...paths: string[]) => t.invoke<string>('plugin:path|join', { paths }),
    dirname: (path: string) => t.invoke<string>('plugin:path|dirname', { path }),
    basename: (path: string) => t.invoke<string>('plugin:path|basename', { path }),
    openDialog: (options: {
      title?: string;
      directory?: boolean;
      defaultPath?: string;
      filters?: DialogFilter[];
    }) =>
      t.invoke<string | null>('plugin:dialog|open', {
        options: { multiple: false, directory: false, ...options },
      }),
    saveDialog: (options: { title?: string; defaultPath?: string; filters?: DialogFilter[] }) =>
      t.invoke<string | null>('plugin:dialog|save', { options }),
    openUrl: (url: string) => t.invoke('plugin:opener|open_url', { url }).then(() => undefined),
    reveal: (path: string) =>
      t.invoke('plugin:opener|reveal_item_in_dir', { path }).then(() => undefined),
    setTitle: (value: string) =>
      t.invoke('plugin:window|set_title', { label: WINDOW_LABEL, value }).then(() => undefined),
    destroyWindow: () =>
      t.invoke('plugin:window|destroy', { label: WINDOW_LABEL }).then(() => undefined),
    isFullscreen: async () =>
      (await t.invoke('plugin:window|is_fullscreen', { label: WINDOW_LABEL })) === true,
    setFullscreen: (value: boolean) =>
      t.invoke('plugin:window|set_fullscreen', { label: WINDOW_LABEL, value }).then(() => undefined),
    setBackgroundColor: (value: string) =>
      t
        .invoke('plugin:window|set_background_color', { label: WINDOW_LABEL, value })
        .then(() => undefined),
    appVersion: () => t.invoke<string>('plugin:app|version'),
    restart: () => t.invoke('plugin:process|restart').then(() => undefined),
    currentDeepLinks: async () => {
      const answer = await t.invoke<unknown>('plugin:deep-link|get_current');
      return Array.isArray(answer) ? answer.filter((u): u is string => typeof u === 'string') : [];
    },
  };
}

export type ShellOps = ReturnType<typeof shellOps>;
