// The picture worker: one picture session, fed by the engine client's messages.
import { PictureSession } from './session';
import type { SessionRequest } from './session-messages';

const scope = self as unknown as {
  postMessage(message: unknown, transfer: Transferable[]): void;
  onmessage: ((event: MessageEvent<SessionRequest>) => void) | null;
};
const session = new PictureSession((answer, transfer) => scope.postMessage(answer, transfer));
scope.onmessage = (event) => session.receive(event.data);
