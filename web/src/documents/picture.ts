// Saving the active chart as one PNG picture through the export picker.
import { ExportExtensionError } from '../services/errors';
import type { FilesService } from '../services/files';
import type { Lookup } from '../strings';
import { folderOf } from './file-names';
import type { DocumentsLog, ToastRequest } from './manager-base';
import type { ChartTab } from './tabs';

/** Pixels per square: the picture's longer side near 4,096 pixels, 1 to 24 a square. */
export function pictureCellSize(cols: number, rows: number, cellAspect: number): number {
  const longer = Math.max(cols * (cellAspect > 0 ? cellAspect : 1), rows);
  return Math.min(24, Math.max(1, Math.floor(4096 / longer)));
}

export interface PictureDeps {
  files: Pick<FilesService, 'pickExportLocation' | 'writeExport'>;
  t: Lookup;
  log: DocumentsLog;
  toast(toast: ToastRequest): void;
}

/** Answers the path written, or null when cancelled or refused. */
export async function saveChartPicture(tab: ChartTab, deps: PictureDeps): Promise<string | null> {
  const doc = tab.doc;
  if (!doc) return null;
  const { grid } = doc.pattern;
  const cellPx = pictureCellSize(grid.cols, grid.rows, grid.cellAspect);
  let path: string | null;
  try {
    path = await deps.files.pickExportLocation({
      kind: 'png',
      title: deps.t('documents.picture.title'),
      suggestedName: `${tab.name}.png`,
      filterName: deps.t('shell.fileFilter.png'),
      defaultFolder: tab.path ? folderOf(tab.path) : null,
    });
  } catch (err) {
    if (err instanceof ExportExtensionError) {
      deps.toast({ message: deps.t('documents.picture.extension', { ext: 'png' }) });
      return null;
    }
    throw err;
  }
  if (!path) return null;
  // The renderer is the editor's chunk; a picture of a chart loads it on demand.
  const { encodePicture, renderChartImage, renderSourceOf } = await import('../render');
  const image = renderChartImage(renderSourceOf(doc.pattern), { cellPx, mode: 'blocks', showGrid: cellPx >= 6 });
  const blob = await encodePicture(image.canvas, 'png');
  await deps.files.writeExport(path, new Uint8Array(await blob.arrayBuffer()));
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  deps.toast({ message: deps.t('toast.savedFile', { name }), kind: 'success' });
  deps.log.info('chart.picture.saved', { cols: grid.cols, rows: grid.rows, mark: false, finished: false });
  return path;
}
