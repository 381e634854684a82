// The read-aloud services of a window: one speech service, one listen
// service and one open-microphone registry, shared by every chart tab.
import type { Core } from '../core-record/core';
import { voiceCommands } from '../remote-config/readers';
import { appListen, createMicRegistry, pageSpeech, type ListenService, type MicRegistry } from '../services';
import type { SpeechService } from '../services/voice';
import type { ReadAloudSettings } from '../settings/types';
import { chooseListenService } from '../voice';
import type { ReadAloudServices } from './voice-host';

interface WindowVoice {
  speech: ReadAloudServices['speech'];
  listen: ReadAloudServices['listen'];
  mics: MicRegistry;
}

const perCore = new WeakMap<object, WindowVoice>();

function windowVoice(core: Core): WindowVoice {
  let made = perCore.get(core);
  if (!made) {
    const services = core.services as unknown as { speech?: SpeechService; listen?: ListenService };
    const listen = services.listen
      ? appListen(
          chooseListenService({
            os: core.platform,
            native: services.listen,
            // The in-page recognizer's model is not shipped with this build.
            readModel: () => Promise.reject('unavailable'),
          }),
        )
      : undefined;
    made = { speech: pageSpeech(services.speech ?? null), listen, mics: createMicRegistry() };
    perCore.set(core, made);
  }
  return made;
}

/** The window's open microphones, behind the status bar's "Listening" button. */
export const micRegistryFor = (core: Core): MicRegistry => windowVoice(core).mics;

/** What one chart tab's editor is given to read rows aloud and listen for commands. */
export function readAloudServicesFor(core: Core, tabId: string): ReadAloudServices {
  const voice = windowVoice(core);
  return {
    speech: voice.speech,
    prefs: () => core.settings.get().readAloud,
    onPrefs: (patch: Partial<ReadAloudSettings>) => core.settings.update((s) => ({ ...s, readAloud: { ...s.readAloud, ...patch } })),
    os: core.platform,
    listen: voice.listen,
    voice: core.remoteConfig ? voiceCommands(core.remoteConfig.config()) : { enabled: false, quietMinutes: 10 },
    onListening: (key, stop) => voice.mics.set(`${tabId}:${key}`, stop),
  };
}
