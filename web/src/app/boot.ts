// Boot: builds the core record in a fixed order before the first render.
import { Log } from '../log';
import { SettingsStore } from '../settings';
import { createLookup, modifierNames, shellStrings } from '../strings';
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
  const t = createLookup(shellStrings, { locale: 'en', modifiers: modifierNames(services.platform.os) });
  const homeDir = await services.homeDir().catch(() => null);
  const scrub = { homeDir };
  await log.attach(services.storage, scrub).catch(() => undefined);
  const appVersion = await services.appVersion().catch(() => '');
  log.info('app.start', { version: appVersion, os: services.platform.os, runtime: services.platform.runtime });
  const core = {
    services,
    t,
    platform: services.platform.os,
    settings,
    log,
    status: new StatusStore(),
    diagnostics: new DiagnosticsStore(),
    layout: new LayoutStore(),
    coarsePointer: env.coarsePointer ?? false,
    scrub,
    instanceId: (env.randomId ?? (() => crypto.randomUUID()))(),
  };
  return { core, menuApi: {}, appVersion };
}
