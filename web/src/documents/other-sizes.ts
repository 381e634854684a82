// Saving a chart made again at other sizes: one chart file per size, named
// after the pattern and the size, into one folder the person picks, never
// over a file already there.
import { newChartId, rescale, sizeForDimensions, type Pattern } from '../core';
import { CHART_EXTENSION, type FilesService } from '../services/files';
import type { Lookup } from '../strings';
import { cutToBytes, safeNamePart } from './file-names';

/** The blanket presets whose names are translated. */
const PRESET_IDS = new Set(['lovey', 'baby', 'stroller', 'crib', 'lapghan', 'throw', 'twin', 'full', 'queen', 'king']);

/** A size as the sizes dialog chose it. */
export interface ChosenSize {
  cols: number;
  rows: number;
  /** A blanket preset's id, when the size is one. */
  presetId?: string | null;
  /** The size's own label; absent, or ignored for sizes given in squares. */
  label?: string | null;
  inCells?: boolean;
}

/** The size's part of a file name. */
export function sizeLabel(size: ChosenSize, t: Lookup): string {
  if (size.presetId && PRESET_IDS.has(size.presetId)) return t(`sizes.preset.${size.presetId}`);
  if (size.inCells || !size.label) return `${size.cols}x${size.rows}`;
  return size.label;
}

/** "{pattern} – {size}.quillora", cleaned and cut so that " (k)" and the extension still fit. */
export function sizeFileName(pattern: string, size: string, t: Lookup, extension = CHART_EXTENSION): string {
  const cleaned = safeNamePart(t('sizes.fileName', { pattern, size }));
  const stem = cutToBytes(cleaned, 220 - extension.length - 8).replace(/[. ]+$/, '') || t('sizes.pattern');
  return `${stem}.${extension}`;
}

/** The name, then the name with " (k)" before its last "." for k = 2 … count + 8. */
export function nameCandidates(name: string, count: number): string[] {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name, ext = dot > 0 ? name.slice(dot) : '';
  const out = [name];
  for (let k = 2; k <= count + 8; k++) out.push(`${stem} (${k})${ext}`);
  return out;
}

export interface SizedChart {
  pattern: Pattern;
  /** From `sizeFileName`. */
  fileName: string;
}

export type SizesFiles = Partial<Pick<FilesService, 'pickExportFolder' | 'existingInExportFolder' | 'writeExportInFolder' | 'releaseExportFolder' | 'join'>>;

export interface SaveSizesDeps {
  files: SizesFiles;
  t: Lookup;
  defaultFolder?: string | null;
  onProgress?(done: number, total: number): void;
}

export class SizesError extends Error {
  override readonly name = 'SizesError';
}

/**
 * The chart file of one size: a chart of its own, titled as its file. The
 * archive writer and its compressor load with the first size saved, not at start.
 */
export async function sizedChartBytes(pattern: Pattern, fileName: string): Promise<Uint8Array> {
  const [{ writeChartArchive }, { renderChartThumbnail }] = await Promise.all([
    import('../format/chart-archive'),
    import('../format/chart-thumbnail'),
  ]);
  const stem = fileName.slice(0, fileName.lastIndexOf('.') > 0 ? fileName.lastIndexOf('.') : fileName.length);
  const own: Pattern = { ...pattern, id: newChartId(), meta: { ...pattern.meta, title: stem } };
  return writeChartArchive(own, { thumbnail: renderChartThumbnail(own) });
}

/** Writes every chart; answers the written paths, or null when the folder pick was cancelled. */
export async function saveSizes(charts: readonly SizedChart[], deps: SaveSizesDeps): Promise<string[] | null> {
  const { files, t } = deps;
  if (!files.pickExportFolder || !files.existingInExportFolder || !files.writeExportInFolder || !files.releaseExportFolder) {
    throw new SizesError(t('sizes.noFolder'));
  }
  const folder = await files.pickExportFolder({
    title: t('sizes.folderTitle'), defaultFolder: deps.defaultFolder ?? null, kind: 'sizes', maxWrites: charts.length,
  });
  if (folder === null) return null;
  try {
    const candidates = charts.map((c) => nameCandidates(c.fileName, charts.length));
    const everyName = [...new Set(candidates.flat())];
    const present = await files.existingInExportFolder(folder, everyName).catch(() => [] as string[]);
    const taken = new Set((Array.isArray(present) ? present : []).filter((n): n is string => typeof n === 'string').map((n) => n.toLowerCase()));
    const paths: string[] = [];
    for (let i = 0; i < charts.length; i++) {
      const name = candidates[i].find((n) => !taken.has(n.toLowerCase()));
      if (!name) throw new SizesError(t('sizes.noFreeName'));
      taken.add(name.toLowerCase());
      await files.writeExportInFolder(folder, name, await sizedChartBytes(charts[i].pattern, name));
      paths.push(files.join ? await files.join(folder, name) : `${folder.replace(/[\\/]+$/, '')}/${name}`);
      deps.onProgress?.(i + 1, charts.length);
    }
    return paths;
  } finally {
    await files.releaseExportFolder();
  }
}

/** One size the dialog offers: a blanket preset worked out for this chart's gauge. */
export interface SizeChoice extends ChosenSize {
  presetId: string;
  cols: number;
  rows: number;
}

/** The presets the settings name, as grid sizes for the chart, within the largest size allowed. */
export function sizeChoices(
  pattern: Pick<Pattern, 'craft' | 'gauge' | 'fabric'>,
  presets: readonly { id: string; width: number; length: number }[],
  presetIds: readonly string[],
  limits: { maxCols: number; maxRows: number },
): SizeChoice[] {
  const out: SizeChoice[] = [];
  for (const id of presetIds) {
    const preset = presets.find((p) => p.id === id);
    if (!preset || out.some((c) => c.presetId === id)) continue;
    const size = sizeForDimensions(pattern, { width: preset.width, length: preset.length, unit: 'in' });
    out.push({ presetId: id, cols: Math.min(size.cols, limits.maxCols), rows: Math.min(size.rows, limits.maxRows) });
  }
  return out;
}

/** Each chosen size made from the chart by the rescaling function, named for its file. */
export function sizedCharts(pattern: Pattern, title: string, choices: readonly SizeChoice[], t: Lookup, detailWarnShare?: number): SizedChart[] {
  return choices.map((choice) => ({
    pattern: rescale(pattern, { cols: choice.cols, rows: choice.rows }, detailWarnShare === undefined ? {} : { detailWarnShare }).pattern,
    fileName: sizeFileName(title || t('sizes.pattern'), sizeLabel(choice, t), t),
  }));
}
