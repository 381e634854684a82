// Builds the services record over the bridge, once per page life.
import { createAiService } from './ai';
import { createApiService } from './api';
import { createSetAppMenu } from './appMenu';
import { createFaceService } from './face';
import { createFilesService } from './files';
import { createFontsService, createSystemFontsService } from './fonts';
import { createInstancesService } from './instances';
import { createOcrService } from './ocr';
import { pageBootFacts, type BootFacts } from './boot-facts';
import { shellOps, type ShellOps } from './shellOps';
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

/** The shell's operations, answering the questions the start-up facts already answer without a round trip. */
function withBootFacts(ops: ShellOps, facts: BootFacts | null): ShellOps {
  if (!facts) return ops;
  const { folders, version } = facts;
  return {
    ...ops,
    resolveDirectory: (directory) => {
      const folder = folders[directory];
      return folder === undefined ? ops.resolveDirectory(directory) : Promise.resolve(folder);
    },
    appVersion: () => Promise.resolve(version),
  };
}

/**
 * Builds the record; a failing `platform_info` fails the factory. With the shell's start-up
 * facts (`facts`, the page's own by default) it asks for none of what they answer.
 */
export async function createServices(t: Transport = bridgeTransport, facts: BootFacts | null = pageBootFacts()): Promise<Services> {
  const platform = platformOf(facts ?? (await t.invoke('platform_info')));
  const ops = withBootFacts(shellOps(t), facts);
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
