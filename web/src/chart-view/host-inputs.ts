// The editor's inputs for one chart tab, filled in from the shell. The editor
// never reaches the core record itself; everything it may use passes here.
import type { Core } from '../core-record/core';
import type { ChartDocument } from '../core';
import type { EditorHostInputs, EditorStatus, HostContextMenu } from '../editor/host';
import type { ToolId } from '../editor/ui-store';
import { openContextMenu } from '../menus/context-binding';
import type { Theme } from '../render';
import { effectiveMode, type Settings } from '../settings';
import type { Density } from '../theme';
import type { ChartReadOnlyReason, ChartViewDocuments, ChartViewTab } from './contract';
import { claimNotesHint } from './hints';
import { readClipboardPicture } from '../overlays';
import { priceBookStore, stashStore } from '../yarn';
import { pictureTools, storeGraphicsEnabled, trackProgressCharts, yarnCorrectionUrl } from '../remote-config/readers';
import { progressStore } from '../progress';
import { WEB_HOST } from '../help';
import { switchOn } from '../remote-config';
import { fontShareFor, libraryStoreFor } from '../lettering';
import { readAloudServicesFor } from '../voice-ui/app-services';
import { clipArtPrefsFor } from '../clip-art';
import { editorShareRecordFor } from '../share-ui';

const READ_ONLY_MESSAGES: Record<ChartReadOnlyReason, string> = {
  incompleteFile: 'shell.banner.incompleteFile',
  newerVersion: 'toast.readOnlyEdit',
  openElsewhere: 'shell.banner.openElsewhere',
  lockUnavailable: 'shell.banner.lockUnavailable',
};

export function readOnlyMessageKey(reason: ChartReadOnlyReason | null): string | undefined {
  return reason ? READ_ONLY_MESSAGES[reason] : undefined;
}

export interface HostInputContext {
  core: Core;
  settings: Settings;
  density: Density;
  renderTheme: Partial<Theme>;
  documents: ChartViewDocuments;
  active: boolean;
  onStatus: (status: EditorStatus | null) => void;
}

/** One picture service per core, so the editor's claim lasts across renders. */
const pictureServices = new WeakMap<Core, object>();

/** Pictures for the editor: the system clipboard's, a new chart from one, and those the shell receives while it is active. */
function systemPictureFor(core: Core): object {
  let service = pictureServices.get(core);
  if (!service) {
    service = {
      readPicture: async (): Promise<File | null> => {
        const read = await readClipboardPicture(navigator.clipboard, core.t('photo.paste.name'));
        return read.kind === 'picture' ? read.picture : null;
      },
      openAsNewChart: (file: File) => core.pictures.bringIn(file),
      claimPictures: (take: (file: File) => void) => core.pictures.claim({ inDialog: false, takesPaste: false, take }),
    };
    pictureServices.set(core, service);
  }
  return service;
}

export function editorHostInputs(tab: ChartViewTab, doc: ChartDocument, ctx: HostInputContext): EditorHostInputs {
  const { core, settings, documents } = ctx;
  const messageKey = readOnlyMessageKey(tab.readOnly);
  return {
    doc,
    docId: tab.id,
    readOnly: tab.readOnly !== null,
    readOnlyMessage: messageKey ? core.t(messageKey) : undefined,
    uiMode: effectiveMode(settings, doc.pattern.craft),
    settings: { ...settings.editor, density: ctx.density, scale: settings.appearance.uiScale },
    renderTheme: ctx.renderTheme,
    platform: core.platform,
    t: core.t,
    commands: core.registry,
    active: ctx.active,
    onStatus: ctx.onStatus,
    claimNotesHint: () => claimNotesHint(core.settings, [tab.id, tab.path, tab.notesSourcePath]),
    pendingTool: (tab.pendingTool as ToolId | 'outline' | null) ?? null,
    onPendingToolConsumed: () => documents.clearPendingTool?.(tab.id),
    onTrackingLockChange: (locked) => documents.setTrackingLocked?.(tab.id, locked),
    showContextMenu: (menu: HostContextMenu) => {
      openContextMenu(core, menu.entries, { x: menu.x, y: menu.y }, menu.label, menu.returnFocus);
    },
    selectionMenu: settings.selectionMenu,
    pieceMenu: settings.pieceMenu,
    textMenu: settings.textMenu,
    showToast: (toast) => {
      core.overlays.showToast(toast);
    },
    ask: (question) => new Promise((resolve) => core.overlays.openDialog({ kind: 'yesNo', ...question, resolve: (answer: string) => resolve(answer === 'yes') })),
    panelToggleInChrome: true,
    spotlightColor: {
      value: settings.spotlightColor,
      onChange: (value) => core.settings.update((s) => ({ ...s, spotlightColor: value })),
    },
    savedGradients: {
      value: settings.userGradients,
      onChange: (list: unknown[]) => core.settings.update((s) => ({ ...s, userGradients: list as Settings['userGradients'] })),
    },
    lettering: core.lettering,
    systemPicture: systemPictureFor(core),
    // The yarn library less the lines the maker hides, and how close a shade must be to count as close.
    yarnLibrary: core.remoteConfig?.config().flags.yarnLibrary,
    yarnCloseness: core.remoteConfig?.config().flags.yarnMatch,
    skeinMatch: core.remoteConfig?.config().flags.skeinMatch,
    gaugePhoto: core.remoteConfig?.config().flags.gaugePhoto,
    stash: stashStore(core.services, core.log),
    stashSettings: core.remoteConfig?.config().flags.stash,
    // The price book (prices.json), shared by every chart.
    materials: priceBookStore(core.services, core.log),
    yarnCorrectionUrl: core.remoteConfig ? yarnCorrectionUrl(core.remoteConfig.config(), WEB_HOST) : `https://${WEB_HOST}/contact`,
    // The remote switches for gradients and colorways; the editor host re-renders when the configuration changes.
    gradientsEnabled: !!core.remoteConfig && switchOn(core.remoteConfig.config(), 'gradients'),
    colorwaysEnabled: !!core.remoteConfig && switchOn(core.remoteConfig.config(), 'colorways'),
    openUrl: (url) => {
      void core.services.shell.openUrl(url);
    },
    // The objects library ("library.json"), shared by every chart tab.
    library: libraryStoreFor(core.services, core.log),
    // Clip-art favourites and recent drawings ("clipart-prefs.json"), shared by every chart tab.
    clipArt: {
      prefs: clipArtPrefsFor(core.services, core.log),
      // "My packs": the user's graphics packs, and the store's graphics place for more.
      ...(core.store
        ? {
            packs: {
              library: core.store.graphics,
              storeEnabled: core.remoteConfig ? storeGraphicsEnabled(core.remoteConfig.config()) : false,
              openStore: () => void core.registry.execute('app.store', { place: 'graphics' }),
            },
          }
        : {}),
    },
    objectEffectsEnabled: !!core.remoteConfig && switchOn(core.remoteConfig.config(), 'object-effects'),
    // Progress tracking: the store of worked rows, the chart's key there (its path, its id before the first save) and the remote switch.
    progressStore: progressStore(core.services, core.log),
    progressSubject: { key: tab.path ?? tab.id, name: doc.pattern.meta?.title || tab.id },
    trackProgressCharts: core.remoteConfig ? trackProgressCharts(core.remoteConfig.config()) : true,
    // Stitch fonts shared as files: saved through the export picker, opened through the open dialog.
    fonts: fontShareFor(core.services.files, core.t),
    // Reading rows aloud and voice commands: the window's speech, listening and open microphones.
    readAloud: readAloudServicesFor(core, tab.id),
    // Sharing: the chart's pattern test, tester notes and follow on a phone.
    share: editorShareRecordFor(core, tab.id),
    // Smart selection ("A thing" of the Select tool), unless the remote configuration turns it off.
    smartSelect: !core.remoteConfig || pictureTools(core.remoteConfig.config()).smartSelect ? (core.services.ai ?? null) : null,
  };
}
