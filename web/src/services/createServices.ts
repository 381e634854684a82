// Builds the services record over the bridge, once per page life.
import { createAiService } from './ai';
import { createApiService } from './api';
import { createSetAppMenu } from './appMenu';
import { createFaceService } from './face';
import { createFilesService } from './files';
import { createFontsService, createSystemFontsService } from './fonts';
import { createInstancesService } from './instances';
import { createOcrService } from './ocr';
import { shellOps } from './shellOps';
import {
  createOpenRequestsService,
  createShellService,
  createWindowService,
  platformOf,
} from './shellServices';
import { createStorageService } from './storage';
import { createSubjectService } from './subject';
import { bridgeTransport, type Transport } from './transport';
import type { Services } from './types';
import { createUpdaterService } from './updater';
import { createListenService, createSpeechService } from './voice';

/** Builds the record; a failing `platform_info` fails the factory. */
export async function createServices(t: Transport = bridgeTransport): Promise<Services> {
  const platform = platformOf(await t.invoke('platform_info'));
  const ops = shellOps(t);
  const relaunch = () => ops.restart();
  return {
    platform,
    ...(platform.os === 'macos' ? { setAppMenu: createSetAppMenu(t) } : {}),
    appVersion: () => ops.appVersion(),
    async homeDir() {
      try {
        return await ops.resolveDirectory('Home');
      } catch {
        return null;
      }
    },
    fonts: createFontsService(t),
    systemFonts: createSystemFontsService(t),
    speech: createSpeechService(t),
    listen: createListenService(t),
    files: createFilesService(t, ops),
    storage: createStorageService(t, ops),
    instances: createInstancesService(t),
    subject: createSubjectService(t),
    ai: createAiService(t),
    face: createFaceService(t),
    ocr: createOcrService(t),
    shell: createShellService(t, ops),
    window: createWindowService(t, ops),
    openRequests: createOpenRequestsService(t, ops),
    relaunch,
    updater: createUpdaterService(t, relaunch),
    api: createApiService(t),
  };
}

let built: Promise<Services> | null = null;

/** The page's one record; a failed build may be tried again. */
export function services(): Promise<Services> {
  if (!built) {
    built = createServices();
    built.catch(() => {
      built = null;
    });
  }
  return built;
}
