/**
 * Sharing stitch fonts as files: the save and open steps over the program's
 * file dialogs. The suggested name already carries the extension; a chosen
 * name without it gets it, and when that longer name is taken the user is
 * asked before it is replaced.
 */
import type { FilesService } from '../services/files';
import { PRODUCT_NAME, type Lookup } from '../strings';
import { FONT_FILE_EXTENSION, MAX_FONT_FILE_BYTES, withFontExtension } from './font-file';

export interface FontShareDialogs {
  pickSaveLocation(o: { title: string; suggestedName: string; filterName: string; extension: string }): Promise<string | null>;
  pickOpenLocation(o: { title: string; filterName: string; allFilesName: string; extension: string }): Promise<string | null>;
  exists(path: string): Promise<boolean>;
  /** Asks whether to replace the file at the path. */
  confirmReplace(path: string): Promise<boolean>;
  writeText(path: string, text: string): Promise<void>;
  readBytes(path: string): Promise<Uint8Array>;
  /** The file's size in bytes, or null when unknown; a file too big for a font is not read at all. */
  sizeOf?(path: string): Promise<number | null>;
}

/** Thrown by `read` for a file larger than any font the font maker writes: it counts as damaged. */
export class FontFileTooLarge extends Error {
  constructor() {
    super('the file is too large for a font');
  }
}

export interface FontShareTexts { saveTitle: string; openTitle: string; filterName: string; allFilesName: string }

export interface FontShareService {
  /** Answers false when the dialog was cancelled or replacing was refused. */
  write(suggestedName: string, text: string): Promise<boolean>;
  /** The chosen file's text, or null when cancelled. */
  read(): Promise<string | null>;
}

export function fontShareService(dialogs: FontShareDialogs, texts: FontShareTexts): FontShareService {
  return {
    async write(suggestedName, text) {
      const chosen = await dialogs.pickSaveLocation({
        title: texts.saveTitle, suggestedName: withFontExtension(suggestedName), filterName: texts.filterName, extension: FONT_FILE_EXTENSION,
      });
      if (chosen === null) return false;
      const path = withFontExtension(chosen);
      // The dialog asked about the name it was given; a name we lengthened has not been asked about.
      if (path !== chosen && (await dialogs.exists(path)) && !(await dialogs.confirmReplace(path))) return false;
      await dialogs.writeText(path, text);
      return true;
    },
    async read() {
      const path = await dialogs.pickOpenLocation({
        title: texts.openTitle, filterName: texts.filterName, allFilesName: texts.allFilesName, extension: FONT_FILE_EXTENSION,
      });
      if (path === null) return null;
      const size = (await dialogs.sizeOf?.(path)) ?? null;
      if (size !== null && size > MAX_FONT_FILE_BYTES) throw new FontFileTooLarge();
      return new TextDecoder('utf-8').decode(await dialogs.readBytes(path));
    },
  };
}

/**
 * The share service over the program's files service. Saving goes through the
 * export picker and its one granted write, so the native side appends the
 * extension itself and refuses a lengthened name that is already taken rather
 * than replace a file nobody confirmed. Opening reads the file the open dialog
 * picked.
 */
export function fontShareFor(
  files: FilesService | null | undefined,
  t: Lookup,
  confirmReplace: (path: string) => Promise<boolean> = async () => false,
): FontShareService | null {
  if (!files) return null;
  const stat = async (path: string) => files.stat(path).catch(() => null);
  return fontShareService(
    {
      pickSaveLocation: (o) => files.pickExportLocation({ kind: FONT_FILE_EXTENSION, title: o.title, suggestedName: o.suggestedName, filterName: o.filterName }),
      pickOpenLocation: async (o) =>
        (await files.pickFile({ title: o.title, filterName: o.filterName, extensions: [o.extension], allFilesName: o.allFilesName }))?.path ?? null,
      exists: async (path) => (await stat(path)) !== null,
      confirmReplace,
      writeText: (path, text) => files.writeExport(path, new TextEncoder().encode(text)),
      readBytes: (path) => files.read(path),
      sizeOf: async (path) => (await stat(path))?.size ?? null,
    },
    {
      saveTitle: t('font.export'),
      openTitle: t('font.import'),
      filterName: t('font.share.filter', { appName: PRODUCT_NAME }),
      allFilesName: t('font.share.allFiles'),
    },
  );
}
