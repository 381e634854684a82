// The core record: one per window, built at boot, reached by every view
// through the core context.
import type { DocumentManager, RecentsStore } from '../documents';
import type { CommandRegistry, KeyboardDispatcher } from '../commands';
import type { Log, PrivacyContext } from '../log';
import type { OverlaysStore, PictureIntake } from '../overlays';
import type { ConfigApi, RemoteConfig } from '../remote-config';
import type { LetteringServices } from '../fonts/letteringServices';
import type { FilesService } from '../services/files';
import type { FontsService, SystemFontsService } from '../services/fonts';
import type { InstancesService } from '../services/instances';
import type { OpenRequest } from '../services/shellServices';
import type { AiService } from '../services/ai';
import type { SettingsStorage, SettingsStore } from '../settings';
import type { RecoveryParts } from '../recovery-ui';
import type { Lookup } from '../strings';
import type { TextStorage } from '../storage/types';
import type { DiagnosticsStore, LayoutStore, StatusStore } from './shell-stores';
import type { TemplatesStore } from '../start/templates/store';
import type { PictureEngine, PictureEngineOptions } from '../photo';
import type { StoreArea } from '../store';

export type OsWord = 'macos' | 'windows' | 'linux';

export type { OpenRequest };

/** What boot and the root view use of the services record. */
export interface CoreServices {
  platform: { os: OsWord; runtime: string };
  appVersion(): Promise<string>;
  homeDir(): Promise<string | null>;
  storage: TextStorage & SettingsStorage;
  files: FilesService;
  shell: {
    openUrl(url: string): Promise<void>;
    openBundledNotices?(): Promise<boolean>;
    setWindowTitle?(title: string): Promise<void>;
  };
  window: {
    onCloseRequested(prepare: () => Promise<boolean> | boolean, onFail?: () => Promise<void> | void): () => void;
    onQuitRequested(prepare: () => Promise<boolean> | boolean, onFail?: () => Promise<void> | void): () => void;
    onQuitRequestedAgain?(decide: () => Promise<boolean> | boolean): () => void;
    close(): Promise<void>;
    setBackgroundColor(colour: string): Promise<void>;
    toggleFullscreen?(): Promise<void>;
  };
  openRequests: { start(onRequest: (request: OpenRequest) => void): Promise<() => void> };
  api: ConfigApi;
  /** The installed fonts; absent where the shell cannot list them. */
  systemFonts?: SystemFontsService;
  /** The web fonts relay; absent where the shell has none. */
  fonts?: Pick<FontsService, 'get'>;
  /** The instance locks; absent where nothing can tell whether another instance runs. */
  instances?: InstancesService;
  /** The image tools (smart selection and the rest); absent where the shell has none. */
  ai?: AiService;
}

export interface Core<S extends CoreServices = CoreServices> {
  services: S;
  t: Lookup;
  platform: OsWord;
  settings: SettingsStore;
  log: Log;
  status: StatusStore;
  diagnostics: DiagnosticsStore;
  layout: LayoutStore;
  coarsePointer: boolean;
  scrub: PrivacyContext;
  instanceId: string;
  remoteConfig: RemoteConfig;
  /** The open charts. */
  documents: DocumentManager;
  /** Crash recovery, chart leases and revert copies; null where storage cannot keep them. */
  recovery: RecoveryParts | null;
  recents: RecentsStore;
  registry: CommandRegistry;
  dispatcher: KeyboardDispatcher;
  overlays: OverlaysStore;
  /** Pasted and dropped pictures (the overlay layer's picture intake). */
  pictures: PictureIntake;
  /** The user's size templates, from the store catalogue and its offline copy. */
  templates?: TemplatesStore;
  /** Fonts for lettering: shipped, installed, downloaded and the user's own; undefined until `loadLettering` has made them. */
  lettering?: LetteringServices;
  /** Makes the lettering services at the first call (a chart view waits for them before its editor). */
  loadLettering?: () => Promise<LetteringServices>;
  /** The store's catalogue, downloads, download actions and graphics library. */
  store?: StoreArea;
  /** Makes the picture engine of a photo screen (a worker where one can start). */
  pictureEngine?: (options?: PictureEngineOptions) => PictureEngine;
}

export interface MenuApi {
  activate?: () => void;
  /** Opens the menu with that mnemonic letter; answers whether there was one. */
  openByMnemonic?: (letter: string) => boolean;
}

export interface BootResult<S extends CoreServices = CoreServices> {
  core: Core<S>;
  menuApi: MenuApi;
  appVersion: string;
}
