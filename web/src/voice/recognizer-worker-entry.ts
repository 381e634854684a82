// The in-page recognizer's worker. This build carries no recognizer module,
// so a load answers with an error and the listen service reports it.
import type { PageToWorker, WorkerToPage } from './recognizer';
import { recognizerWorker } from './recognizer-worker';

const scope = globalThis as unknown as {
  postMessage(message: WorkerToPage): void;
  onmessage: ((event: { data: PageToWorker }) => void) | null;
};

const handle = recognizerWorker(
  (message) => scope.postMessage(message),
  async () => {
    throw new Error('no recognizer module in this build');
  },
);
scope.onmessage = (event) => void handle(event.data);
