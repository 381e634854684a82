import {
  useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore,
} from 'react';
import { DocumentNotice, activeGarmentOf, documentCommands, leavingHandlers } from '../documents';
import { chartImportWiring } from '../documents';
import { pictureWiring } from './picture-wiring';
import { sizesWiring } from './sizes-wiring';
import { shopWiring } from './shop-wiring';
import { SHOP_PICTURES_DIALOG } from '../print/shop/dialog-kind';
import { OTHER_SIZES_DIALOG } from '../documents';
import { articleAddress, openHelp } from '../help';
import { choosePlayback, Splash } from '../splash/Splash';
import { applyTheme, chartColors, markVariant, resolveTheme, type Density } from '../theme';
// The workspace module itself, not the area's front door, which also brings the chart view in.
import { Workspace } from '../chart-view/Workspace';
import type { Settings } from '../settings';
import { pieceCommands, shellCommands } from '../commands';
import {
  ChartPhotoQuestionDialog, CloseUnsavedDialog, ComingSoonDialog, OverlayLayer, SaveChangesDialog, YesNoDialog, type DialogViews,
} from '../overlays';
// The menus' own modules, not the area's front door, which also brings the menu dialogs in.
import { ContextMenuHost } from '../menus/ContextMenuHost';
import { MenuBar } from '../menus/MenuBar';
import { Palette } from '../palette';
import { loadBlankChartModuleAhead, NewFromTemplateDialog, StartScreen, StartSteps, startCommands } from '../start';
import { COMBINE_DIALOG } from '../pattern-maker/combine-kind';
import { chartPhotoOpenHooks, openPdfCommand } from '../chart-photo/wiring';
import { settingsDialogCommands } from '../settings-dialog/commands';
// The reports' setup itself, not the area's front door, which also brings the report dialog in.
import { startReports, type Reports } from '../report/setup';
import type { CrashRecord } from '../report/crash-record';
import { useCore, useStore } from '../core-record/core-context';
import type { MenuApi, OpenRequest } from '../core-record/core';
import { ConfigBanners } from './ConfigBanners';
import { CrashBoundary } from './CrashScreen';
import type { PictureHandler } from './drop-guard';
import { useLeaveQuestion } from './LeaveQuestion';
import { onDemand } from '../core-record/on-demand';
import { beginHandOver, type HandOver } from './hand-over';
import { reopenCharts, UPDATE_DIALOG, UpdateBanner, updateCommands, updateControllerFor, type UpdateServices } from './updates';
import { askQuitAnyway, QuitAnywayDialog, RecoveryDialog, useRecoveredWork, useRecoveryOffer } from '../recovery-ui';
import type { BuyerCopiesDeps } from '../print/buyers';
import { BUYER_COPIES_DIALOG, LEAK_CHECK_DIALOG } from '../print/buyers/dialog-kinds';
import { leakCheckCommands } from '../print/buyers/commands';
import { interfaceLocale } from './interface-locale';
import { FOLLOW_PHONE_DIALOG, SEND_TO_TESTERS_DIALOG } from '../share-ui/commands';
import { afterPaint, startLater } from './start-later';
import { loadFailure } from '../core/load-once';
import { loadAhead } from './load-ahead';
import { loadChartViewModulesAhead } from '../chart-view/view-module';
import { loadEditorModuleAhead } from '../chart-view/editor-module';
import { loadEditorStrings } from '../strings';
import { PRINT_DIALOG } from '../print/dialog/print-command';
import { printWiring } from './print-wiring';
import { storeWiring } from './store-wiring';
import { STORE_DIALOG } from '../store/pages/deps';
import { timelapseWiring } from './timelapse-wiring';
import { TIMELAPSE_DIALOG } from '../timelapse/dialog-kind';
import type { TimelapseDialogDeps } from '../timelapse/TimelapseDialog';

export interface RootProps {
  menuApi: MenuApi;
  appVersion: string;
  /** Opens charts handed to the application; the document manager when not given. */
  openPaths?: (paths: string[], source: string) => void;
  /** The page's drop guard, which hands dropped pictures to picture intake. */
  dropGuard?: { setPictureHandler(handler: PictureHandler | null): void };
  /** The start-up hand-over begun during boot; begun by the root view when not given. */
  handOver?: HandOver;
}

// The pattern maker's and the print dialog's texts are in the editor's table: each waits for it.
const CombineDialog = onDemand('CombineDialog', () =>
  Promise.all([import('../pattern-maker/CombineDialog'), loadEditorStrings()]).then(([m]) => m.CombineDialog),
);
const PdfReader = onDemand('PdfReader', () => import('../chart-photo/PdfReader').then((m) => m.PdfReader));
const PrintDialog = onDemand('PrintDialog', () => Promise.all([import('../print/dialog'), loadEditorStrings()]).then(([m]) => m.PrintDialog));
const BuyerCopiesDialog = onDemand('BuyerCopiesDialog', () => import('../print/buyers').then((m) => m.BuyerCopiesDialog));
const LeakCheckDialog = onDemand('LeakCheckDialog', () => import('../print/buyers').then((m) => m.LeakCheckDialog));
const SettingsDialog = onDemand('SettingsDialog', () => import('../settings-dialog').then((m) => m.SettingsDialog));
const ShopPicturesDialog = onDemand('ShopPicturesDialog', () => import('../print/shop').then((m) => m.ShopPicturesDialog));
const SendToTestersDialog = onDemand('SendToTestersDialog', () => import('../share-ui').then((m) => m.SendToTestersDialog));
const FollowPhoneDialog = onDemand('FollowPhoneDialog', () => import('../share-ui').then((m) => m.FollowPhoneDialog));
const StoreDialog = onDemand('StoreDialog', () => import('../store/pages').then((m) => m.StoreDialog));
const AboutDialog = onDemand('AboutDialog', () => import('../settings-dialog').then((m) => m.AboutDialog));
const TimelapseDialog = onDemand('TimelapseDialog', () => import('../timelapse/TimelapseDialog').then((m) => m.TimelapseDialog));
// Dialogs no start-up path shows: their code comes when first opened.
const ReportDialog = onDemand('ReportDialog', () => import('../report/ReportDialog').then((m) => m.ReportDialog));
const CrashReport = onDemand('CrashReport', () => import('../report/CrashReport').then((m) => m.CrashReport));
const ShortcutsDialog = onDemand('ShortcutsDialog', () => import('../menus/ShortcutsDialog').then((m) => m.ShortcutsDialog));
const SelectionMenuDialog = onDemand('SelectionMenuDialog', () => import('../menus/SelectionMenuDialog').then((m) => m.SelectionMenuDialog));
const UpdateDialog = onDemand('UpdateDialog', () => import('./updates/UpdateDialog').then((m) => m.UpdateDialog));
const OtherSizesDialog = onDemand('OtherSizesDialog', () => import('../documents/OtherSizesDialog').then((m) => m.OtherSizesDialog));
const ChartImportRefusedDialog = onDemand('ChartImportRefusedDialog', () => import('../documents/ChartImportDialogs').then((m) => m.ChartImportRefusedDialog));
const ChartImportReportDialog = onDemand('ChartImportReportDialog', () => import('../documents/ChartImportDialogs').then((m) => m.ChartImportReportDialog));

/** Which view draws each dialog kind. */
const DIALOG_VIEWS: DialogViews = {
  closeUnsaved: CloseUnsavedDialog,
  saveChanges: SaveChangesDialog,
  chartPhotoQuestion: ChartPhotoQuestionDialog,
  comingSoon: ComingSoonDialog,
  shortcuts: ShortcutsDialog,
  selectionMenu: SelectionMenuDialog,
  settings: SettingsDialog,
  newFromTemplate: NewFromTemplateDialog,
  recovery: RecoveryDialog,
  quitAnyway: QuitAnywayDialog,
  yesNo: YesNoDialog,
  chartImportRefused: ChartImportRefusedDialog,
  chartImportReport: ChartImportReportDialog,
  [UPDATE_DIALOG]: UpdateDialog,
  [SEND_TO_TESTERS_DIALOG]: SendToTestersDialog,
  [FOLLOW_PHONE_DIALOG]: FollowPhoneDialog,
  [COMBINE_DIALOG]: CombineDialog,
  [PRINT_DIALOG]: PrintDialog,
  [STORE_DIALOG]: StoreDialog,
};

function useSystemDark(): boolean {
  const query = useMemo(() => window.matchMedia?.('(prefers-color-scheme: dark)') ?? null, []);
  const [dark, setDark] = useState(query?.matches ?? false);
  useEffect(() => {
    if (!query) return;
    const on = () => setDark(query.matches);
    query.addEventListener?.('change', on);
    return () => query.removeEventListener?.('change', on);
  }, [query]);
  return dark;
}

function densityFor(settings: Settings, coarse: boolean): Density {
  const d = settings.appearance.density;
  if (d === 'on') return 'touch';
  if (d === 'off') return 'comfortable';
  return coarse ? 'touch' : 'comfortable';
}

export function Root({ menuApi, appVersion, openPaths, dropGuard, handOver }: RootProps) {
  const core = useCore();
  const settings = useStore(core.settings);
  // The layout's class and short height only: the measured size itself changes as the window
  // settles and would render the whole view again for nothing.
  const onLayout = useCallback((listener: () => void) => core.layout.subscribe(listener), [core]);
  const layoutName = useSyncExternalStore(onLayout, () => core.layout.get().layout);
  const shortHeight = useSyncExternalStore(onLayout, () => core.layout.get().shortHeight);
  const systemDark = useSystemDark();
  const active = useMemo(() => resolveTheme(settings.appearance, systemDark), [settings.appearance, systemDark]);
  const density = densityFor(settings, core.coarsePointer);
  const renderTheme = useMemo(() => chartColors(active.theme), [active]);
  const [splashDone, setSplashDone] = useState(!settings.appearance.showSplash);
  const ready = splashDone;
  const rootRef = useRef<HTMLDivElement | null>(null);
  const [startSteps] = useState(() => new StartSteps());

  // Remember the version the user has now seen, once the start screen is painted: the change
  // renders every view that reads the settings again, which the first paint need not wait for.
  useEffect(() => {
    if (!appVersion || settings.lastSeenVersion === appVersion) return;
    let cancelled = false;
    void afterPaint().then(() => {
      if (!cancelled && core.settings.get().lastSeenVersion !== appVersion)
        core.settings.update((s) => ({ ...s, lastSeenVersion: appVersion }));
    });
    return () => {
      cancelled = true;
    };
  }, [appVersion, settings.lastSeenVersion, core.settings]);

  // Theme on the document element; the native window's background follows it. Set before
  // the window paints, so the first frame is styled once, in the theme it keeps.
  useLayoutEffect(() => {
    applyTheme(document.documentElement, active, settings.appearance, density);
    const colour = active.theme.mode === 'dark' ? active.theme.tokens.bg : active.theme.tokens.panel;
    core.services.window.setBackgroundColor(colour).catch(() => undefined);
  }, [active, settings.appearance, density, core.services.window]);

  // Layout follows the root element's size.
  useEffect(() => {
    const el = rootRef.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      const rect = el.getBoundingClientRect();
      core.layout.measure(rect.width, rect.height, settings.appearance.uiScale);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [core.layout, settings.appearance.uiScale]);

  useLayoutEffect(() => {
    document.documentElement.dataset.layout = layoutName;
  }, [layoutName]);

  const openCharts = useCallback(
    (paths: string[], source: string) => {
      if (openPaths) openPaths(paths, source);
      else for (const path of paths) void core.documents.openPath(path, { source });
    },
    [core, openPaths],
  );

  // Closing and quitting wait for the user's choices to be saved; when they
  // cannot be, the user is asked and may close anyway.
  const leave = useLeaveQuestion(core.t);
  const askLeave = leave.ask;
  const flushAll = useCallback(async () => {
    await core.log.flush().catch(() => undefined);
    try {
      await core.settings.flush();
      return true;
    } catch {
      return askLeave();
    }
  }, [core, askLeave]);
  // The charts go first: their questions come before the settings are written.
  const leaving = useMemo(() => leavingHandlers(core.documents, flushAll), [core, flushAll]);

  useEffect(() => {
    const prepare = () => leaving.prepare().catch(() => false);
    const endClose = core.services.window.onCloseRequested(prepare, leaving.resume);
    const endQuit = core.services.window.onQuitRequested(prepare, leaving.resume);
    const endQuitAgain = core.services.window.onQuitRequestedAgain?.(() => askQuitAnyway(core)) ?? (() => undefined);
    const onBlur = () => {
      void core.documents.flushAll().finally(() => {
        void core.settings.flush().catch(() => undefined);
        void core.log.flush();
      });
    };
    const onFocus = () => {
      core.remoteConfig.onFocus();
      void core.documents.retryLocks();
    };
    window.addEventListener('blur', onBlur);
    window.addEventListener('focus', onFocus);
    return () => {
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('blur', onBlur);
      endQuitAgain();
      endQuit();
      endClose();
    };
  }, [core, leaving]);

  // Start-up: files and links handed over by the desktop are listened for
  // first, then the charts of a restart after a failed update are reopened
  // (none twice), then the start tab when nothing opened. The page's start
  // begins the hand-over during boot; without it the root view begins it here.
  const handOverRef = useRef<HandOver | null>(handOver ?? null);
  // Nothing handed over and nothing to reopen, known before the first render: settled from the
  // start, so the start-up effects below ask for no second render before the first paint.
  const [chartsSettled, setChartsSettled] = useState(() => handOver?.nothingToOpen() === true);
  useEffect(() => {
    let cancelled = false;
    // Begun once per root view: strict mode's second mount takes what the first left.
    const early = (handOverRef.current ??= beginHandOver(core.services, Date.now()));
    const onRequest = (request: OpenRequest) => {
      if (request.kind === 'link') {
        core.diagnostics.setLastLink(request.url);
        core.log.info('open.link');
        return;
      }
      core.diagnostics.addOpenedFiles(request.paths);
      core.log.info('open.request', { count: request.paths.length, source: request.source });
      openCharts(request.paths, request.source);
    };
    // Both reads already in and nothing to open (the page's start opened the start tab before
    // the first render): settled at once, in the same render as the other start-up state.
    if (early.nothingToOpen()) {
      const detach = early.attach(onRequest);
      if (core.documents.getSnapshot().tabs.length === 0) core.documents.openStartTab();
      setChartsSettled(true);
      return detach;
    }
    let detach: () => void = () => undefined;
    const openAtStart = async () => {
      // Files are handed on once this render's effects have all run (the charts' hooks are
      // connected by then), and the list taken a turn later: an effect undone at once (strict
      // mode's second mount) leaves both for the next.
      await early.listening;
      if (cancelled) return;
      detach = early.attach(onRequest);
      const paths = await early.takeReopenList();
      if (cancelled) return;
      if (paths.length) {
        core.log.info('open.request', { count: paths.length, source: 'restart' });
        await reopenCharts(core.documents, paths, early.handedPaths());
      }
      if (cancelled) return;
      if (core.documents.getSnapshot().tabs.length === 0) core.documents.openStartTab();
      setChartsSettled(true);
    };
    void openAtStart();
    return () => {
      cancelled = true;
      detach();
    };
  }, [core, openCharts]);

  // Pictures pasted outside text fields or dropped outside every claimant.
  useEffect(() => {
    const onPaste = (e: ClipboardEvent) => core.pictures.handlePaste(e);
    document.addEventListener('paste', onPaste);
    dropGuard?.setPictureHandler((file) => core.pictures.handleDrop(file));
    return () => {
      dropGuard?.setPictureHandler(null);
      document.removeEventListener('paste', onPaste);
    };
  }, [core, dropGuard]);

  // Problem reports and their outbox live as long as the window.
  const [reports, setReports] = useState<Reports | null>(null);
  const [crashReport, setCrashReport] = useState<CrashRecord | null>(null);
  // They start once the start screen is painted: the outbox's first look at its folder and the
  // render that hands the reports to the views wait for it.
  useEffect(() => {
    let started: Reports | null = null;
    let stopped = false;
    void afterPaint().then(() => {
      if (stopped) return;
      started = startReports(core, appVersion);
      setReports(started);
    });
    return () => {
      stopped = true;
      started?.stop();
    };
  }, [core, appVersion]);

  // What the first chart needs comes in once the start screen is painted and the window idle.
  useEffect(
    () =>
      loadAhead([
        () => core.documents.loadKitAhead(),
        () => loadBlankChartModuleAhead(),
        () => loadChartViewModulesAhead(),
        () => loadEditorModuleAhead(),
      ]),
    [core],
  );

  const dialogViews = useMemo<DialogViews>(
    () => ({
      ...DIALOG_VIEWS,
      about: (props) => <AboutDialog {...props} version={appVersion} />,
      report: (props) => (reports ? <ReportDialog {...props} deps={reports.deps} /> : null),
      [OTHER_SIZES_DIALOG]: OtherSizesDialog,
      [SHOP_PICTURES_DIALOG]: ShopPicturesDialog,
      [BUYER_COPIES_DIALOG]: (props) => <BuyerCopiesDialog {...props} deps={props.dialog.deps as BuyerCopiesDeps} />,
      [TIMELAPSE_DIALOG]: (props) => <TimelapseDialog {...props} deps={props.dialog.deps as TimelapseDialogDeps} />,
      [LEAK_CHECK_DIALOG]: (props) => (
        <LeakCheckDialog
          {...props}
          deps={{
            files: core.services.files, storage: core.services.storage, locale: interfaceLocale(), log: core.log,
            copyText: async (text) => { await navigator.clipboard.writeText(text); return true; },
          }}
        />
      ),
    }),
    [appVersion, reports, core],
  );
  useEffect(() => core.registry.register(settingsDialogCommands(core.overlays)), [core]);
  useEffect(() => core.registry.register(leakCheckCommands(core.overlays)), [core]);
  useEffect(() => core.registry.register(startCommands(core, () => navigator.clipboard)), [core]);
  // Print / Export: its command and the dialog over the active chart.
  useEffect(() => {
    const timelapse = timelapseWiring(core);
    const endPrint = printWiring(core, timelapse);
    return () => {
      endPrint();
      timelapse.unregister();
    };
  }, [core]);
  // The store: its command and dialog.
  useEffect(() => storeWiring(core), [core]);
  useEffect(() => sizesWiring(core), [core]);
  useEffect(() => shopWiring(core), [core]);
  // Sharing: its commands and the background sync of the active chart, a chunk of their own
  // (with the instruction compiler) asked for once the start screen is painted.
  useEffect(
    () => startLater(() => afterPaint().then(() => import('../share-ui/start')), (share) => share.startSharing(core), {
      failed: (error) => core.log.error('share.loadFailed', loadFailure(error)),
    }),
    [core],
  );
  useEffect(
    () =>
      core.registry.register(
        pieceCommands({
          activeGarment: () => activeGarmentOf(core.documents.getSnapshot()),
          setActivePiece: (tabId, key) => core.documents.setActivePiece(tabId, key),
        }),
      ),
    [core],
  );
  // Updates exist only where the services record has an updater (not in a browser preview).
  const hasUpdater = Boolean((core.services as UpdateServices).updater);
  useEffect(() => (hasUpdater ? core.registry.register(updateCommands(core.overlays)) : undefined), [core, hasUpdater]);

  // The shell's commands live as long as the root view.
  useEffect(
    () =>
      core.registry.register(
        shellCommands({
          registry: core.registry,
          overlays: core.overlays,
          settings: core.settings,
          t: core.t,
          platform: core.platform,
          runtime: core.services.platform.runtime,
          remoteConfig: core.remoteConfig,
          openUrl: (url) => core.services.shell.openUrl(url),
          openBundledNotices: core.services.shell.openBundledNotices?.bind(core.services.shell),
          toggleFullscreen: core.services.window.toggleFullscreen?.bind(core.services.window),
          prepareToQuit: () => leaving.prepare().catch(() => false),
          resumeAfterQuit: () => void leaving.resume(),
          closeWindow: () => core.services.window.close(),
        }),
      ),
    [core, leaving],
  );

  // The charts ask their questions through the overlays; their commands live with the root view too.
  useEffect(() => {
    const { overlays } = core;
    core.documents.connect({
      chartReady: (id) => overlays.focusChart(id),
      toast: (toast) => void overlays.showToast(toast),
      announce: (text) => overlays.announce(text),
      confirmSaveChanges: (items) => overlays.confirmSaveChanges(items),
      confirmCloseUnsaved: (name) => overlays.confirmCloseUnsaved(name),
      timelapseRecording: () => core.settings.get().timelapseRecording,
    });
    const chartImport = chartImportWiring({
      documents: core.documents,
      files: core.services.files,
      t: core.t,
      log: core.log,
      units: () => core.settings.get().editor.units,
      openDialog: (dialog) => overlays.openDialog(dialog),
      toast: (toast) => void overlays.showToast(toast),
      openHelp: () =>
        void openHelp(
          { openUrl: (url) => core.services.shell.openUrl(url), t: core.t, toast: (message) => void overlays.showToast({ message }) },
          articleAddress('open-charts-from-other-programs'),
        ),
    });
    core.documents.connect(chartImport.ui);
    const unregisterImport = core.registry.register([chartImport.command]);
    const unregisterDocuments = core.registry.register(
      documentCommands(core.documents, {
        files: core.services.files,
        t: core.t,
        log: core.log,
        toast: (toast) => void overlays.showToast(toast),
        startRename: (id) => overlays.setRenaming(id),
        ...pictureWiring(core),
      }),
    );
    return () => {
      unregisterImport();
      unregisterDocuments();
    };
  }, [core]);

  // PDFs picked in the Open picker are brought in as printed charts.
  useEffect(() => {
    core.documents.connect(chartPhotoOpenHooks(core, startSteps.chartSources));
    return core.registry.register([openPdfCommand(core)]);
  }, [core, startSteps]);

  useRecoveryOffer(core, ready && chartsSettled);
  // The first background update check waits until the charts and the recovery offer are dealt with.
  useEffect(() => {
    if (ready && chartsSettled) updateControllerFor(core).markStartupSettled();
  }, [core, ready, chartsSettled]);
  const recovered = useRecoveredWork(core);

  const variant = markVariant(active.theme);
  const systemReducedMotion = window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
  const playback = choosePlayback(document.documentElement, systemReducedMotion || settings.appearance.reduceMotion);
  // The active tab's notice: above the start page, or in the chart's own view.
  // The root view renders again as its stores settle after start-up (reports, the measured
  // layout, the charts settled); the start screen and the menu bar are kept as they were unless
  // what they show changed, so those renders do not redo the whole window.
  const notice = useMemo(
    () => (
      <DocumentNotice
        documents={core.documents}
        recents={core.recents}
        t={core.t}
        os={core.platform}
        {...(hasUpdater ? { checkForUpdates: () => core.overlays.openDialog({ kind: UPDATE_DIALOG }) } : {})}
      />
    ),
    [core, hasUpdater],
  );
  const recoveredRef = useRef(recovered);
  recoveredRef.current = recovered;
  const recoveredCount = recovered.count;
  const startScreen = useMemo(
    () => (
      <StartScreen
        core={core}
        steps={startSteps}
        notice={notice}
        extras={{ recoveredCount: () => recoveredCount, onRecovered: () => recoveredRef.current.open() }}
      />
    ),
    [core, startSteps, notice, recoveredCount],
  );
  const menuBar = useMemo(() => <MenuBar menuApi={menuApi} />, [menuApi]);
  return (
    <>
      <div
        ref={rootRef}
        className="ql-app"
        data-layout={layoutName}
        data-short={shortHeight ? '' : undefined}
        data-hand={settings.editor.handedness}
        aria-hidden={ready ? undefined : true}
      >
        <CrashBoundary
          t={core.t}
          appVersion={appVersion}
          markVariant={variant}
          lastGoodRecovery={() => {
            const at = core.documents.lastGoodRecoveryOfActive();
            return at === null ? null : new Date(at).toLocaleTimeString();
          }}
          onCrash={(name) => core.log.error('ui.crashed', { name })}
          onLookOver={reports ? setCrashReport : undefined}
        >
          <header className="ql-chrome">
            {menuBar}
            <ConfigBanners appVersion={appVersion} />
            {hasUpdater && <UpdateBanner />}
          </header>
          <main className="ql-views">
            <Workspace
              core={core}
              documents={core.documents}
              density={density}
              renderTheme={renderTheme}
              notice={() => notice}
              pdf={(tab, active) => <PdfReader key={tab.id} core={core} tab={tab} active={active} />}
              start={startScreen}
            />
          </main>
          <OverlayLayer dialogViews={dialogViews} palette={<Palette />} contextMenu={<ContextMenuHost />} />
        </CrashBoundary>
      </div>
      {crashReport && reports && <CrashReport record={crashReport} deps={reports.deps} close={() => setCrashReport(null)} />}
      {leave.dialog}
      {!splashDone && (
        <Splash
          playback={playback}
          dark={active.theme.mode === 'dark'}
          label={core.t('splash.label')}
          onDone={() => setSplashDone(true)}
        />
      )}
    </>
  );
}
