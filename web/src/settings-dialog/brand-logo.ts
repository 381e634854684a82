// The brand logo: a PNG or SVG the user picks, refused when larger than 2 MB
// (by its size on disk, then by the bytes read) or when it does not decode.
// The file's bytes are kept unchanged in "brand-logo.bin" of the configuration
// folder; a decoded copy no larger than 1,024 pixels is kept for printing.
import type { BrandSettings } from '../settings';

export const LOGO_FILE = 'brand-logo.bin';
export const LOGO_MAX_BYTES = 2_097_152;
export const LOGO_MAX_SIDE = 1024;
/** A picture without a size of its own (an SVG without width and height) counts as this square. */
export const LOGO_UNSIZED = 512;
const MB = 1_048_576;

export type LogoRecord = NonNullable<BrandSettings['logo']>;

export interface DecodedLogo {
  record: LogoRecord;
  width: number;
  height: number;
  /** The picture scaled for printing, or null where nothing can draw it. */
  picture: CanvasImageSource | null;
}

export type LogoRejection = 'tooBig' | 'unreadable' | 'other';

export type LogoChoice =
  | { kind: 'chosen'; logo: DecodedLogo }
  | { kind: 'cancelled' }
  | { kind: 'refused'; reason: LogoRejection; size?: number };

export interface LogoDeps {
  pick(): Promise<{ path: string; name: string } | null>;
  stat(path: string): Promise<{ size: number } | null>;
  read(path: string): Promise<Uint8Array>;
  /** Decodes the bytes and scales them to fit; rejects when they are not a picture. */
  decode(bytes: Uint8Array, type: string): Promise<{ width: number; height: number; picture: CanvasImageSource | null }>;
  writeBytes(root: 'config', path: string, bytes: Uint8Array): Promise<void>;
}

/** Megabytes of 1,048,576 bytes to one decimal. */
export function megabytes(bytes: number): string {
  return (bytes / MB).toFixed(1);
}

/** A size over the limit, rounded up so that it never reads as the limit itself ("2.1", not "2.0", for 2 MB and a byte). */
export function megabytesOver(bytes: number): string {
  return (Math.ceil((bytes / MB) * 10) / 10).toFixed(1);
}

export function logoType(name: string): string {
  return name.toLowerCase().endsWith('.svg') ? 'image/svg+xml' : 'image/png';
}

/** The size the printing copy is kept at: the longer side at most 1,024 pixels. */
export function fittedSize(width: number, height: number): { width: number; height: number } {
  const w = width > 0 ? width : LOGO_UNSIZED;
  const h = height > 0 ? height : LOGO_UNSIZED;
  const scale = Math.min(1, LOGO_MAX_SIDE / Math.max(w, h));
  return { width: Math.max(1, Math.round(w * scale)), height: Math.max(1, Math.round(h * scale)) };
}

export async function chooseLogo(deps: LogoDeps): Promise<LogoChoice> {
  const picked = await deps.pick();
  if (!picked) return { kind: 'cancelled' };
  const onDisk = await deps.stat(picked.path).catch(() => null);
  if (onDisk && onDisk.size > LOGO_MAX_BYTES) return { kind: 'refused', reason: 'tooBig', size: onDisk.size };
  let bytes: Uint8Array;
  try {
    bytes = await deps.read(picked.path);
  } catch {
    return { kind: 'refused', reason: 'other' };
  }
  // The file may have grown since it was looked at.
  if (bytes.length > LOGO_MAX_BYTES) return { kind: 'refused', reason: 'tooBig', size: bytes.length };
  const type = logoType(picked.name);
  let decoded: Awaited<ReturnType<LogoDeps['decode']>>;
  try {
    if (bytes.length === 0) throw new Error('empty');
    decoded = await deps.decode(bytes, type);
  } catch {
    return { kind: 'refused', reason: 'unreadable' };
  }
  try {
    await deps.writeBytes('config', LOGO_FILE, bytes);
  } catch {
    return { kind: 'refused', reason: 'other' };
  }
  const record: LogoRecord = { name: picked.name, type, bytes: bytes.length };
  return { kind: 'chosen', logo: { record, ...decoded } };
}

/** Whether a decoded copy is the one the settings name. */
export function matches(decoded: DecodedLogo | null, record: LogoRecord | null): boolean {
  return !!decoded && !!record && decoded.record.name === record.name && decoded.record.type === record.type && decoded.record.bytes === record.bytes;
}

/**
 * The logo for a reader such as printing: the decoded copy when it matches the
 * settings, else "brand-logo.bin" read and decoded again; null on failure.
 */
export async function loadLogo(
  record: LogoRecord | null,
  current: DecodedLogo | null,
  deps: Pick<LogoDeps, 'decode'> & { readBytes(root: 'config', path: string): Promise<Uint8Array | null>; onUnreadable(): void },
): Promise<DecodedLogo | null> {
  if (!record) return null;
  if (matches(current, record)) return current;
  try {
    const bytes = await deps.readBytes('config', LOGO_FILE);
    if (!bytes || bytes.length === 0 || bytes.length > LOGO_MAX_BYTES) throw new Error('no logo file');
    return { record, ...(await deps.decode(bytes, record.type)) };
  } catch {
    deps.onUnreadable();
    return null;
  }
}

/** Decodes in the page: the picture element reads PNG and SVG; the copy is drawn to a canvas of the fitted size. */
export async function decodeInPage(bytes: Uint8Array, type: string): Promise<{ width: number; height: number; picture: CanvasImageSource | null }> {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    const size = fittedSize(img.naturalWidth, img.naturalHeight);
    const canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const ctx = canvas.getContext('2d');
    if (!ctx) return { ...size, picture: null };
    ctx.drawImage(img, 0, 0, size.width, size.height);
    return { ...size, picture: canvas };
  } finally {
    URL.revokeObjectURL(url);
  }
}
