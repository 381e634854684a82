// Worker entry of the chart serialiser: one message handler; between jobs it keeps
// only the chart bands it was sent (see sent-bands.ts).

import { serializerJobs, type SerializerMessage } from './serialize-jobs';

const scope = self as unknown as {
  addEventListener(type: 'message', listener: (event: MessageEvent<SerializerMessage>) => void): void;
  postMessage(message: unknown, transfer: Transferable[]): void;
};

const run = serializerJobs();

scope.addEventListener('message', (event) => {
  const { answer, transfer } = run(event.data);
  scope.postMessage(answer, transfer);
});
