/// <reference lib="webworker" />
// The print preparation worker: one request, progress while it works, then
// the documents or the message of what went wrong.
import { answerRequest } from './worker-protocol';
import { PRINT_PACKAGES } from './print-packages';
import type { PrepareRequest, WorkerAnswer } from './types';

const scope = self as unknown as DedicatedWorkerGlobalScope;
scope.onmessage = (event: MessageEvent<PrepareRequest>) => {
  void answerRequest(event.data, PRINT_PACKAGES, (answer: WorkerAnswer) => scope.postMessage(answer));
};
