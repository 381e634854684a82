// Native services for booting the real core in a test: in-memory storage and files, no network.
import type { CoreServices, OpenRequest } from '../../../src/core-record/core';
import { ApiOfflineError } from '../../../src/services/errors';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import { MemoryStorage } from './memory-storage';

export function fakeServices(storage = new MemoryStorage()) {
  let quit: (() => Promise<boolean> | boolean) | null = null;
  let onRequest: ((r: OpenRequest) => void) | null = null;
  const services: CoreServices = {
    platform: { os: 'linux', runtime: 'desktop' },
    appVersion: async () => '1.0.2',
    homeDir: async () => '/home/ann',
    storage,
    files: createFakeServices().files,
    shell: { openUrl: async () => undefined },
    window: {
      onCloseRequested: () => () => undefined,
      onQuitRequested: (prepare) => {
        quit = prepare;
        return () => undefined;
      },
      close: async () => undefined,
      setBackgroundColor: async () => undefined,
    },
    openRequests: {
      start: async (fn) => {
        onRequest = fn;
        return () => undefined;
      },
    },
    api: { request: async () => Promise.reject(new ApiOfflineError('no network')) },
  };
  return { services, storage, askQuit: () => quit!(), send: (r: OpenRequest) => onRequest!(r) };
}
