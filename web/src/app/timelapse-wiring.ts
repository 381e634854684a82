// The time-lapse video joined to the window: its command and dialog over
// the active chart, with the chart's recorder, the remote tuning, the print
// fonts for the caption, a video worker per job and the export door.
import { activeChart, folderOf } from '../documents';
import { exportToChosenFile } from '../documents/export-to-file';
import type { Core } from '../core-record/core';
import { loadFailure } from '../core/load-once';
import { timelapseSettings } from '../remote-config/readers';
import { decodeInPage, loadLogo } from '../settings-dialog/brand-logo';
import type { Pattern } from '../core';
import type { GarmentScene } from '../garment/scene';
// The command and the dialog's kind only: the scenes, the encoder and the video job load with the dialog.
import { TIMELAPSE_DIALOG } from '../timelapse/dialog-kind';
import { timelapseCommands } from '../timelapse/timelapse-command';
import type { RgbaImage, SceneFonts } from '../timelapse/chart-scene';
import type { TimelapseDialogDeps } from '../timelapse/TimelapseDialog';
import type { VideoWorkerLike } from '../timelapse/video-job';

const videoCode = () => Promise.all([import('../timelapse/encoder'), import('../timelapse/video-job'), import('../timelapse/garment-scene')]);

/** GStreamer must be running in the web process before the first video-encoder question, or that process aborts. */
function startMediaStack(): void {
  try {
    document.createElement('video').canPlayType('video/webm');
  } catch {
    // No media stack: the probe then finds no encoder.
  }
}

const createWorker = (): VideoWorkerLike =>
  new Worker(new URL('../timelapse/video-worker.ts', import.meta.url), { type: 'module' }) as unknown as VideoWorkerLike;

export function timelapseWiring(core: Core): { unregister: () => void; open: () => void; enabled: () => boolean } {
  let fonts: Promise<SceneFonts | null> | null = null;
  // The print fonts' code comes with the first video; a failed load or read is asked for again next time.
  const loadFonts = () =>
    (fonts ??= import('../print/print-font-set')
      .then(({ createPrintFontSet }) => createPrintFontSet((url) => fetch(url)).load())
      .then((f) => ({ sans: f.sans, sansBold: f.sansBold }))
      .catch((error: unknown) => {
        core.log.warn('video.fontsUnavailable', loadFailure(error));
        fonts = null;
        return null;
      }));
  const enabled = () => timelapseSettings(core.remoteConfig.config()).enabled;

  /** The brand's logo as an RGBA picture for the end card; null without one or when it cannot be read. */
  const brandLogo = async (): Promise<RgbaImage | null> => {
    const decoded = await loadLogo(core.settings.get().brand.logo, null, {
      decode: decodeInPage,
      readBytes: (root, path) => core.services.storage.readBytes(root, path),
      onUnreadable: () => core.log.warn('video.logoUnreadable'),
    }).catch(() => null);
    if (!decoded?.picture || decoded.width < 1 || decoded.height < 1) return null;
    const canvas = document.createElement('canvas');
    canvas.width = decoded.width;
    canvas.height = decoded.height;
    const ctx = canvas.getContext('2d');
    if (!ctx) return null;
    ctx.drawImage(decoded.picture, 0, 0, decoded.width, decoded.height);
    const { data } = ctx.getImageData(0, 0, decoded.width, decoded.height);
    return { width: decoded.width, height: decoded.height, data };
  };

  /** What both video dialogs share: tuning, brand, fonts, encoder, worker and the export door. */
  const common = async (defaultFolder: string | null): Promise<Omit<TimelapseDialogDeps, 'chart' | 'recorder' | 'patternName'>> => {
    const tuning = timelapseSettings(core.remoteConfig.config());
    const brand = core.settings.get().brand;
    const logo = brand.logo ? await brandLogo() : null;
    const [{ platformCodecs, probeEncoder }, { startVideoJob }] = await videoCode();
    return {
      tuning: { ...tuning, quilloraCardSeconds: tuning.quilloraCardSeconds ?? 1.5, importRevealSeconds: tuning.importRevealSeconds ?? 1.5 },
      brand: brand.businessName.trim() || logo ? { businessName: brand.businessName, logo } : null,
      fonts: loadFonts,
      probe: async (o) => {
        startMediaStack();
        return (await probeEncoder(platformCodecs(), o)) !== null;
      },
      makeVideo: (start, onProgress) =>
        startVideoJob(start, {
          createWorker: typeof Worker === 'function' ? createWorker : null,
          inPage: { codecs: platformCodecs, fonts: loadFonts },
          onProgress,
        }),
      exportVideo: (o, build) => exportToChosenFile(core.services.files, { ...o, defaultFolder }, 'mp4', build),
      ...(core.services.platform.runtime === 'desktop' ? { reveal: (path: string) => void core.services.files.reveal(path).catch(() => undefined) } : {}),
      openSettings: () => core.overlays.openDialog({ kind: 'settings' }),
      os: core.services.platform.os,
      log: { info: (event, fields) => core.log.info(event, fields as never), warn: (event, fields) => core.log.warn(event, fields as never) },
    };
  };

  const open = async (): Promise<void> => {
    const tab = activeChart(core.documents);
    const doc = tab?.doc;
    if (!tab || !doc) return;
    const deps: TimelapseDialogDeps = {
      ...(await common(tab.path ? folderOf(tab.path) : null)),
      chart: () => {
        const p = doc.pattern;
        return { grid: p.grid, cells: p.cells.slice(), palette: structuredClone(p.palette), craft: p.craft, ...(p.fabric ? { fabric: p.fabric } : {}), ...(p.gauge ? { gauge: p.gauge } : {}) };
      },
      recorder: core.documents.timelapseRecorder(tab.id),
      patternName: doc.pattern.meta.title?.trim() || tab.name,
    };
    core.overlays.openDialog({ kind: TIMELAPSE_DIALOG, deps });
  };

  /** The garment video over the garment the finished-garment view shows. */
  const openGarment = async (args: Record<string, unknown>): Promise<void> => {
    const scene = (args.scene ?? null) as GarmentScene | null;
    const charts = (args.charts ?? {}) as Record<string, Pattern | undefined>;
    const name = typeof args.name === 'string' ? args.name : '';
    if (typeof charts !== 'object' || charts === null) return;
    const tab = activeChart(core.documents);
    const deps: TimelapseDialogDeps = {
      ...(await common(tab?.path ? folderOf(tab.path) : null)),
      garment: { scene, charts: (await videoCode())[2].garmentVideoCharts(charts), name },
      chart: () => null,
      recorder: null,
      patternName: name,
    };
    core.overlays.openDialog({ kind: TIMELAPSE_DIALOG, deps });
  };

  // The video code is a chunk of its own: a failed load is logged and the command may be run again.
  const failed = (error: unknown) => core.log.error('video.loadFailed', loadFailure(error));
  const openChart = () => void open().catch(failed);
  const unregister = core.registry.register(
    timelapseCommands({
      enabled,
      hasChart: () => activeChart(core.documents) !== null,
      open: openChart,
      openGarment: (args) => void openGarment(args).catch(failed),
    }),
  );
  return { unregister, open: openChart, enabled };
}
