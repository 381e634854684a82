// A stand-in for the native side in unit tests: the shell's file system,
// paths and dialogs over an in-memory disk, the save commands, and any
// command a test scripts. Every call is logged.
import type { Transport } from '../../../src/services/transport';

export interface Call {
  name: string;
  args: Record<string, unknown>;
  body?: Uint8Array;
  headers?: Record<string, string>;
}

type Handler = (args: Record<string, unknown>, body?: Uint8Array, headers?: Record<string, string>) => unknown;

export const FOLDERS = {
  AppConfig: '/cfg',
  AppLocalData: '/data',
  Document: '/home/u/Documents',
  Home: '/home/u',
} as const;

const enoent = (path: string) => `failed to open ${path}: No such file or directory (os error 2)`;

export function dirOf(path: string): string {
  const i = path.lastIndexOf('/');
  return i <= 0 ? '/' : path.slice(0, i);
}

export function createNativeSim(script: Record<string, Handler> = {}) {
  const files = new Map<string, { bytes: Uint8Array; mtime: number }>();
  const dirs = new Set<string>(['/', ...Object.values(FOLDERS)]);
  const calls: Call[] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const dialogAnswers: (string | null)[] = [];
  let clock = 1_700_000_000_000;

  const mkdirs = (path: string) => {
    for (let p = path; p !== '/' && !dirs.has(p); p = dirOf(p)) dirs.add(p);
  };
  const put = (path: string, bytes: Uint8Array, createNew = false) => {
    if (!dirs.has(dirOf(path))) throw enoent(path);
    if (createNew && files.has(path)) throw `failed to open ${path}: File exists (os error 17)`;
    files.set(path, { bytes: bytes.slice(), mtime: ++clock });
  };
  const get = (path: string) => {
    const f = files.get(path);
    if (!f) throw enoent(path);
    return f.bytes.slice();
  };
  const decodePath = (h?: Record<string, string>, key = 'path') => decodeURIComponent(h?.[key] ?? '');

  const builtIn: Record<string, Handler> = {
    platform_info: () => ({ os: 'linux' }),
    'plugin:path|resolve_directory': (a) => FOLDERS[a.directory as keyof typeof FOLDERS],
    'plugin:path|join': (a) => (a.paths as string[]).join('/').replace(/\/+/g, '/'),
    'plugin:path|basename': (a) => (a.path as string).split('/').pop(),
    'plugin:path|dirname': (a) => dirOf(a.path as string),
    'plugin:app|version': () => '1.0.2',
    'plugin:fs|read_file': (a) => get(a.path as string),
    'plugin:fs|read_text_file': (a) => new TextDecoder().decode(get(a.path as string)),
    'plugin:fs|write_file': (_a, body, h) =>
      put(decodePath(h), body!, JSON.parse(h?.options ?? '{}').createNew === true),
    'plugin:fs|write_text_file': (_a, body, h) =>
      put(decodePath(h), body!, JSON.parse(h?.options ?? '{}').createNew === true),
    'plugin:fs|mkdir': (a) => void mkdirs(a.path as string),
    'plugin:fs|exists': (a) => files.has(a.path as string) || dirs.has(a.path as string),
    'plugin:fs|remove': (a) => {
      if (!files.delete(a.path as string)) throw enoent(a.path as string);
    },
    'plugin:fs|rename': (a) => {
      const from = a.oldPath as string;
      const to = a.newPath as string;
      const f = files.get(from);
      if (!f) throw enoent(from);
      if (!dirs.has(dirOf(to))) throw enoent(to);
      files.delete(from);
      files.set(to, { ...f, mtime: ++clock });
    },
    'plugin:fs|stat': (a) => {
      const f = files.get(a.path as string);
      if (!f) throw enoent(a.path as string);
      return { size: f.bytes.byteLength, mtime: f.mtime, isFile: true, isDirectory: false };
    },
    'plugin:fs|read_dir': (a) => {
      const dir = a.path as string;
      if (!dirs.has(dir)) throw enoent(dir);
      const prefix = dir.endsWith('/') ? dir : `${dir}/`;
      const direct = (p: string) => p.startsWith(prefix) && !p.slice(prefix.length).includes('/');
      return [
        ...[...files.keys()].filter(direct).map((p) => ({ name: p.slice(prefix.length), isFile: true, isDirectory: false })),
        ...[...dirs].filter(direct).map((p) => ({ name: p.slice(prefix.length), isFile: false, isDirectory: true })),
      ];
    },
    'plugin:dialog|open': () => dialogAnswers.shift() ?? null,
    'plugin:dialog|save': () => dialogAnswers.shift() ?? null,
    save_file_atomic: (_a, body, h) => {
      const path = decodePath(h);
      if (h?.exclusive === '1' && files.has(path)) throw { kind: 'exists', message: `${path} already exists` };
      put(path, body!);
      return null;
    },
    save_recovery_atomic: (_a, body, h) => {
      mkdirs(`${FOLDERS.AppLocalData}/recovery`);
      put(`${FOLDERS.AppLocalData}/recovery/${h?.name}`, body!);
      return null;
    },
    canonical_chart_path: (a) => a.path,
    charts_folder_info: (a) => ({
      path: `${FOLDERS.Document}/Quillora`,
      chosen: false,
      writable: true,
      problem: a.probe === true ? null : null,
    }),
    rename_chart: (a) => {
      const from = a.path as string;
      const to = `${dirOf(from)}/${a.newName as string}`;
      if (files.has(to)) throw { kind: 'exists', message: 'a chart with that name already exists' };
      const f = files.get(from);
      if (!f) throw { kind: 'locationGone', message: 'the chart is gone' };
      files.delete(from);
      files.set(to, f);
      return to;
    },
    take_pending_open_files: () => [],
    'plugin:deep-link|get_current': () => null,
  };

  const handle = async (call: Call) => {
    calls.push(call);
    const handler = script[call.name] ?? builtIn[call.name];
    if (!handler) throw `Command ${call.name} not found`;
    return handler(call.args, call.body, call.headers);
  };

  let channels = 0;
  const transport: Transport = {
    invoke: (name, args = {}) => handle({ name, args }) as Promise<never>,
    invokeRaw: (name, body, headers = {}) => handle({ name, args: {}, body, headers }) as Promise<never>,
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      const fn = handler as (payload: unknown) => void;
      set.add(fn);
      return () => void set.delete(fn);
    },
    channel(onMessage) {
      const arg = `__channel:${++channels}`;
      return { arg, close: transport.listen(arg, onMessage) };
    },
  };

  return {
    transport,
    files,
    dirs,
    calls,
    dialogAnswers,
    /** Delivers a native event to the page's listeners. */
    emit(event: string, payload: unknown) {
      for (const fn of [...(listeners.get(event) ?? [])]) fn(payload);
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    callsTo: (name: string) => calls.filter((c) => c.name === name),
    text: (path: string) => new TextDecoder().decode(get(path)),
  };
}

export type NativeSim = ReturnType<typeof createNativeSim>;

/** A "QLI1" frame of the given size and channels, filled with `fill`. */
export function qli1(width: number, height: number, channels: number, score = 0.5, fill = 7): Uint8Array {
  const out = new Uint8Array(20 + width * height * channels).fill(fill);
  const v = new DataView(out.buffer);
  out.set([0x51, 0x4c, 0x49, 0x31]);
  v.setUint32(4, width, true);
  v.setUint32(8, height, true);
  v.setUint32(12, channels, true);
  v.setFloat32(16, score, true);
  return out;
}

/** A "QLM1" frame of the given size, filled with `fill`. */
export function qlm1(width: number, height: number, rawMin = -2, rawMax = 3, fill = 9): Uint8Array {
  const out = new Uint8Array(20 + width * height).fill(fill);
  const v = new DataView(out.buffer);
  out.set([0x51, 0x4c, 0x4d, 0x31]);
  v.setUint32(4, width, true);
  v.setUint32(8, height, true);
  v.setFloat32(12, rawMin, true);
  v.setFloat32(16, rawMax, true);
  return out;
}

/** Lets queued promise work run. */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
