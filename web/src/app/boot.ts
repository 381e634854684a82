// Boot: builds the core record in a fixed order before the first render.
import { progressStore } from '../progress';
import { TemplatesStore } from '../start/templates/store';
import { startDocuments } from '../documents';
import { CommandRegistry, currentMode, KeyboardDispatcher, plainLabelOf, setMode } from '../commands';
import { Log } from '../log';
import { OverlaysStore, PictureIntake } from '../overlays';
import { loadPublicKeys, startRemoteConfig } from '../remote-config';
import { startRecovery } from '../recovery-ui';
import { createStoreArea } from '../store/store-area';
import { nativeStoreAssets } from '../store/nativeStoreAssets';
import { SettingsStore } from '../settings';
import { createLookup, loadedEditorStrings, modifierNames, shellTableLayers } from '../strings';
import type { BootResult, CoreServices, MenuApi } from '../core-record/core';
import { DiagnosticsStore, LayoutStore, StatusStore } from '../core-record/shell-stores';
import { letteringLater } from './lettering-later';

export interface BootEnvironment {
  /** The browser's language, or undefined. */
  language?: string;
  coarsePointer?: boolean;
  randomId?: () => string;
  /** The window whose keys the dispatcher takes; none in tests that drive it by hand. */
  keyTarget?: Window;
  /** Reads a file of the page's own assets; the page's fetch by default. */
  fetchAsset?: (url: string) => Promise<Response>;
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
  // The shell's texts over the editor's, layered rather than merged into one copy at start-up.
  // The editor's table comes with the chart view (chart-view/view-module.ts), which waits for it.
  const t = createLookup([loadedEditorStrings, ...shellTableLayers], { locale: 'en', modifiers: modifierNames(services.platform.os) });
  const instanceId = (env.randomId ?? (() => crypto.randomUUID()))();
  // The recent charts and the stopped sessions (looked for before this session's heartbeat
  // starts) need none of the reads below, nor each other: their round trips run beside them.
  // Lines they log before the log is attached are made private again when it is.
  const documentsStarted = startDocuments(services, t, log, progressStore(services, log));
  const documentsMade = documentsStarted.then((docs) => docs.documents);
  // Awaited by recovery after its own reads; a failure before then is not left unhandled meanwhile.
  documentsMade.catch(() => undefined);
  const recoveryStarted = startRecovery(services.storage, instanceId, documentsMade, services.platform.os === 'windows', services.instances);
  const started = Promise.all([documentsStarted, recoveryStarted]).then(([docs, recovery]) => ({ ...docs, recovery }));
  // Awaited below; a failure before then is not left unhandled meanwhile.
  started.catch(() => undefined);
  const gettingVersion = services.appVersion().catch(() => '');
  // The maker's signed switches: the cached copy now, a fresh one in the background.
  // One key map for every signed document (configuration, font catalogue).
  const publicKeys = loadPublicKeys(log);
  // The configuration's cached copy needs only the version, which the page is usually given: its
  // read runs beside the settings' rather than after them.
  const startingConfig = gettingVersion.then((appVersion) =>
    startRemoteConfig({ api: services.api, storage: services.storage, appVersion, log, publicKeys }),
  );
  startingConfig.catch(() => undefined);
  // Three independent reads from the native side, asked for together: each is a round trip before the first render.
  const [settings, homeDir, appVersion] = await Promise.all([
    SettingsStore.load(services.storage, locale, { log }),
    services.homeDir().catch(() => null),
    gettingVersion,
  ]);
  const scrub = { homeDir };
  // Lines logged from here on are already private. The log's rotation (round trips, a read of each
  // recent day's file) runs beside the reads below and the first render: nothing the start screen
  // shows waits for it.
  void log.attach(services.storage, scrub).catch(() => undefined);
  log.info('app.start', { version: appVersion, os: services.platform.os, runtime: services.platform.runtime });
  const overlays = new OverlaysStore();
  const status = new StatusStore();
  const diagnostics = new DiagnosticsStore();
  const layout = new LayoutStore();
  const [remoteConfig, { documents, recents, recovery }] = await Promise.all([startingConfig, started]);
  // Lettering reads its switches from the configuration at each use; it is made with the first chart view.
  const lettering = letteringLater({
    config: () => remoteConfig.config().flags.lettering,
    storage: services.storage,
    files: services.files,
    systemFonts: services.systemFonts ?? null,
    fonts: services.fonts ?? null,
    publicKeys,
    fetchAsset: env.fetchAsset ?? ((url) => fetch(url)),
    log,
  });
  // Store files are cached natively, so downloads exist only inside the desktop shell.
  const store = createStoreArea({
    api: services.api,
    storage: services.storage,
    files: services.files,
    publicKeys,
    appVersion,
    platform: services.platform.os,
    bridge: services.platform.runtime === 'desktop' ? nativeStoreAssets() : null,
    openChart: (bytes) => documents.openStoreNative(bytes),
    log,
    t: (key) => t(key),
  });
  // A command that throws reaches the user as a toast, never as an exception.
  const registry = new CommandRegistry({
    onError: (id, error) => {
      log.error('command.failed', { id, message: String(error instanceof Error ? error.message : error).slice(0, 120) });
      overlays.showToast({ message: t('error.unexpected') });
    },
  });
  const menuApi: MenuApi = {};
  const modeContext = { settings, registry };
  const dispatcher = new KeyboardDispatcher(
    {
      registry,
      platform: services.platform.os,
      mode: () => currentMode(modeContext),
      onAdvancedOnly: (record) =>
        overlays.showToast({
          message: t('mode.toast.advancedOnly', { thing: plainLabelOf(record, t) }),
          action: { label: t('mode.toast.turnOn'), run: () => setMode(modeContext, 'advanced') },
        }),
      activateMenuBar: () => menuApi.activate?.(),
      openMenuByMnemonic: (letter) => menuApi.openByMnemonic?.(letter) ?? false,
      guardBrowserKeys: true,
    },
    env.keyTarget,
  );
  const pictures = new PictureIntake({
    t,
    toast: (message) => overlays.showToast({ message }),
    log: (event, fields) => log.info(event, fields),
    isDialogOpen: () => overlays.isDialogOpen(),
    // Charts open in tabs of the document manager; until one is open there is no active chart.
    hasActiveChart: () => false,
    startFromPhoto: () => {
      // A picture from a chart's menu or a drop over a chart still opens the photo screens in the start tab.
      documents.openStartTab();
      overlays.setStartIntent('photo');
    },
  });
  const templates = new TemplatesStore({
    api: services.api,
    settings,
    storeConfig: () => remoteConfig.config().store,
    log: (event, fields) => log.warn(event, fields),
  });
  remoteConfig.subscribe(() => templates.refreshOwnership());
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
    recovery,
    recents,
    registry,
    dispatcher,
    overlays,
    pictures,
    templates,
    get lettering() {
      return lettering.current();
    },
    loadLettering: lettering.load,
    store,
  };
  return { core, menuApi, appVersion };
}
