// Saving the active chart as one PNG picture: drawn (flat, or in the finished
// look when the chart is shown so), marked with the brand, encoded, and only
// then the place is picked, so the dialog never waits on a half-made picture.
import type { Rgb } from '../core';
import type { BrandMark, CanvasFactory, FinishedImageOptions } from '../render';
import { ExportExtensionError } from '../services/errors';
import type { FilesService } from '../services/files';
import type { Lookup } from '../strings';
import { folderOf } from './file-names';
import type { DocumentsLog, ToastRequest } from './manager-base';
import type { ChartTab } from './tabs';

/** Pixels per square: the picture's longer side near 4,096 pixels, 1 to 24 a square (not rounded). */
export function pictureCellSize(cols: number, rows: number, cellAspect: number): number {
  const longer = Math.max(cols * (cellAspect > 0 ? cellAspect : 1), rows);
  return Math.min(24, Math.max(1, 4096 / longer));
}

/** Grid lines only where squares are large enough to keep them apart. */
export const pictureShowsGrid = (cellPx: number): boolean => cellPx >= 6;

/** How the chart is shown when it is shown in the finished look. */
export interface PictureLook {
  edge: NonNullable<FinishedImageOptions['edge']>;
  drape: boolean;
  stitch: string;
  turned: 'left' | 'right' | null;
  /** With the redesign off the piece stands plain, flat and on white. */
  redesign: boolean;
}

const WHITE: Rgb = { r: 255, g: 255, b: 255 };

export interface PictureDeps {
  files: Pick<FilesService, 'pickExportLocation' | 'writeExport'> & Partial<Pick<FilesService, 'reveal'>>;
  t: Lookup;
  log: DocumentsLog;
  toast(toast: ToastRequest): void;
  /** The finished look the tab is shown in, or null when it shows the chart. */
  pictureLook?(tab: ChartTab): PictureLook | null;
  /** The brand mark to stamp, null when the brand has none switched on; a rejection skips the mark. */
  brandMark?(): Promise<BrandMark | null>;
  /** Where the picture is drawn; the page's canvas when absent. */
  canvasFactory?: CanvasFactory;
}

const baseName = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

/** Answers the path written, or null when cancelled or refused. */
export async function saveChartPicture(tab: ChartTab, deps: PictureDeps): Promise<string | null> {
  const doc = tab.doc;
  if (!doc) return null;
  const { grid } = doc.pattern;
  const cellPx = pictureCellSize(grid.cols, grid.rows, grid.cellAspect);
  // The renderer is the editor's chunk; a picture of a chart loads it on demand.
  const { encodePicture, renderChartImage, renderFinishedImage, renderSourceOf, stampBrandMark } = await import('../render');
  const source = renderSourceOf(doc.pattern);
  const look = deps.pictureLook?.(tab) ?? null;
  const image = look
    ? renderFinishedImage(source, {
        cellPx,
        canvasFactory: deps.canvasFactory,
        ...(look.redesign
          ? { edge: look.edge, drape: look.drape, stitch: look.stitch, turned: look.turned }
          : { edge: { kind: 'plain' }, drape: false, stitch: look.stitch, turned: look.turned, backdrop: WHITE }),
      })
    : renderChartImage(source, { cellPx, mode: 'blocks', showGrid: pictureShowsGrid(cellPx), canvasFactory: deps.canvasFactory });
  let mark = false;
  if (deps.brandMark) {
    try {
      const brand = await deps.brandMark();
      if (brand) mark = stampBrandMark(image.canvas, image.width, image.height, brand) !== null;
    } catch (err) {
      deps.log.warn('chart.picture.watermark.skipped', { message: err instanceof Error ? err.message.slice(0, 120) : 'unknown' });
    }
  }
  const bytes = new Uint8Array(await (await encodePicture(image.canvas, 'png')).arrayBuffer());
  let path: string | null;
  try {
    path = await deps.files.pickExportLocation({
      kind: 'png',
      title: deps.t('cmd.savePicture').replace(/&/g, ''),
      suggestedName: `${tab.name}.png`,
      filterName: deps.t('shell.fileFilter.png'),
      defaultFolder: tab.path ? folderOf(tab.path) : null,
    });
  } catch (err) {
    if (err instanceof ExportExtensionError) {
      deps.toast({ message: deps.t('exports.wrongExtension', { ext: 'png' }) });
      return null;
    }
    throw err;
  }
  if (!path) return null;
  await deps.files.writeExport(path, bytes);
  const name = baseName(path);
  const written = path;
  deps.toast({
    message: deps.t(look ? 'exports.picture.savedFinished' : 'toast.savedFile', { name }),
    kind: 'success',
    ...(deps.files.reveal ? { action: { label: deps.t('exports.show'), run: () => void deps.files.reveal!(written) } } : {}),
  });
  deps.log.info('chart.picture.saved', { cols: grid.cols, rows: grid.rows, mark, finished: look !== null });
  return path;
}
