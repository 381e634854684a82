// What the desktop hands the program at start-up: files and links given at
// launch or by a second instance, and the charts a restart after an update
// reopens. Both are round trips before the start tab may open, so they are
// begun while boot still waits on its own reads; the root view takes the
// requests once it is up (those that came before are handed on first, in
// order) and, when nothing is to be opened, the start tab opens before the
// first render instead of one render later.
import type { CoreServices, OpenRequest } from '../core-record/core';
import { takeReopenList } from './reopen';

export interface HandOver {
  /**
   * Takes the requests from now on, after those that came while nobody
   * listened. Answers the function that stops handing them on (later requests
   * wait for the next taker).
   */
  attach(onRequest: (request: OpenRequest) => void): () => void;
  /** Settles once the desktop's pending requests have been taken (or could not be). */
  readonly listening: Promise<void>;
  /**
   * The charts of a restart to reopen, read (and removed from disk) once: the
   * first call answers them, later calls nothing, so no chart is reopened twice.
   */
  takeReopenList(): Promise<string[]>;
  /** Every file handed over so far, to whichever taker. */
  handedPaths(): readonly string[];
  /** True once both reads are in and neither names a file to open. */
  nothingToOpen(): boolean;
}

export function beginHandOver(services: Pick<CoreServices, 'openRequests' | 'storage'>, now: number): HandOver {
  const waiting: OpenRequest[] = [];
  const handed: string[] = [];
  let taker: ((request: OpenRequest) => void) | null = null;
  const receive = (request: OpenRequest) => {
    if (request.kind === 'files') handed.push(...request.paths);
    if (taker) taker(request);
    else waiting.push(request);
  };
  let listened = false;
  let reopenRead: string[] | null = null;
  // Without the desktop's hand-over (it failed) the charts of the last run still open.
  const listening = services.openRequests.start(receive).then(
    () => void (listened = true),
    () => void (listened = true),
  );
  const reopenList = takeReopenList(services.storage, now).then((paths) => (reopenRead = paths));
  let reopenTaken = false;
  return {
    attach(onRequest) {
      taker = onRequest;
      while (waiting.length > 0 && taker === onRequest) onRequest(waiting.shift()!);
      return () => {
        if (taker === onRequest) taker = null;
      };
    },
    listening,
    takeReopenList() {
      if (reopenTaken) return Promise.resolve([]);
      reopenTaken = true;
      return reopenList;
    },
    handedPaths: () => handed,
    nothingToOpen: () => listened && reopenRead !== null && reopenRead.length === 0 && handed.length === 0,
  };
}
