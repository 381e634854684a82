/**
 * Print / Export's picture action: the chart as one PNG or JPEG, or the
 * finished look when the chart is shown so. The place is picked first and the
 * picture drawn only then, so a cancelled dialog costs nothing.
 */
import { exportToChosenFile, type ExportFiles } from '../documents/export-to-file';
import type { Rgb } from '../core';
import {
  encodePicture, jpegQuality, renderFinishedImage, renderSourceOf, stampBrandMark,
  type BrandMark, type CanvasFactory, type CanvasLike, type FinishedImageOptions, type PictureFormat,
} from '../render';
import type { Lookup } from '../strings';
import { paintPosterPicture } from './chart-picture';
import type { PrintDocumentInput } from './print-document';

export const PICTURE_CELL_PX = 24;
const WHITE: Rgb = { r: 255, g: 255, b: 255 };

export interface PictureExportOptions {
  format: PictureFormat;
  /** Pixels a row; 24 when absent. */
  cellPx?: number;
  /** JPEG quality, clamped; 0.92 when absent. */
  quality?: number;
  watermark: BrandMark | null;
  fileName: string;
  folder: string | null;
  canvasFactory?: CanvasFactory;
}

/** The finished look asked for instead of the chart: its edge, drape and surround ("clear" for none). */
export interface FinishedPictureLook {
  edge: FinishedImageOptions['edge'];
  drape: boolean;
  stitch?: string;
  turned?: 'left' | 'right' | null;
  behind: Rgb | 'clear' | null;
}

export interface PictureExported { path: string; downscaled: boolean; format: PictureFormat; watermarked: boolean; mark: 'logo' | 'name' | null }

const extensionOf = (format: PictureFormat) => (format === 'jpeg' ? 'jpg' : 'png');

async function exportPicture(files: ExportFiles, t: Lookup, options: PictureExportOptions,
  draw: () => { canvas: CanvasLike; width: number; height: number; downscaled: boolean }): Promise<PictureExported | null> {
  const ext = extensionOf(options.format);
  let drawn: { downscaled: boolean; mark: 'logo' | 'name' | null } = { downscaled: false, mark: null };
  const path = await exportToChosenFile(files, {
    title: t('print.picture.title'),
    suggestedName: `${options.fileName}.${ext}`,
    filterName: t(`print.picture.filter.${ext}`),
    defaultFolder: options.folder,
  }, ext, async () => {
    const picture = draw();
    const mark = options.watermark ? stampBrandMark(picture.canvas, picture.width, picture.height, options.watermark) : null;
    drawn = { downscaled: picture.downscaled, mark };
    const blob = await encodePicture(picture.canvas, options.format, options.format === 'jpeg' ? jpegQuality(options.quality) : undefined);
    return new Uint8Array(await blob.arrayBuffer());
  });
  if (path === null) return null;
  return { path, downscaled: drawn.downscaled, format: options.format, watermarked: drawn.mark !== null, mark: drawn.mark };
}

/** The chart as the printed chart page paints it, at `cellPx` pixels a row. */
export function exportChartPicture(input: PrintDocumentInput, files: ExportFiles, t: Lookup, options: PictureExportOptions): Promise<PictureExported | null> {
  return exportPicture(files, t, options, () => paintPosterPicture(input, options.cellPx ?? PICTURE_CELL_PX, options.canvasFactory));
}

/** The finished look at 24 pixels a stitch; a JPEG cannot be clear, so a clear surround turns white. */
export function exportFinishedPicture(input: PrintDocumentInput, look: FinishedPictureLook, files: ExportFiles, t: Lookup,
  options: PictureExportOptions): Promise<PictureExported | null> {
  const behind = look.behind === 'clear' ? (options.format === 'jpeg' ? WHITE : 'clear') : look.behind;
  return exportPicture(files, t, options, () => renderFinishedImage(renderSourceOf(input.pattern), {
    cellPx: PICTURE_CELL_PX, edge: look.edge, drape: look.drape, stitch: look.stitch, turned: look.turned ?? null,
    ...(behind && behind !== 'clear' ? { backdrop: behind } : {}), ...(behind === 'clear' ? { clear: true } : {}),
    canvasFactory: options.canvasFactory,
  }));
}
