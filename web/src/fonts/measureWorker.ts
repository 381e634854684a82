// Worker entry of font measuring: one font at a time, no state between requests.
import opentype from 'opentype.js';
import { useFontParser } from './fontFile';
import { runMeasureJob, type MeasureRequest } from './measureJob';

useFontParser(opentype);

const scope = self as unknown as {
  addEventListener(type: 'message', listener: (event: MessageEvent<MeasureRequest>) => void): void;
  postMessage(message: unknown): void;
};

scope.addEventListener('message', (event) => scope.postMessage(runMeasureJob(event.data)));
