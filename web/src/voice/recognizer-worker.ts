// The worker's side of the in-page recognizer: loads the recognizer module
// and the model, keeps one recognizer for the current session, feeds it the
// microphone's samples and sends back what it understood.
import type { PageToWorker, WorkerToPage } from './recognizer';

/** A recognizer for one grammar and sample rate. */
export interface GrammarRecognizer {
  setWords(on: boolean): void;
  /** Feeds samples already in module memory; true at the end of an utterance. */
  acceptWaveform(pointer: number, count: number): boolean;
  result(): string;
  finalResult(): string;
  free(): void;
}

export interface RecognizerModel {
  createRecognizer(sampleRate: number, grammarJson: string): GrammarRecognizer;
}

/** The small part of the recognizer module the worker uses. */
export interface RecognizerModule {
  writeFile(path: string, bytes: Uint8Array): void;
  unlink(path: string): void;
  extractArchive(archive: string, into: string): void;
  createModel(path: string): RecognizerModel;
  malloc(bytes: number): number;
  free(pointer: number): void;
  /** The module's memory as floats, read again after every allocation. */
  heapF32(): Float32Array;
}

export type InstantiateRecognizer = (wasm: ArrayBuffer, options: { print: () => void; printErr: () => void; logLevel: number }) => Promise<RecognizerModule>;

const messageOf = (error: unknown): string => (error instanceof Error ? error.message : String(error));

export function recognizerWorker(post: (message: WorkerToPage) => void, instantiate: InstantiateRecognizer): (message: PageToWorker) => Promise<void> {
  let lib: RecognizerModule | null = null;
  let model: RecognizerModel | null = null;
  let recognizer: GrammarRecognizer | null = null;
  let session: number | null = null;
  let buffer = { pointer: 0, length: 0 };

  const freeSession = () => {
    if (lib && buffer.pointer) lib.free(buffer.pointer);
    buffer = { pointer: 0, length: 0 };
    recognizer?.free();
    recognizer = null;
  };

  const sendResult = (json: string) => {
    let parsed: { text?: unknown; result?: unknown };
    try {
      parsed = JSON.parse(json) as typeof parsed;
    } catch {
      return;
    }
    const text = typeof parsed.text === 'string' ? parsed.text.trim() : '';
    if (!text || session === null) return;
    const words = (Array.isArray(parsed.result) ? parsed.result : [])
      .filter((w): w is { word: string; conf: number } => typeof w?.word === 'string' && typeof w?.conf === 'number')
      .map((w) => ({ word: w.word, conf: w.conf }));
    post({ type: 'result', session, text, words });
  };

  return async (message) => {
    switch (message.type) {
      case 'load':
        try {
          lib = await instantiate(message.wasm, { print: () => {}, printErr: () => {}, logLevel: -1 });
          lib.writeFile('/model.zip', new Uint8Array(message.model));
          lib.extractArchive('/model.zip', '/model');
          lib.unlink('/model.zip');
          model = lib.createModel('/model');
          post({ type: 'loaded' });
        } catch (error) {
          post({ type: 'error', stage: 'load', message: messageOf(error) });
        }
        return;
      case 'open':
        try {
          if (!model) throw new Error('model not loaded');
          freeSession();
          const next = model.createRecognizer(message.sampleRate, JSON.stringify(message.grammar));
          next.setWords(true);
          recognizer = next;
          session = message.session;
          post({ type: 'opened', session: message.session });
        } catch (error) {
          post({ type: 'error', stage: 'open', message: messageOf(error), session: message.session });
        }
        return;
      case 'audio':
        if (message.session !== session || !recognizer || !lib) return;
        try {
          const samples = message.samples;
          if (samples.length > buffer.length) {
            if (buffer.pointer) lib.free(buffer.pointer);
            buffer = { pointer: lib.malloc(samples.length * 4), length: samples.length };
          }
          lib.heapF32().set(samples, buffer.pointer >> 2);
          if (recognizer.acceptWaveform(buffer.pointer, samples.length)) sendResult(recognizer.result());
        } catch (error) {
          post({ type: 'error', stage: 'audio', message: messageOf(error), session: message.session });
        }
        return;
      case 'flush':
        if (message.session === session && recognizer) {
          try {
            sendResult(recognizer.finalResult());
          } catch (error) {
            post({ type: 'error', stage: 'audio', message: messageOf(error), session: message.session });
          }
        }
        post({ type: 'flushed', session: message.session });
        return;
      case 'close':
        if (message.session === session) {
          freeSession();
          session = null;
        }
        return;
    }
  };
}
