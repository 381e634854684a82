// Worker entry of the chart reader: reads run one at a time, in message order.
import { chartReadHandler } from './read-jobs';

const scope = self as unknown as {
  addEventListener(type: 'message', listener: (event: MessageEvent<unknown>) => void): void;
  postMessage(message: unknown, transfer: Transferable[]): void;
};

const handle = chartReadHandler((answer, transfer) => scope.postMessage(answer, transfer ?? []));
scope.addEventListener('message', (event) => handle(event.data));
