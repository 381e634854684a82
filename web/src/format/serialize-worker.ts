// Worker entry of the chart serialiser: one message handler, no state between jobs.

import { runSerializerJob, type SerializerMessage } from './serialize-jobs';

const scope = self as unknown as {
  addEventListener(type: 'message', listener: (event: MessageEvent<SerializerMessage>) => void): void;
  postMessage(message: unknown, transfer: Transferable[]): void;
};

scope.addEventListener('message', (event) => {
  const { answer, transfer } = runSerializerJob(event.data);
  scope.postMessage(answer, transfer);
});
