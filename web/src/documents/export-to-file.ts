// The sequence every single-file export goes through: pick where, only then
// build the bytes (rendering and encoding are never done for a cancelled
// dialog), then write them to the granted path.
import type { FilesService } from '../services/files';
import type { ExportKind } from '../services/errors';

export interface ExportFileOptions {
  title: string;
  suggestedName: string;
  filterName: string;
  defaultFolder?: string | null;
}

/** The written path, or null when the user cancelled the dialog. */
export async function exportToChosenFile(
  files: Pick<FilesService, 'pickExportLocation' | 'writeExport'>,
  options: ExportFileOptions,
  kind: ExportKind,
  build: () => Promise<Uint8Array>,
): Promise<string | null> {
  const path = await files.pickExportLocation({ kind, ...options });
  if (path === null) return null;
  const bytes = await build();
  await files.writeExport(path, bytes);
  return path;
}
