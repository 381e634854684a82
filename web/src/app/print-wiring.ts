// The Print / Export dialog joined to the window: its command opens the
// dialog over the active chart, with the window's fonts, files, settings and
// print dialog behind it. The print area itself (layout, fonts, PDF) is a chunk of its own,
// loaded when Print / Export or the buyers' copies are first asked for.
import { activeChart, folderOf } from '../documents';
import type { Core } from '../core-record/core';
import type { PrintSettings } from '../print';
import type { PrintDialogDeps, PrintSession } from '../print/dialog';
import { PRINT_DIALOG, printCommands } from '../print/dialog/print-command';
import type { BuyerCopiesDeps } from '../print/buyers';
import { BUYER_COPIES_DIALOG } from '../print/buyers/dialog-kinds';
import type { CanvasLike } from '../render/types';
import { finishedLook, patternMakerNotice } from '../remote-config/readers';
import { finishedDisplay } from '../editor/finished-look';
import { interfaceLocale } from './interface-locale';
import { pictureExports } from './picture-exports';
import { loadEditorStrings } from '../strings';
import { loadFailure } from '../core/load-once';

/** The clock a saved PDF reads; only a test build lets a test script pin it. */
const now = () => {
  const page = globalThis as { __quilloraTestBuild?: boolean; __QL_PRINT_CLOCK__?: unknown };
  const pinned = page.__quilloraTestBuild === true ? page.__QL_PRINT_CLOCK__ : undefined;
  return typeof pinned === 'number' && Number.isFinite(pinned) ? new Date(pinned) : new Date();
};

const encodePng = (canvas: CanvasLike) => new Promise<Blob>((resolve, reject) => {
  (canvas as unknown as HTMLCanvasElement).toBlob((blob) => (blob ? resolve(blob) : reject(new Error('The page picture could not be made.'))), 'image/png');
});

// The chart core's edits come with it: a chart is open, so they are in already.
// The print dialog's texts are in the editor's table, loaded with it.
const loadPrint = () =>
  Promise.all([import('../print'), import('../print/dialog'), import('./print-colorways'), import('../core/edits'), loadEditorStrings()]);

/** `timelapse` adds the dialog's "Time-lapse video…" action while videos are switched on. */
export function printWiring(core: Core, timelapse?: { open(): void; enabled(): boolean }): () => void {
  let fonts: ReturnType<typeof import('../print').createPrintFontSet> | null = null;
  const session = async (): Promise<PrintSession | null> => {
    if (!activeChart(core.documents)?.doc) return null;
    const [print, dialog, { printColorways }, { extensionEdit }] = await loadPrint();
    // The chart may have closed while the print area loaded.
    const tab = activeChart(core.documents);
    const doc = tab?.doc;
    if (!tab || !doc) return null;
    fonts ??= print.createPrintFontSet((url) => fetch(url));
    const fontSet = fonts;
    const garment = tab.garment && tab.garment.pieces.length > 1
      ? {
          title: tab.garment.title,
          pieces: tab.garment.pieces.map((p) => ({
            key: p.key, name: p.name, pattern: p.doc?.pattern ?? null,
            ...(p.doc ? { colorways: printColorways(p.doc.pattern, core.t('colorways.original')) } : {}),
          })),
        }
      : null;
    const deps: PrintDialogDeps = {
      chart: {
        pattern: doc.pattern,
        fileName: tab.name,
        folder: tab.path ? folderOf(tab.path) : null,
        readOnly: tab.readOnly !== null || doc.readOnly,
        garment,
        colorways: printColorways(doc.pattern, core.t('colorways.original')),
        applySettings: (settings: PrintSettings) => {
          const label = core.t('print.settingsEdit');
          doc.execute(extensionEdit('setPrintSettings', label, () => ({ [print.PRINT_SETTINGS_KEY]: structuredClone(settings) })));
        },
        applySizing: (record) => {
          doc.execute(dialog.chartSizingEdit(record, core.t('print.sizes.rememberTable')));
        },
      },
      t: core.t,
      locale: interfaceLocale(),
      loadFonts: () => fontSet.load(),
      remembered: () => {
        const s = core.settings.get();
        return { sections: s.printExportSections ? { ...s.printExportSections } : null, essentials: s.printExportEssentials === true };
      },
      remember: (sections, essentials) => core.settings.update((s) => ({
        ...s, printExportSections: { ...sections }, ...(essentials ? { printExportEssentials: true as const } : {}),
      })),
      brand: () => {
        const b = core.settings.get().brand;
        return { name: b.businessName, terms: b.terms, patternNumber: b.patternNumber, version: b.version, shop: b.shop, placement: b.print.placement };
      },
      // The cover's finished look is the chart as the editor shows it finished: its edge, drape and stitch.
      finishedLook: () => {
        const redesign = finishedLook(core.remoteConfig.config()).redesign;
        const d = finishedDisplay(doc.pattern, redesign);
        return { edge: d.finishedEdge, drape: d.finishedDrape, stitch: d.finishedStitch, turned: d.finishedTurned, redesign };
      },
      betaLine: () => {
        const notice = patternMakerNotice(core.remoteConfig.config());
        return notice.beta ? notice.texts.printLine ?? core.t('pm.beta.printLine') : '';
      },
      brandLogo: async () => {
        const { decodeInPage, loadLogo } = await import('../settings-dialog/brand-logo');
        const decoded = await loadLogo(core.settings.get().brand.logo, null, {
          decode: decodeInPage, readBytes: (root, path) => core.services.storage.readBytes(root, path),
          onUnreadable: () => core.log.warn('print.logo.unreadable'),
        });
        return decoded?.picture ? logoPixels(decoded.picture, decoded.width, decoded.height) : null;
      },
      ownedYarn: async () => {
        const { stashStore } = await import('../yarn');
        const stash = stashStore(core.services, core.log);
        await stash.load();
        return stash.get().entries;
      },
      setBrandPlacement: (placement) => core.settings.update((s) => ({ ...s, brand: { ...s.brand, print: { ...s.brand.print, placement } } })),
      files: core.services.files,
      ...(core.services.platform.runtime === 'desktop' ? { reveal: (path: string) => core.services.files.reveal(path) } : {}),
      toast: (toast) => void core.overlays.showToast(toast),
      log: { info: (event, fields) => core.log.info(event, fields as never), warn: (event, fields) => core.log.warn(event, fields as never) },
      now,
      exports: pictureExports(core, tab),
      printer: {
        doc: document,
        print: () => window.print(),
        encode: encodePng,
      },
    };
    return new dialog.PrintSession(deps);
  };
  return core.registry.register(printCommands({
    hasChart: () => activeChart(core.documents) !== null,
    openDialog: () => void openPrint().catch(loadFailed),
    openBuyerCopies: () => void openBuyerCopies().catch(loadFailed),
  }));

  // A print chunk that could not load leaves the window as it was; the log says why.
  function loadFailed(error: unknown): void {
    core.log.error('print.loadFailed', loadFailure(error));
  }

  async function openPrint(): Promise<void> {
    const opened = await session();
    if (!opened) return;
    const buyers = await import('../print/buyers');
    const [output] = await Promise.all([import('../print/output'), loadEditorStrings()]);
    core.overlays.openDialog({
      kind: PRINT_DIALOG, session: opened, openBuyerCopies: () => showBuyerCopies(opened, false, buyers, output),
      ...(timelapse?.enabled() ? { openTimelapse: timelapse.open } : {}),
    });
  }

  // From the File menu the copies are the chart as Print / Export lays it out with its saved settings;
  // from Print / Export they are what the dialog shows, a garment or size package prepared again per buyer.
  async function openBuyerCopies(): Promise<void> {
    const opened = await session();
    if (!opened) return;
    const buyers = await import('../print/buyers');
    const [output] = await Promise.all([import('../print/output'), loadEditorStrings()]);
    await opened.open();
    showBuyerCopies(opened, true, buyers, output);
  }

  function showBuyerCopies(
    opened: PrintSession,
    fromMenu: boolean,
    buyers: typeof import('../print/buyers'),
    output: typeof import('../print/output'),
  ): void {
    const tab = activeChart(core.documents);
    if (!tab?.doc) return;
    const copies = opened.buyerCopies();
    const { limits, headers } = buyers.buyerCopiesSettings(core.remoteConfig?.config().flags.buyerCopies);
    const title = copies?.title ?? tab.doc.pattern.meta.title ?? tab.name;
    const deps: BuyerCopiesDeps = {
      files: core.services.files, storage: core.services.storage, log: core.log,
      pageCount: copies?.pageCount ?? 0,
      // Over Print / Export, closing the copies dialog is the way back.
      backToPrint: fromMenu ? () => void openPrint().catch(loadFailed) : () => undefined,
      title,
      patternId: tab.doc.pattern.id || title,
      defaultFolder: tab.path ? folderOf(tab.path) : null,
      limits, headers,
      prepareMark: (plan) => (copies ? copies.prepareMark(plan) : { plan, token: '', gridBits: [], line: '', placement: plan.placement, metadataXml: '', simplified: false, shortened: false }),
      makePdf: (plan) => (copies ? copies.makePdf(plan) : Promise.reject(new Error(core.t('buyers.noPages')))),
      helpUrl: core.remoteConfig?.config().flags.buyerCopies?.helpUrl ?? null,
      openUrl: (url) => void core.services.shell.openUrl(url),
      saveLogCsv: () => output.saveCopiesCsv({
        files: core.services.files, t: core.t, log: core.log,
        readLog: () => buyers.readCopiesLog(core.services.storage, { log: core.log }),
        toast: (toast) => void core.overlays.showToast(toast),
      }),
    };
    core.overlays.openDialog({ kind: BUYER_COPIES_DIALOG, deps });
  }
}

/** The logo's pixels as the print pages take them; none where no canvas can read them back. */
function logoPixels(picture: CanvasImageSource, width: number, height: number): { width: number; height: number; rgba: Uint8Array } | null {
  if (width < 1 || height < 1) return null;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  if (!ctx) return null;
  ctx.drawImage(picture, 0, 0, width, height);
  return { width, height, rgba: new Uint8Array(ctx.getImageData(0, 0, width, height).data.buffer) };
}
