// Which listen service the page uses: the in-page recognizer on Windows,
// the native recognizer everywhere else.
import type { Os } from '../services/shellServices';
import type { ListenPane, ListenService } from '../services/voice';
import { openMic, type MicContext, type MicDeps, type MicNode } from './mic';
import { TAP_NAME } from './mic-tap';
import workletUrl from './mic-tap-worklet.ts?worker&url';
import { inPageListenService, modelLoader, VoskRecognizer, type RecognizerWorker } from './recognizer';

export interface ListenChoice {
  os: Os;
  native: ListenService;
  /** `voice_model_read`: the verified model bytes. */
  readModel: () => Promise<unknown>;
}

export function chooseListenService(choice: ListenChoice): ListenService {
  if (choice.os !== 'windows') return choice.native;
  const recognizer = new VoskRecognizer({
    createWorker: () => new Worker(new URL('./recognizer-worker-entry.ts', import.meta.url), { type: 'module' }) as unknown as RecognizerWorker,
    // No recognizer module is shipped with this build.
    loadWasm: async () => {
      throw 'unavailable';
    },
    loadModel: modelLoader(choice.readModel),
    openMic: () => openMic(pageMicDeps()),
  });
  return inPageListenService(recognizer, (pane: ListenPane) => choice.native.openSettings(pane));
}

function pageMicDeps(): MicDeps {
  const media = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
  return {
    getUserMedia: media?.getUserMedia ? (constraints) => media.getUserMedia(constraints as MediaStreamConstraints) : null,
    createContext: (options) => new AudioContext(options) as unknown as MicContext,
    createTap: (context) =>
      new AudioWorkletNode(context as unknown as AudioContext, TAP_NAME, { numberOfInputs: 1, numberOfOutputs: 0, channelCount: 1 }) as unknown as MicNode,
    workletUrl,
  };
}
