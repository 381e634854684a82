// Listing pictures for selling a pattern: every chosen kind at every chosen
// size, named after the title, written into one folder the person picks.
// JPEGs are made smaller step by step until they fit the shop's byte budget.
import type { FilesService } from '../services/files';
import type { Lookup } from '../strings';

export type ShopKind = 'cover' | 'chart' | 'colors' | 'closeup';
const KIND_ORDER: readonly ShopKind[] = ['cover', 'chart', 'colors', 'closeup'];
export type ShopFormat = 'png' | 'jpeg';

/** The title as a file-name word: unaccented, lower case, words joined by single hyphens. */
export function shopSlug(title: string): string {
  const slug = title
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/['\u2019]/g, '')
    .replace(/[^a-z0-9]+/g, '-')
    .slice(0, 60)
    .replace(/^-+|-+$/g, '');
  return slug || 'pattern';
}

export interface ShopSize { id: string; width: number; height: number }
export interface ShopPicture { kind: ShopKind; size: ShopSize; name: string }

/** Every chosen kind (in kind order) at every chosen size (in the settings' order). */
export function shopPictureList(title: string, kinds: readonly ShopKind[], sizes: readonly ShopSize[], format: ShopFormat): ShopPicture[] {
  const slug = shopSlug(title);
  const ext = format === 'jpeg' ? 'jpg' : 'png';
  return KIND_ORDER.filter((k) => kinds.includes(k)).flatMap((kind) =>
    sizes.map((size) => ({ kind, size, name: `${slug}-${kind}-${size.id}.${ext}` })),
  );
}

export const JPEG_LOWER_STEP = 0.06;
export const JPEG_LOWEST = 0.5;
export const JPEG_MAX_LOWERINGS = 8;

/**
 * Encodes at the configured quality, then lower by 0.06 at a time (never
 * under 0.5, at most 8 times) until the file fits the budget. A file still
 * too large is kept as it is; `lowered` says whether any lowering was needed.
 */
export async function jpegWithinBudget(
  encode: (quality: number) => Promise<Uint8Array>,
  quality: number,
  budgetBytes: number,
): Promise<{ bytes: Uint8Array; quality: number; lowered: boolean }> {
  let q = quality;
  let bytes = await encode(q);
  let lowered = false;
  for (let i = 0; i < JPEG_MAX_LOWERINGS && bytes.length > budgetBytes && q > JPEG_LOWEST; i++) {
    q = Math.max(JPEG_LOWEST, Math.round((q - JPEG_LOWER_STEP) * 1000) / 1000);
    bytes = await encode(q);
    lowered = true;
  }
  return { bytes, quality: q, lowered: lowered || bytes.length > budgetBytes };
}

/** One drawn picture, as its pixels, and whether it had to be drawn smaller than asked. */
export interface DrawnShopPicture {
  width: number;
  height: number;
  rgba: Uint8Array | Uint8ClampedArray;
  downscaled: boolean;
}

export type ShopFiles = Partial<Pick<FilesService, 'pickExportFolder' | 'existingInExportFolder' | 'writeExportInFolder' | 'releaseExportFolder'>>;

export interface ShopSaveDeps {
  files: ShopFiles;
  t: Lookup;
  format: ShopFormat;
  /** The configured JPEG quality (already clamped). */
  quality: number;
  jpegMaxBytes: number;
  defaultFolder?: string | null;
  /** Draws one picture at its size (each side clamped to 320–4096). */
  draw(picture: ShopPicture, width: number, height: number): Promise<DrawnShopPicture>;
  encodePng(picture: DrawnShopPicture): Promise<Uint8Array>;
  encodeJpeg(picture: DrawnShopPicture, quality: number): Promise<Uint8Array>;
  confirmReplace(question: string): Promise<boolean>;
  onProgress?(done: number, total: number): void;
  /** Lets the page paint between pictures. */
  breathe?(): Promise<void>;
}

export interface ShopSaved { folder: string; count: number; lowered: number; downscaled: boolean }

export class ShopPicturesError extends Error {
  override readonly name = 'ShopPicturesError';
}

const side = (n: number) => Math.min(4096, Math.max(320, Math.round(n)));

/** Writes the pictures; null when the folder pick or the replace question was cancelled. */
export async function saveShopPictures(pictures: readonly ShopPicture[], deps: ShopSaveDeps): Promise<ShopSaved | null> {
  const { files, t } = deps;
  if (!files.pickExportFolder || !files.existingInExportFolder || !files.writeExportInFolder || !files.releaseExportFolder) {
    throw new ShopPicturesError(t('shop.noFolder'));
  }
  const folder = await files.pickExportFolder({
    title: t('shop.folderTitle'), defaultFolder: deps.defaultFolder ?? null, kind: 'pictures', maxWrites: pictures.length,
  });
  if (folder === null) return null;
  try {
    const wanted = new Set(pictures.map((p) => p.name));
    // Only the names asked about count, so a stray answer cannot ask to replace more than there is.
    const answer = await files.existingInExportFolder(folder, [...wanted]);
    const present = new Set((Array.isArray(answer) ? answer : []).filter((n) => typeof n === 'string' && wanted.has(n)));
    if (present.size > 0 && !(await deps.confirmReplace(t('shop.replace', { count: present.size })))) return null;
    let lowered = 0, downscaled = false;
    for (let i = 0; i < pictures.length; i++) {
      const picture = pictures[i];
      const drawn = await deps.draw(picture, side(picture.size.width), side(picture.size.height));
      downscaled ||= drawn.downscaled;
      let bytes: Uint8Array;
      if (deps.format === 'jpeg') {
        const fitted = await jpegWithinBudget((q) => deps.encodeJpeg(drawn, q), deps.quality, deps.jpegMaxBytes);
        bytes = fitted.bytes;
        if (fitted.lowered) lowered++;
      } else {
        bytes = await deps.encodePng(drawn);
      }
      await files.writeExportInFolder(folder, picture.name, bytes, { replace: present.has(picture.name) });
      deps.onProgress?.(i + 1, pictures.length);
      await deps.breathe?.();
    }
    return { folder, count: pictures.length, lowered, downscaled };
  } finally {
    await files.releaseExportFolder();
  }
}

/** The notice of a saved set: the count, and how many were lowered to fit the budget. */
export function shopSavedText(saved: ShopSaved, jpegMaxBytes: number, t: Lookup): string {
  const done = t('shop.saved', { count: saved.count });
  return saved.lowered > 0 ? `${done}. ${t('shop.lowered', { count: saved.lowered, kb: Math.round(jpegMaxBytes / 1024) })}` : done;
}
