// The download descriptor carried by a store download document: what the
// file is, its exact length, its SHA-256 and its own format version. The
// same rules hold here as on the native side, so both read one descriptor.
import { decodeBase64Url } from '../remote-config/base64url';
import type { PublicKeyMap } from '../remote-config/keys';
import { checkSignedDocument } from '../remote-config/signature-check';
import { isPlainObject, isSha256Hex, isStoreId, ownField } from './fields';
import type { StoreFileRef, StoreFileRole } from './file-ref';

export const DOWNLOAD_TYP = 'store-download+v2';
export const MAX_DOWNLOAD_BYTES = 134_217_728;
export const MAX_PACK_BYTES = 8_388_608;
/** A download document is a record's whole text; no record is read beyond this. */
export const MAX_DOWNLOAD_DOCUMENT_CHARS = 16_384;

export interface DownloadDescriptor extends StoreFileRef {
  url: string;
  byteCount: number;
  sha256: string;
  mediaType: string;
  fileSchema: number;
}

const MEDIA_TYPES: Record<StoreFileRole, string> = {
  native_pattern: 'application/zip',
  graphic_pack: 'application/json',
  pdf: 'application/pdf',
};

const positive = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v) && v > 0;

/** The descriptor of a payload, or null when any field or rule fails. */
export function descriptorOf(payload: unknown): DownloadDescriptor | null {
  if (!isPlainObject(payload)) return null;
  const f = (key: string) => ownField(payload, key);
  const [listingId, version, shapeId, sizeId, role, url, byteCount, sha256, mediaType, fileSchema] = [
    f('listingId'), f('version'), f('shapeId'), f('sizeId'), f('role'), f('url'), f('byteCount'), f('sha256'), f('mediaType'), f('fileSchema'),
  ];
  if (!isStoreId(listingId) || !isStoreId(shapeId) || !isStoreId(sizeId)) return null;
  if (role !== 'native_pattern' && role !== 'graphic_pack' && role !== 'pdf') return null;
  if (!positive(version) || !positive(byteCount) || !positive(fileSchema) || byteCount > MAX_DOWNLOAD_BYTES) return null;
  if (typeof url !== 'string' || !isSha256Hex(sha256) || mediaType !== MEDIA_TYPES[role]) return null;
  if (role === 'graphic_pack' && (shapeId !== 'pack' || sizeId !== 'pack' || byteCount > MAX_PACK_BYTES || fileSchema !== 1)) {
    return null;
  }
  return { listingId, version, shapeId, sizeId, role, url, byteCount, sha256, mediaType, fileSchema };
}

/** Verifies a download document freshly issued by the store; null when refused. */
export async function verifiedDescriptor(document: string, keys: PublicKeyMap): Promise<DownloadDescriptor | null> {
  const verified = await checkSignedDocument(document, keys, DOWNLOAD_TYP, MAX_DOWNLOAD_DOCUMENT_CHARS);
  return verified.ok ? descriptorOf(verified.payload) : null;
}

const utf8 = new TextDecoder('utf-8', { fatal: true });

/**
 * The descriptor of a recorded document. Records hold only documents that
 * were verified when they were downloaded, and the cached bytes are checked
 * against the descriptor again, so the signature is not checked twice.
 */
export function recordedDescriptor(document: string): DownloadDescriptor | null {
  if (document.length > MAX_DOWNLOAD_DOCUMENT_CHARS) return null;
  const parts = document.split('.');
  if (parts.length !== 3) return null;
  const bytes = decodeBase64Url(parts[1]!);
  if (bytes === null) return null;
  try {
    return descriptorOf(JSON.parse(utf8.decode(bytes)));
  } catch {
    return null;
  }
}
