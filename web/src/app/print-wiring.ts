// The Print / Export dialog joined to the window: its command opens the
// dialog over the active chart, with the window's fonts, files, settings and
// print dialog behind it.
import { activeChart, folderOf } from '../documents';
import { extensionEdit } from '../core';
import type { Core } from '../core-record/core';
import { createPrintFontSet, PRINT_SETTINGS_KEY, type PrintSettings } from '../print';
import { PRINT_DIALOG, printCommands, PrintSession, type PrintDialogDeps } from '../print/dialog';
import { BUYER_COPIES_DIALOG, buyerCopiesSettings, type BuyerCopiesDeps } from '../print/buyers';
import type { CanvasLike } from '../render/types';
import { patternMakerNotice } from '../remote-config/readers';

const interfaceLocale = () =>
  (typeof document !== 'undefined' && document.documentElement.lang) || (typeof navigator !== 'undefined' && navigator.language) || 'en-US';

/** The clock a saved PDF reads; only a test build lets a test script pin it. */
const now = () => {
  const page = globalThis as { __quilloraTestBuild?: boolean; __QL_PRINT_CLOCK__?: unknown };
  const pinned = page.__quilloraTestBuild === true ? page.__QL_PRINT_CLOCK__ : undefined;
  return typeof pinned === 'number' && Number.isFinite(pinned) ? new Date(pinned) : new Date();
};

const encodePng = (canvas: CanvasLike) => new Promise<Blob>((resolve, reject) => {
  (canvas as unknown as HTMLCanvasElement).toBlob((blob) => (blob ? resolve(blob) : reject(new Error('The page picture could not be made.'))), 'image/png');
});

/** `timelapse` adds the dialog's "Time-lapse video…" action while videos are switched on. */
export function printWiring(core: Core, timelapse?: { open(): void; enabled(): boolean }): () => void {
  const fonts = createPrintFontSet((url) => fetch(url));
  const session = (): PrintSession | null => {
    const tab = activeChart(core.documents);
    const doc = tab?.doc;
    if (!tab || !doc) return null;
    const garment = tab.garment && tab.garment.pieces.length > 1
      ? { title: tab.garment.title, pieces: tab.garment.pieces.map((p) => ({ key: p.key, name: p.name, pattern: p.doc?.pattern ?? null })) }
      : null;
    const deps: PrintDialogDeps = {
      chart: {
        pattern: doc.pattern,
        fileName: tab.name,
        folder: tab.path ? folderOf(tab.path) : null,
        readOnly: tab.readOnly !== null || doc.readOnly,
        garment,
        applySettings: (settings: PrintSettings) => {
          const label = core.t('print.settingsEdit');
          doc.execute(extensionEdit('setPrintSettings', label, () => ({ [PRINT_SETTINGS_KEY]: structuredClone(settings) })));
        },
      },
      t: core.t,
      locale: interfaceLocale(),
      loadFonts: () => fonts.load(),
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
      betaLine: () => {
        const notice = patternMakerNotice(core.remoteConfig.config());
        return notice.beta ? notice.texts.printLine ?? core.t('pm.beta.printLine') : '';
      },
      setBrandPlacement: (placement) => core.settings.update((s) => ({ ...s, brand: { ...s.brand, print: { ...s.brand.print, placement } } })),
      files: core.services.files,
      ...(core.services.platform.runtime === 'desktop' ? { reveal: (path: string) => core.services.files.reveal(path) } : {}),
      toast: (toast) => void core.overlays.showToast(toast),
      log: { info: (event, fields) => core.log.info(event, fields as never), warn: (event, fields) => core.log.warn(event, fields as never) },
      now,
      printer: {
        doc: document,
        print: () => window.print(),
        encode: encodePng,
      },
    };
    return new PrintSession(deps);
  };
  return core.registry.register(printCommands({
    hasChart: () => activeChart(core.documents) !== null,
    openDialog: () => openPrint(),
    openBuyerCopies: () => void openBuyerCopies(),
  }));

  function openPrint(): void {
    const opened = session();
    if (opened) {
      core.overlays.openDialog({ kind: PRINT_DIALOG, session: opened, ...(timelapse?.enabled() ? { openTimelapse: timelapse.open } : {}) });
    }
  }

  // The copies are the chart as Print / Export lays it out with its saved settings; a garment or
  // package shown there has no pages here, and the dialog offers the way back to Print / Export.
  async function openBuyerCopies(): Promise<void> {
    const tab = activeChart(core.documents);
    const opened = session();
    if (!tab?.doc || !opened) return;
    await opened.open();
    const copies = opened.buyerCopies();
    const { limits, headers } = buyerCopiesSettings(core.remoteConfig?.config().flags.buyerCopies);
    const title = copies?.title ?? tab.doc.pattern.meta.title ?? tab.name;
    const deps: BuyerCopiesDeps = {
      files: core.services.files, storage: core.services.storage, log: core.log,
      pageCount: copies?.pageCount ?? 0,
      backToPrint: openPrint,
      title,
      patternId: tab.doc.pattern.id || title,
      defaultFolder: tab.path ? folderOf(tab.path) : null,
      limits, headers,
      prepareMark: (plan) => (copies ? copies.prepareMark(plan) : { plan, token: '', gridBits: [], line: '', placement: plan.placement, metadataXml: '', simplified: false, shortened: false }),
      makePdf: (plan) => (copies ? copies.makePdf(plan) : Promise.reject(new Error(core.t('buyers.noPages')))),
      helpUrl: core.remoteConfig?.config().flags.buyerCopies?.helpUrl ?? null,
      openUrl: (url) => void core.services.shell.openUrl(url),
    };
    core.overlays.openDialog({ kind: BUYER_COPIES_DIALOG, deps });
  }
}
