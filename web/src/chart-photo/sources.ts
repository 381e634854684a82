/** How a file becomes a chart to bring in: the size limit, the picker, and the quick test whether a picture is a chart. */
import type { ChartReadResult } from '../chart-reader';

export const FILE_LIMIT = 104_857_600;
export const FILE_LIMIT_MB = 100;
export const PICTURE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'heic', 'heif'] as const;
export const QUICK_TEST_SIZE = 900;
export const SMALLEST_CHART = 4;
const PICTURE_NAME = /\.(png|jpe?g|gif|bmp|webp|tiff?|heic|heif)$/i;

export interface ChartSource { kind: 'photo' | 'pdf'; name: string; bytes: Uint8Array }

export const isPdfName = (name: string): boolean => name.toLowerCase().endsWith('.pdf');
export const sourceOf = (name: string, bytes: Uint8Array): ChartSource => ({ kind: isPdfName(name) ? 'pdf' : 'photo', name, bytes });

export interface PickDeps {
  t(key: string, vars?: Record<string, string | number>): string;
  toast(message: string, kind?: 'error'): void;
  files: {
    pickFile?(o: { title: string; filterName: string; extensions: string[]; allFilesName: string }): Promise<{ path: string; name: string } | null>;
    pickImage(o: { title: string; filterName: string; extensions: string[]; allFilesName: string }): Promise<{ path: string; name: string } | null>;
    stat(path: string): Promise<{ size: number } | null>;
    read(path: string): Promise<Uint8Array>;
  };
}

function tooBig(deps: PickDeps): null {
  deps.toast(deps.t('chartPhoto.error.tooBigFile', { max: FILE_LIMIT_MB }), 'error');
  return null;
}

/** Reads a picked file within the limit; the size toast when over it, before or after reading. */
export async function readWithinLimit(deps: PickDeps, picked: { path: string; name: string }): Promise<ChartSource | null> {
  const stat = await deps.files.stat(picked.path).catch(() => null);
  if (stat && stat.size > FILE_LIMIT) return tooBig(deps);
  let bytes: Uint8Array;
  try {
    bytes = await deps.files.read(picked.path);
  } catch {
    deps.toast(deps.t('error.unexpected'), 'error');
    return null;
  }
  if (bytes.byteLength > FILE_LIMIT) return tooBig(deps);
  return sourceOf(picked.name, bytes);
}

/** Asks for a photo or PDF of a chart; nothing when the maker picks nothing or the file is refused. */
export async function pickChartSource(deps: PickDeps): Promise<ChartSource | null> {
  const options = {
    title: deps.t('chartPhoto.choose.title'),
    filterName: deps.t('chartPhoto.choose.filter'),
    extensions: [...PICTURE_EXTENSIONS, 'pdf'],
    allFilesName: deps.t('shell.fileFilter.all'),
  };
  const picked = deps.files.pickFile ? await deps.files.pickFile(options) : await deps.files.pickImage(options);
  return picked ? readWithinLimit(deps, picked) : null;
}

export const looksLikePicture = (file: { type: string; name: string }): boolean => file.type.startsWith('image/') || PICTURE_NAME.test(file.name);

export interface QuickTestDeps {
  /** Decodes at 900 pixels on the longer side. */
  decode(bytes: Uint8Array, name: string): Promise<{ width: number; height: number; data: Uint8Array | Uint8ClampedArray }>;
  read(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number): ChartReadResult;
  ask(name: string): Promise<'chart' | 'picture' | 'cancel'>;
}

/** A pasted or dropped file: a chart when it is a picture whose quick read finds at least 4 × 4 squares and the maker says so. */
export async function chartOrPicture(file: { type: string; name: string; bytes: Uint8Array }, deps: QuickTestDeps): Promise<'chart' | 'picture' | 'cancel'> {
  if (!looksLikePicture(file)) return 'picture';
  try {
    const picture = await deps.decode(file.bytes, file.name);
    const result = deps.read(picture.data, picture.width, picture.height);
    if (result.grid.cols < SMALLEST_CHART || result.grid.rows < SMALLEST_CHART) return 'picture';
  } catch {
    return 'picture';
  }
  return deps.ask(file.name);
}

/** The one-slot hand-off of a source to the start screen. */
export class PendingChartSource {
  private source: ChartSource | null = null;
  put(source: ChartSource): void {
    this.source = source;
  }
  take(): ChartSource | null {
    const source = this.source;
    this.source = null;
    return source;
  }
}
