// One file written to a place the person picked: pick first, then build the
// bytes, then write them to exactly the picked path. Rendering and encoding
// can take long, so nothing is built for a dialog that was cancelled.
import type { ExportKind } from '../services/errors';
import type { FilesService } from '../services/files';

export interface ExportFileOptions {
  title: string;
  suggestedName: string;
  filterName: string;
  defaultFolder?: string | null;
}

/**
 * The files service as this flow uses it. The native build offers the export
 * picker and its one-shot write; the in-browser preview may offer only the
 * plain save dialog and write.
 */
export type ExportFiles = Partial<Pick<FilesService, 'pickExportLocation' | 'writeExport'>> &
  Partial<Pick<FilesService, 'pickSaveLocation' | 'write'>>;

/** True when the name's last segment ends in "." and at least one character that is not ".", "/" or "\". */
function hasExtension(name: string): boolean {
  return /\.[^./\\]+$/.test(name);
}

/** Answers the path written, or null when the dialog was cancelled. */
export async function exportToChosenFile(
  files: ExportFiles,
  options: ExportFileOptions,
  kind: ExportKind,
  build: () => Promise<Uint8Array> | Uint8Array,
): Promise<string | null> {
  const defaultFolder = options.defaultFolder ?? null;
  if (files.pickExportLocation && files.writeExport) {
    const path = await files.pickExportLocation({ kind, ...options, defaultFolder });
    if (typeof path !== 'string') return null;
    const bytes = await build();
    await files.writeExport(path, bytes);
    return path;
  }
  if (!files.pickSaveLocation || !files.write) throw new Error('this build cannot save an export');
  const chosen = await files.pickSaveLocation({
    title: options.title,
    suggestedName: options.suggestedName,
    filters: [{ name: options.filterName, extensions: [kind] }],
    defaultFolder,
  });
  if (typeof chosen !== 'string') return null;
  const path = hasExtension(chosen) ? chosen : `${chosen}.${kind}`;
  const bytes = await build();
  await files.write(path, bytes);
  return path;
}
