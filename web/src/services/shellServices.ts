// The services of the application shell: platform, version, home folder,
// links and clipboard, the window's close and quit requests, and the files
// and links handed to the application.
import type { ShellOps } from './shellOps';
import { CLOSE_REQUESTED_EVENT, DEEP_LINK_EVENT } from './shellOps';
import type { Transport } from './transport';

export type Os = 'macos' | 'windows' | 'linux';

export interface Platform {
  os: Os;
  runtime: 'desktop';
}

export function platformOf(answer: unknown): Platform {
  const word = (answer as { os?: unknown } | null)?.os;
  const os: Os = word === 'macos' ? 'macos' : word === 'windows' ? 'windows' : 'linux';
  return { os, runtime: 'desktop' };
}

export interface ShellService {
  openUrl(url: string): Promise<void>;
  openBundledNotices(): Promise<boolean>;
  copyText(text: string): Promise<boolean>;
  setWindowTitle(title: string): Promise<void>;
}

export type Prepare = () => Promise<boolean> | boolean;
type OnFail = () => Promise<void> | void;

export interface WindowService {
  onCloseRequested(prepare: Prepare, onFail?: OnFail): () => void;
  onQuitRequested(prepare: Prepare, onFail?: OnFail): () => void;
  /** A second quit request while the page's answer hangs: true quits anyway. */
  onQuitRequestedAgain(decide: Prepare): () => void;
  close(): Promise<void>;
  setBackgroundColor(colour: string): Promise<void>;
  toggleFullscreen(): Promise<void>;
}

export type OpenRequest =
  | { kind: 'files'; paths: string[]; source: 'launch' | 'second-instance' | 'os-open' }
  | { kind: 'link'; url: string };

export interface OpenRequestsService {
  start(onRequest: (request: OpenRequest) => void): Promise<() => void>;
}

export const URL_SCHEME = 'quillora';
export const OPEN_FILES_EVENT = 'open-files';
export const QUIT_REQUESTED_EVENT = 'quit-requested';
export const QUIT_REQUESTED_AGAIN_EVENT = 'quit-requested-again';

export function isOwnLink(url: unknown): url is string {
  return typeof url === 'string' && url.toLowerCase().startsWith(`${URL_SCHEME}:`);
}

/** Copies through a selected, read-only text area when the clipboard refuses. */
export function fallbackCopy(text: string, doc: Document | undefined = globalThis.document): boolean {
  if (!doc) return false;
  const area = doc.createElement('textarea');
  area.value = text;
  area.readOnly = true;
  area.className = 'ql-offscreen';
  doc.body.appendChild(area);
  area.select();
  let copied = false;
  try {
    copied = doc.execCommand('copy');
  } catch {
    copied = false;
  }
  area.remove();
  return copied;
}

/** Asks the page whether to go ahead; a preparation that throws says no. */
export async function approvedBy(prepare: Prepare): Promise<boolean> {
  try {
    return (await prepare()) === true;
  } catch {
    return false;
  }
}

export function createShellService(t: Transport, ops: ShellOps): ShellService {
  return {
    openUrl: (url) => ops.openUrl(url),
    async openBundledNotices() {
      try {
        return (await t.invoke('open_source_notices')) === true;
      } catch {
        return false;
      }
    },
    async copyText(text) {
      try {
        await globalThis.navigator.clipboard.writeText(text);
        return true;
      } catch {
        return fallbackCopy(text);
      }
    },
    setWindowTitle: (title) => ops.setTitle(title),
  };
}

export function createWindowService(t: Transport, ops: ShellOps): WindowService {
  return {
    onCloseRequested(prepare, onFail) {
      // The shell leaves closing to the page: nothing closes unless prepare agrees.
      return t.listen(CLOSE_REQUESTED_EVENT, async () => {
        if (!(await approvedBy(prepare))) return;
        try {
          await ops.destroyWindow();
        } catch (failure) {
          if (!onFail) throw failure;
          await onFail();
        }
      });
    },
    onQuitRequested(prepare, onFail) {
      return t.listen(QUIT_REQUESTED_EVENT, async () => {
        await t.invoke('quit_ack').catch(() => undefined);
        const approved = await approvedBy(prepare);
        try {
          await t.invoke('quit_reply', { approved });
        } catch {
          if (approved && onFail) await onFail();
        }
      });
    },
    onQuitRequestedAgain(decide) {
      return t.listen(QUIT_REQUESTED_AGAIN_EVENT, async () => {
        // Only a yes answers: the open question keeps waiting for the page otherwise.
        if (await approvedBy(decide)) await t.invoke('quit_reply', { approved: true }).catch(() => undefined);
      });
    },
    close: () => ops.destroyWindow(),
    setBackgroundColor: (colour) => ops.setBackgroundColor(colour),
    async toggleFullscreen() {
      await ops.setFullscreen(!(await ops.isFullscreen()));
    },
  };
}

export function createOpenRequestsService(t: Transport, ops: ShellOps): OpenRequestsService {
  return {
    async start(onRequest) {
      const links = (urls: unknown) => {
        for (const url of Array.isArray(urls) ? urls : []) {
          if (isOwnLink(url)) onRequest({ kind: 'link', url });
        }
      };
      // Subscribed before the pending list is taken, so nothing falls between.
      const endFiles = t.listen<{ paths?: unknown; source?: unknown }>(OPEN_FILES_EVENT, (p) => {
        const paths = Array.isArray(p?.paths) ? p.paths.filter((x): x is string => typeof x === 'string') : [];
        const source = p?.source === 'second-instance' || p?.source === 'os-open' ? p.source : 'launch';
        onRequest({ kind: 'files', paths, source });
      });
      const endLinks = t.listen(DEEP_LINK_EVENT, links);
      const end = () => {
        endFiles();
        endLinks();
      };
      try {
        // Both asked for at once (each is a round trip before the start tab); the files are still handed on first.
        const [pending, current] = await Promise.all([t.invoke<unknown>('take_pending_open_files'), ops.currentDeepLinks()]);
        if (Array.isArray(pending) && pending.length > 0) {
          onRequest({ kind: 'files', paths: pending as string[], source: 'launch' });
        }
        links(current);
      } catch (failure) {
        end();
        throw failure;
      }
      return end;
    },
  };
}
