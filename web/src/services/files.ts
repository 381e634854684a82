// Chart files, pictures, exports and the charts folder. Chart and export
// writes go through the native atomic save commands; reading, listing and
// dialogs through the shell's own services.
import { ExportExtensionError, isNativeFailure, type ExportKind } from './errors';
import { toFileServiceError } from './fileErrors';
import type { DialogFilter, ShellOps } from './shellOps';
import type { Transport } from './transport';

export const CHART_EXTENSION = 'quillora';
export const PRODUCT_NAME = 'Quillora';

export interface PickedFile {
  path: string;
  name: string;
}

export interface ChartsFolderInfo {
  path: string;
  chosen: boolean;
  writable: boolean;
  problem: string | null;
}

export interface FilesService {
  readonly inMemory: boolean;
  pickChart(o: {
    title: string;
    chartsFilterName: string;
    allFilesName: string;
    defaultFolder?: string | null;
    importExtensions?: string[];
  }): Promise<PickedFile | null>;
  pickImage(o: PickFileOptions): Promise<PickedFile | null>;
  pickFile(o: PickFileOptions): Promise<PickedFile | null>;
  pickSaveLocation(o: {
    title: string;
    suggestedName: string;
    filters?: DialogFilter[];
    defaultFolder?: string | null;
  }): Promise<string | null>;
  read(path: string): Promise<Uint8Array>;
  write(path: string, bytes: Uint8Array): Promise<void>;
  writeNew(path: string, bytes: Uint8Array): Promise<boolean>;
  canonicalPath(path: string): Promise<string>;
  pickExportLocation(o: {
    kind: ExportKind;
    title: string;
    suggestedName: string;
    filterName: string;
    defaultFolder?: string | null;
  }): Promise<string | null>;
  writeExport(path: string, bytes: Uint8Array): Promise<void>;
  pickExportFolder(o: {
    title: string;
    defaultFolder?: string | null;
    kind?: string;
    maxWrites?: number;
  }): Promise<string | null>;
  existingInExportFolder(folder: string, names: string[]): Promise<string[]>;
  writeExportInFolder(
    folder: string,
    name: string,
    bytes: Uint8Array,
    options?: { replace?: boolean },
  ): Promise<void>;
  releaseExportFolder(): Promise<void>;
  stat(path: string): Promise<{ size: number; mtimeMs: number | null } | null>;
  chartsFolder(): Promise<string>;
  chartsFolderInfo(o?: { probe?: unknown }): Promise<ChartsFolderInfo>;
  /** The picked folder as the charts folder record, or null when cancelled. */
  pickChartsFolder(title: string): Promise<ChartsFolderInfo | null>;
  listCharts(folder: string): Promise<string[]>;
  ensureFolder(folder: string): Promise<void>;
  join(...paths: string[]): Promise<string>;
  basename(path: string): Promise<string>;
  dirname(path: string): Promise<string>;
  rename(path: string, newName: string): Promise<string>;
  readonly moveToTrash: null;
  reveal(path: string): Promise<void>;
  rememberAccess(paths: string[]): Promise<void>;
  forgetAccess(paths: string[]): Promise<void>;
}

export interface PickFileOptions {
  title: string;
  filterName: string;
  extensions: string[];
  allFilesName: string;
}

/** The last segment of a path. */
export function lastSegment(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, '');
  const i = Math.max(trimmed.lastIndexOf('/'), trimmed.lastIndexOf('\\'));
  return i < 0 ? trimmed : trimmed.slice(i + 1);
}

/** `maxWrites` as the native side takes it: null, or a whole number of at least 1. */
export function exportWriteLimit(maxWrites: number | undefined | null): number | null {
  if (maxWrites === undefined || maxWrites === null || !Number.isFinite(maxWrites)) return null;
  return Math.max(1, Math.trunc(maxWrites));
}

export function isChartFileName(name: string): boolean {
  return name.toLowerCase().endsWith(`.${CHART_EXTENSION}`);
}

async function mapped<T>(run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (failure) {
    throw toFileServiceError(failure);
  }
}

export function createFilesService(t: Transport, ops: ShellOps): FilesService {
  const picked = (path: string | null): PickedFile | null =>
    path === null ? null : { path, name: lastSegment(path) };
  const pickOne = async (o: PickFileOptions) =>
    picked(
      await ops.openDialog({
        title: o.title,
        filters: [
          { name: o.filterName, extensions: o.extensions },
          { name: o.allFilesName, extensions: ['*'] },
        ],
      }),
    );
  const saveChart = (path: string, bytes: Uint8Array, exclusive: boolean) =>
    t.invokeRaw('save_file_atomic', bytes, {
      path: encodeURIComponent(path),
      ...(exclusive ? { exclusive: '1' } : {}),
    });

  return {
    inMemory: false,
    moveToTrash: null,
    async pickChart({ title, chartsFilterName, allFilesName, defaultFolder, importExtensions = [] }) {
      return picked(
        await ops.openDialog({
          title,
          directory: false,
          ...(defaultFolder ? { defaultPath: defaultFolder } : {}),
          filters: [
            { name: chartsFilterName, extensions: [CHART_EXTENSION, ...importExtensions] },
            { name: allFilesName, extensions: ['*'] },
          ],
        }),
      );
    },
    pickImage: pickOne,
    pickFile: pickOne,
    async pickSaveLocation({ title, suggestedName, filters, defaultFolder }) {
      const defaultPath = defaultFolder ? await ops.join(defaultFolder, suggestedName) : suggestedName;
      return ops.saveDialog({ title, defaultPath, ...(filters ? { filters } : {}) });
    },
    read: (path) => mapped(() => ops.readFile(path)),
    write: (path, bytes) => mapped(async () => void (await saveChart(path, bytes, false))),
    async writeNew(path, bytes) {
      try {
        await saveChart(path, bytes, true);
        return true;
      } catch (failure) {
        if (isNativeFailure(failure) && failure.kind === 'exists') return false;
        throw toFileServiceError(failure);
      }
    },
    async canonicalPath(path) {
      try {
        const answer = await t.invoke('canonical_chart_path', { path });
        return typeof answer === 'string' && answer !== '' ? answer : path;
      } catch {
        return path;
      }
    },
    async pickExportLocation({ kind, title, suggestedName, filterName, defaultFolder }) {
      try {
        return await t.invoke<string | null>('pick_export_path', {
          options: { kind, title, suggestedName, filterName, defaultFolder: defaultFolder ?? null },
        });
      } catch (failure) {
        if (isNativeFailure(failure) && failure.kind === 'wrongExtension') {
          throw new ExportExtensionError(kind, { cause: failure });
        }
        throw toFileServiceError(failure);
      }
    },
    writeExport: (path, bytes) =>
      mapped(async () => {
        await t.invokeRaw('save_export_atomic', bytes, { path: encodeURIComponent(path) });
      }),
    pickExportFolder: ({ title, defaultFolder, kind, maxWrites }) =>
      mapped(() =>
        t.invoke<string | null>('pick_export_folder', {
          options: {
            title,
            defaultFolder: defaultFolder ?? null,
            kind: kind ?? 'pictures',
            maxWrites: exportWriteLimit(maxWrites),
          },
        }),
      ),
    existingInExportFolder: (folder, names) =>
      mapped(() => t.invoke<string[]>('export_folder_existing', { folder, names })),
    writeExportInFolder: (folder, name, bytes, options) =>
      mapped(async () => {
        await t.invokeRaw('save_export_in_folder', bytes, {
          folder: encodeURIComponent(folder),
          name: encodeURIComponent(name),
          ...(options?.replace === true ? { replace: '1' } : {}),
        });
      }),
    async releaseExportFolder() {
      await t.invoke('release_export_folder').catch(() => undefined);
    },
    async stat(path) {
      try {
        const info = await ops.stat(path);
        return { size: info.size, mtimeMs: info.mtime };
      } catch {
        return null;
      }
    },
    async chartsFolder() {
      try {
        const info = await t.invoke<ChartsFolderInfo>('charts_folder_info', { probe: false });
        if (typeof info?.path === 'string') return info.path;
      } catch {
        // falls back to the default folder below
      }
      return ops.join(await ops.resolveDirectory('Document'), PRODUCT_NAME);
    },
    chartsFolderInfo: (o) =>
      mapped(() => t.invoke<ChartsFolderInfo>('charts_folder_info', { probe: o?.probe === true })),
    pickChartsFolder: (title) =>
      mapped(() => t.invoke<ChartsFolderInfo | null>('pick_charts_folder', { title })),
    async listCharts(folder) {
      try {
        const entries = await ops.readDir(folder);
        const charts = entries.filter((e) => e.isFile && isChartFileName(e.name));
        return await Promise.all(charts.map((e) => ops.join(folder, e.name)));
      } catch {
        return [];
      }
    },
    ensureFolder: (folder) =>
      mapped(async () => {
        if (!(await ops.exists(folder))) await ops.mkdir(folder);
      }),
    join: (...paths) => ops.join(...paths),
    basename: (path) => ops.basename(path),
    dirname: (path) => ops.dirname(path),
    rename: (path, newName) => mapped(() => t.invoke<string>('rename_chart', { path, newName })),
    reveal: (path) => ops.reveal(path),
    async rememberAccess(paths) {
      if (paths.length === 0) return;
      await t.invoke('remember_file_access', { paths }).catch(() => undefined);
    },
    async forgetAccess(paths) {
      if (paths.length === 0) return;
      await t.invoke('forget_file_access', { paths }).catch(() => undefined);
    },
  };
}
