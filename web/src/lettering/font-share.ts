/**
 * Sharing stitch fonts as files: the save and open steps over the program's
 * file dialogs. The suggested name already carries the extension; a chosen
 * name without it gets it, and when that longer name is taken the user is
 * asked before it is replaced.
 */
import { FONT_FILE_EXTENSION, withFontExtension } from './font-file';

export interface FontShareDialogs {
  pickSaveLocation(o: { title: string; suggestedName: string; filterName: string; extension: string }): Promise<string | null>;
  pickOpenLocation(o: { title: string; filterName: string; allFilesName: string; extension: string }): Promise<string | null>;
  exists(path: string): Promise<boolean>;
  /** Asks whether to replace the file at the path. */
  confirmReplace(path: string): Promise<boolean>;
  writeText(path: string, text: string): Promise<void>;
  readBytes(path: string): Promise<Uint8Array>;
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
      return new TextDecoder('utf-8').decode(await dialogs.readBytes(path));
    },
  };
}
