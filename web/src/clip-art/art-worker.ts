// The clip-art worker: converts one request at a time, in arrival order.
import { answerArtRequest, type ArtRequest } from './art-worker-handler';

const scope = self as unknown as {
  postMessage(message: unknown, transfer: Transferable[]): void;
  onmessage: ((event: MessageEvent<ArtRequest>) => void) | null;
};
scope.onmessage = (event) => {
  const { answer, transfer } = answerArtRequest(event.data);
  scope.postMessage(answer, transfer);
};
