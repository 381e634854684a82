// The vision worker: answers each request with the one handler it keeps.
import { createVisionHandler, type VisionRequest } from './handler';

const handler = createVisionHandler();
const scope = self as unknown as { onmessage: ((e: MessageEvent<VisionRequest>) => void) | null; postMessage(m: unknown): void };
scope.onmessage = (e) => scope.postMessage(handler.handle(e.data));
