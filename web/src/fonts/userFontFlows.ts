// What the editor does with the user's own font files: adding one from the
// picker or a drop, removing it, the sharing switch, finding a font's bytes
// in the library or in the open chart, and deciding which fonts travel with
// a chart. The text tool and the font list call these; they own no state of
// the chart beyond the bytes of fonts in use while it is open.
import { alphabetAllowed as alphabetAllowedFor, loadFontParser, mayShareInCharts, readFontFacts, sharingClass, type LicenceFacts, type LicenceId } from './fontFile';
import { parseOutlineFontId } from './fontIds';
import type { AddAnswer, FontFilePickOptions, UserFontLibrary } from './userFontLibrary';
import { CARRIED_FONTS_EXTENSION, carriedFont, listCarriedFonts, type CarriedFontListing, type UserFontRecord } from './userFontRecords';

export const FONT_FILE_EXTENSIONS = ['ttf', 'otf', 'woff', 'woff2'] as const;

export interface PickedFontFile {
  name: string;
  bytes: Uint8Array;
}

/** A dropped file: its name, and its bytes on request. */
export interface DroppedFontFile {
  name: string;
  bytes(): Promise<Uint8Array>;
}

export interface UserFontFlowDeps {
  library: UserFontLibrary | null;
  /** Opens the file picker and reads the chosen file; null on cancel, throws when it fails. */
  pick: ((options: FontFilePickOptions) => Promise<PickedFontFile | null>) | null;
  t: (key: string, vars?: Record<string, string | number>) => string;
  toast(message: string, kind: 'success' | 'info' | 'error'): void;
  /** The font loader: a changed or removed file must be loaded afresh. */
  fonts: { forget(id: string): void };
  isShipped(id: string): boolean;
  textTool: {
    fontId(): string | null;
    useFont(id: string): void;
    useDefaultFont(): void;
    clearFontQuery(): void;
  };
  /** The open chart's extensions, or null when no chart is open. */
  chartExtensions(): Readonly<Record<string, unknown>> | null;
  /** The largest font that may travel in a chart, read at each use. */
  embedMaxBytes(): number;
  /** The shipped full text of a recognised licence. */
  licenceText(id: LicenceId): Promise<string>;
}

export interface UserFontFlows {
  chooseFontFile(): Promise<void>;
  dropFontFiles(files: readonly DroppedFontFile[]): Promise<void>;
  addFontFile(name: string, bytes: Uint8Array): Promise<AddAnswer | null>;
  removeFontFile(id: string): Promise<void>;
  setFontFileSharing(id: string, on: boolean): Promise<void>;
  /** The loader's user font source: the library first, then the open chart's copy. */
  userFontBytes(id: string): Promise<{ bytes: Uint8Array; name: string } | null>;
  userFontName(id: string): string | null;
  chartFontFiles(): CarriedFontListing[];
  fontFileToCarry(id: string): { id: string; family: string; bytes: Uint8Array; licence?: LicenceFacts } | null;
  alphabetAllowed(fontId: string): boolean;
  /** The full text of a font's licence: the one it came with, else the shipped one. */
  licenceTextOf(licence: LicenceFacts): Promise<string>;
  /** Forgets the bytes kept for the chart that closes. */
  closeChart(): void;
}

const extensionOf = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
};

export function createUserFontFlows(deps: UserFontFlowDeps): UserFontFlows {
  const { library, t } = deps;
  // Bytes of fonts used while the chart is open: what a carried copy is made from.
  const inMemory = new Map<string, { bytes: Uint8Array; name: string; embedding?: ReturnType<typeof readFontFacts>['embedding'] }>();
  // Licence texts loaded for fonts in use, by font id ("" when loading failed).
  const licenceTexts = new Map<string, string>();
  const shippedTexts = new Map<LicenceId, Promise<string>>();

  const nameOf = (name: string) => name || t('font.file.unnamed');
  const carried = (): unknown => deps.chartExtensions()?.[CARRIED_FONTS_EXTENSION];
  const record = (id: string): UserFontRecord | undefined => library?.cached().find((r) => r.id === id);

  const shippedLicence = (id: LicenceId): Promise<string> => {
    let text = shippedTexts.get(id);
    if (!text) {
      text = deps.licenceText(id).catch(() => {
        shippedTexts.delete(id);
        return '';
      });
      shippedTexts.set(id, text);
    }
    return text;
  };

  const keepLicence = async (id: string, recordNow: UserFontRecord, bytes: Uint8Array) => {
    let licence = recordNow.licence;
    if (Object.keys(licence).length === 0) {
      // Records from before licences were read: read them once now.
      try {
        licence = readFontFacts(bytes).licence;
      } catch {
        return;
      }
      await library!.setLicenceIfMissing(id, licence);
    }
    if (licence.id && !licenceTexts.has(id)) licenceTexts.set(id, await shippedLicence(licence.id));
  };

  const flows: UserFontFlows = {
    async chooseFontFile() {
      if (!library || !deps.pick) {
        deps.toast(t('font.file.unavailable'), 'error');
        return;
      }
      let picked: PickedFontFile | null;
      try {
        picked = await deps.pick({
          title: t('font.file.choose'),
          filterName: t('font.file.filter'),
          extensions: [...FONT_FILE_EXTENSIONS],
          allFilesName: t('documents.picker.allFiles'),
        });
      } catch {
        deps.toast(t('font.file.readFailed'), 'error');
        return;
      }
      if (picked) await flows.addFontFile(picked.name, picked.bytes);
    },

    async dropFontFiles(files) {
      if (!library || files.length === 0) return;
      const file = files[0];
      if (!(FONT_FILE_EXTENSIONS as readonly string[]).includes(extensionOf(file.name))) {
        deps.toast(t('font.file.notAFont', { name: nameOf(file.name) }), 'error');
        return;
      }
      let bytes: Uint8Array;
      try {
        bytes = await file.bytes();
      } catch {
        deps.toast(t('font.file.readFailed'), 'error');
        return;
      }
      await flows.addFontFile(file.name, bytes);
    },

    async addFontFile(name, bytes) {
      if (!library) {
        deps.toast(t('font.file.unavailable'), 'error');
        return null;
      }
      const answer = await library.add(name, bytes);
      if (!answer.ok) {
        deps.toast(t(`font.file.${answer.reason}`, { name: nameOf(name) }), 'error');
        return answer;
      }
      const { record, existed } = answer;
      deps.fonts.forget(record.id);
      deps.textTool.clearFontQuery();
      deps.textTool.useFont(record.id);
      const kind = existed ? 'already' : { open: 'addedOpen', never: 'addedStays', optIn: 'added' }[sharingClass(record.embedding, record.licence)];
      deps.toast(t(`font.file.${kind}`, { name: record.family }), existed ? 'info' : 'success');
      return answer;
    },

    async removeFontFile(id) {
      if (!library) return;
      const known = record(id) ?? (await library.list()).find((r) => r.id === id);
      if (!known || !(await library.remove(id))) return;
      deps.fonts.forget(id);
      inMemory.delete(id);
      licenceTexts.delete(id);
      const stillCarried = listCarriedFonts(carried()).some((f) => f.id === id);
      if (deps.textTool.fontId() === id && !stillCarried) deps.textTool.useDefaultFont();
      deps.toast(t('font.file.removed', { name: known.family }), 'info');
    },

    async setFontFileSharing(id, on) {
      await library?.setShareInCharts(id, on);
    },

    async userFontBytes(id) {
      // Bytes kept here are read for their facts later, without waiting.
      await loadFontParser();
      const stored = library ? await library.read(id) : null;
      if (stored) {
        inMemory.set(id, { bytes: stored.bytes, name: stored.record.family, embedding: stored.record.embedding });
        // The licence is a nicety here: a failure to note it must not cost the font.
        await keepLicence(id, stored.record, stored.bytes).catch(() => undefined);
        return { bytes: stored.bytes, name: stored.record.family };
      }
      // The chart's copy, checked against the id, so a chart cannot pass other bytes off as a known font.
      const copy = carriedFont(carried(), id);
      if (!copy) return null;
      inMemory.set(id, { bytes: copy.bytes, name: copy.family });
      if (copy.licence.text) licenceTexts.set(id, copy.licence.text);
      return { bytes: copy.bytes, name: copy.family };
    },

    userFontName(id) {
      return record(id)?.family ?? inMemory.get(id)?.name ?? listCarriedFonts(carried()).find((f) => f.id === id)?.family ?? null;
    },

    chartFontFiles: () => listCarriedFonts(carried()),

    fontFileToCarry(id) {
      const kept = inMemory.get(id);
      const known = record(id);
      if (!kept || !known) return null;
      if (!mayShareInCharts(known.embedding, known.licence, known.shareInCharts)) return null;
      if (kept.bytes.length > deps.embedMaxBytes()) return null;
      const licence: LicenceFacts = { ...known.licence };
      const text = licenceTexts.get(id);
      if (text) licence.text = text;
      return { id, family: known.family, bytes: kept.bytes, ...(Object.keys(licence).length > 0 ? { licence } : {}) };
    },

    alphabetAllowed(fontId) {
      const ref = parseOutlineFontId(fontId, deps.isShipped);
      if (!ref) return alphabetAllowedFor({ kind: 'stitch' });
      if (ref.kind !== 'user') return alphabetAllowedFor({ kind: ref.kind });
      const known = record(fontId);
      if (known) return alphabetAllowedFor({ kind: 'user', embedding: known.embedding, licence: known.licence });
      // A copy that came with the chart: its permission is read from its own bytes.
      const kept = inMemory.get(fontId);
      const listed = listCarriedFonts(carried()).find((f) => f.id === fontId);
      if (!kept || !listed) return false;
      if (!kept.embedding) {
        try {
          kept.embedding = readFontFacts(kept.bytes).embedding;
        } catch {
          return false;
        }
      }
      return alphabetAllowedFor({ kind: 'user', embedding: kept.embedding, licence: listed.licence });
    },

    async licenceTextOf(licence) {
      if (licence.text) return licence.text;
      return licence.id ? shippedLicence(licence.id) : '';
    },

    closeChart() {
      inMemory.clear();
      licenceTexts.clear();
    },
  };
  return flows;
}
