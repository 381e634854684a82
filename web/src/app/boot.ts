// Boot: builds the core record in a fixed order before the first render.
import { startDocuments } from '../documents';
import { Log } from '../log';
import { startRemoteConfig } from '../remote-config';
import { SettingsStore } from '../settings';
import { createLookup, editorStrings, mergeTables, modifierNames, shellStrings } from '../strings';
import type { BootResult, CoreServices } from './core';
import { DiagnosticsStore, LayoutStore, StatusStore } from './shell-stores';

export interface BootEnvironment {
  /** The browser's language, or undefined. */
  language?: string;
  coarsePointer?: boolean;
  randomId?: () => string;
}

/**
 * Builds the core record. The log is created with the page, before boot, so
 * that nothing logged early is lost.
 */
export async function boot<S extends CoreServices>(
  services: S,
  log: Log,
  env: BootEnvironment = {},
): Promise<BootResult<S>> {
  const locale = env.language || 'en-US';
  const settings = await SettingsStore.load(services.storage, locale, { log });
  const t = createLookup(mergeTables(editorStrings, shellStrings), { locale: 'en', modifiers: modifierNames(services.platform.os) });
  const homeDir = await services.homeDir().catch(() => null);
  const scrub = { homeDir };
  await log.attach(services.storage, scrub).catch(() => undefined);
  const appVersion = await services.appVersion().catch(() => '');
  log.info('app.start', { version: appVersion, os: services.platform.os, runtime: services.platform.runtime });
  const status = new StatusStore();
  const diagnostics = new DiagnosticsStore();
  const layout = new LayoutStore();
  const instanceId = (env.randomId ?? (() => crypto.randomUUID()))();
  // The maker's signed switches: the cached copy now, a fresh one in the background.
  const remoteConfig = await startRemoteConfig({ api: services.api, storage: services.storage, appVersion, log });
  const { documents, recents } = await startDocuments(services, t, log);
  const core = {
    services,
    t,
    platform: services.platform.os,
    settings,
    log,
    status,
    diagnostics,
    layout,
    coarsePointer: env.coarsePointer ?? false,
    scrub,
    instanceId,
    remoteConfig,
    documents,
    recents,
  };
  return { core, menuApi: {}, appVersion };
}
