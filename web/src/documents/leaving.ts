// The window's close and quit requests: the charts are prepared first, then
// the settings and the log are written; a failure there gives everything back.
import type { DocumentManager } from './closing';

export interface Flushable {
  flush(): Promise<void>;
}

export interface LeavingHandlers {
  prepare(): Promise<boolean>;
  resume(): Promise<void>;
}

export function leavingHandlers(documents: DocumentManager, flushables: readonly Flushable[]): LeavingHandlers {
  return {
    async prepare() {
      if (!(await documents.prepareToQuit())) return false;
      try {
        for (const f of flushables) await f.flush();
      } catch (err) {
        await documents.resumeAfterQuit();
        throw err;
      }
      return true;
    },
    resume: () => documents.resumeAfterQuit(),
  };
}
