// What the two web font catalogues have in common: the state the font browser
// shows, the family record, the download record, and the naming rules that
// keep every stored file inside "fonts/".

export type CatalogueStatus = 'off' | 'loading' | 'ready' | 'offline' | 'unavailable';

export interface FamilyAxis {
  tag: string;
  min: number;
  max: number;
}

export interface FamilyStyle {
  style: 'normal' | 'italic';
  weight: number;
  file: string;
}

export interface FamilyFile {
  name: string;
  /** Null where the catalogue does not know it in advance (the family list). */
  gitBlobSha1: string | null;
  bytes: number | null;
}

export interface FamilyRecord {
  id: string;
  name: string;
  designer: string;
  license: FontLicence;
  categories: readonly string[];
  subsets: readonly string[];
  axes: readonly FamilyAxis[];
  styles: readonly FamilyStyle[];
  files: readonly FamilyFile[];
  licenseFile: string;
}

export type FontLicence = 'OFL-1.1' | 'Apache-2.0';

export interface CatalogueState {
  status: CatalogueStatus;
  families: readonly FamilyRecord[];
  blocked: ReadonlySet<string>;
  issuedAt: string | null;
}

export type FileRole = 'regular' | 'bold' | 'italic' | 'boldItalic' | 'licence';
export const FILE_ROLES: readonly FileRole[] = ['regular', 'bold', 'italic', 'boldItalic', 'licence'];

export interface DownloadRecord {
  familyId: string;
  name: string;
  license: string;
  designer: string;
  categories: string[];
  files: Partial<Record<FileRole, string>>;
  bytes: number;
  downloadedAt: string;
  origin?: string;
  licenseUrl?: string;
}

export interface DownloadedFamily {
  record: DownloadRecord;
  regular: Uint8Array;
  bold: Uint8Array | null;
  italic: Uint8Array | null;
  boldItalic: Uint8Array | null;
  licenceText: string | null;
}

export interface CataloguePreview {
  regular: Uint8Array;
  /** Bytes still to download for the family with the asked faces. */
  size: number;
}

/** What the font browser needs of either catalogue. */
export interface WebFontCatalogue {
  open(): Promise<void>;
  refresh(): Promise<void>;
  getState(): CatalogueState;
  subscribe(listener: () => void): () => void;
  family(id: string): FamilyRecord | undefined;
  downloaded(): readonly DownloadRecord[];
  preview(familyId: string, bold: boolean): Promise<CataloguePreview>;
  sizeOf(familyId: string, bold: boolean): number | undefined;
  download(familyId: string, options?: { bold?: boolean; italic?: boolean }): Promise<DownloadRecord>;
  readDownloaded(familyId: string): Promise<DownloadedFamily | null>;
  remove(familyId: string): Promise<void>;
}

export const REFRESH_AGE_MS = 86_400_000;
export const MAX_FONT_FILE_BYTES = 16_777_216;

/** The family id used everywhere (also after "google:" in an outline font id). */
export const FAMILY_ID = /^[a-z0-9_]{1,64}$/;

// A stored file name: a letter or digit, then letters, digits and a few marks,
// never "..", so "fonts/" + family + "/" + name cannot leave the family's folder.
const STORED_NAME = /^[A-Za-z0-9][A-Za-z0-9._\-[\],]{0,127}$/;

/** A font or licence file name as the signed catalogue lists them. */
export function isCatalogueFileName(name: unknown): name is string {
  return typeof name === 'string' && STORED_NAME.test(name) && !name.includes('..') && /\.(ttf|otf|txt)$/.test(name);
}

/** Any name the downloaded store may write: a catalogue file name or the family list's "LICENSE". */
export function isStoredFileName(name: unknown): name is string {
  return name === 'LICENSE' || isCatalogueFileName(name);
}

export function isFamilyId(id: unknown): id is string {
  return typeof id === 'string' && FAMILY_ID.test(id);
}

// Printable text for names shown in the browser: no markup brackets and no
// control characters.
const SHOWN_TEXT = /^[^<>\p{Cc}]*$/u;

export function isShownText(value: unknown, min: number, max: number): value is string {
  return typeof value === 'string' && value.length >= min && value.length <= max && SHOWN_TEXT.test(value);
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function messageOf(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  return text.slice(0, 120);
}

export interface CatalogueLog {
  warn(event: string, fields?: Record<string, unknown>): void;
}

/** A small listener set whose failing listener does not stop the others. */
export function createListeners() {
  const listeners = new Set<() => void>();
  return {
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    notify() {
      for (const listener of [...listeners]) {
        try {
          listener();
        } catch {
          // A broken listener is its owner's fault; the rest still hear.
        }
      }
    },
  };
}
