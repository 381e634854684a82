import { generateInstructions, graphNotes, instructionsText } from '../../../src/instructions';
import { draftJson } from './drafts';
import { wordingCharts, writtenAnswer } from './wording';

declare global {
  interface Window {
    __results?: { name: string; json: string }[];
    __workerResults?: { name: string; page: string; worker: string }[];
    __renderReady?: boolean;
    __renderError?: string;
  }
}

/** Garment charts written on the page and in a module worker. */
async function inWorker(): Promise<{ name: string; page: string; worker: string }[]> {
  const worker = new Worker(new URL('./wording-worker.ts', import.meta.url), { type: 'module' });
  const answers = new Map<number, (v: string) => void>();
  worker.onmessage = (e: MessageEvent<{ id: number; answer: string }>) => answers.get(e.data.id)?.(e.data.answer);
  const out = [];
  for (const [i, { name, chart }] of wordingCharts().entries()) {
    const remote = await new Promise<string>((resolve) => {
      answers.set(i, resolve);
      worker.postMessage({ id: i, chart });
    });
    out.push({ name, page: writtenAnswer(chart, generateInstructions, instructionsText, graphNotes), worker: remote });
  }
  worker.terminate();
  return out;
}

try {
  window.__results = draftJson();
  inWorker()
    .then((r) => {
      window.__workerResults = r;
      window.__renderReady = true;
    })
    .catch((e) => {
      window.__renderError = String((e as Error)?.stack ?? e);
    });
} catch (e) {
  window.__renderError = String((e as Error)?.stack ?? e);
}
