// Worker entry of the time-lapse video: one job per worker.
import { createPrintFontSet } from '../print';
import type { SceneFonts } from './chart-scene';
import { platformCodecs } from './encoder';
import { videoJobHandler, type VideoAnswer, type VideoRequest } from './video-job';

const scope = self as unknown as {
  addEventListener(type: 'message', listener: (event: MessageEvent<VideoRequest>) => void): void;
  postMessage(message: VideoAnswer, transfer: Transferable[]): void;
  location: { href: string };
};

// The print fonts sit beside the page, not the worker's script.
const base = new URL('../../', scope.location.href);
const fontSet = createPrintFontSet((url) => fetch(new URL(url, base)));
let fonts: Promise<SceneFonts | null> | null = null;

const handle = videoJobHandler(
  {
    codecs: platformCodecs,
    fonts: () => (fonts ??= fontSet.load().then((f) => ({ sans: f.sans, sansBold: f.sansBold }))),
  },
  (answer, transfer) => scope.postMessage(answer, transfer ?? []),
);
scope.addEventListener('message', (event) => handle(event.data));
