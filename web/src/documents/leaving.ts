// The window's close and quit requests: the charts are prepared first, then
// the settings and the log are written; a failure there gives everything back.
import type { DocumentManager } from './closing';

export interface LeavingHandlers {
  prepare(): Promise<boolean>;
  resume(): Promise<void>;
}

/** `flushRest` writes the settings and the log; false or a failure calls the leaving off. */
export function leavingHandlers(documents: DocumentManager, flushRest: () => Promise<boolean>): LeavingHandlers {
  return {
    async prepare() {
      if (!(await documents.prepareToQuit())) return false;
      let flushed: boolean;
      try {
        flushed = await flushRest();
      } catch (err) {
        await documents.resumeAfterQuit();
        throw err;
      }
      if (!flushed) await documents.resumeAfterQuit();
      return flushed;
    },
    resume: () => documents.resumeAfterQuit(),
  };
}
