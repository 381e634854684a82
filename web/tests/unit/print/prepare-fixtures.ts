// Requests and a worker stand-in for the print preparation tests: the
// stand-in runs the worker's own handler here, with every message cloned
// both ways as a real worker would, so what crosses is what a worker sees.
import { mergeTables, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { defaultPrintSettings } from '../../../src/print/print-settings';
import { answerRequest } from '../../../src/print/prepare/worker-protocol';
import type { PreparationWorker, PrintPackages } from '../../../src/print/prepare';
import type { PrepareRequest, WorkerAnswer } from '../../../src/print/prepare/types';
import type { Pattern } from '../../../src/core';
import { fontBytes } from './print-fonts';

export function requestFor(pieces: (Pattern | null)[], extra: Partial<PrepareRequest> = {}): PrepareRequest {
  const craft = pieces.find((p) => p)?.craft ?? 'graphghan';
  return {
    pieces, pieceNames: pieces.map((_, i) => ['Front', 'Back', 'Sleeve'][i] ?? ''), title: 'Harbour Lights',
    settings: defaultPrintSettings(craft, 'en-US'),
    fontBytes: { sans: fontBytes('sans'), sansBold: fontBytes('sansBold'), mono: fontBytes('mono'), monoBold: fontBytes('monoBold') },
    strings: mergeTables(editorStrings, shellStrings), locale: 'en-US', choice: { lang: 'en' }, inputOptions: {}, coverPicture: null,
    renderGarmentCover: false, makingNotes: [], includeCurrentMakingNotes: false, includeCurrentAssembly: false,
    requestedSizes: [], pieceIds: [], yarnLookup: { facts: [], lots: [] },
    ...extra,
  };
}

export interface WorkerStandIn extends PreparationWorker { terminated: boolean; posted: number }

/** A worker that answers with the real handler, asynchronously and through structured clones. */
export function standInWorker(packages: PrintPackages | null = null): WorkerStandIn {
  const worker: WorkerStandIn = {
    terminated: false, posted: 0, onmessage: null, onerror: null,
    terminate() { worker.terminated = true; },
    postMessage(message) {
      worker.posted++;
      const request = structuredClone(message);
      setTimeout(() => void answerRequest(request, packages, (answer: WorkerAnswer) => {
        const copy = structuredClone(answer);
        if (!worker.terminated) worker.onmessage?.({ data: copy } as MessageEvent<WorkerAnswer>);
      }), 0);
    },
  };
  return worker;
}
