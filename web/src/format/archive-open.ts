// Opening a chart archive: the signature check and the checked directory
// read, with the reader's failures turned into chart file errors.

import { FormatError, archiveLimits } from './format-error';
import { ZipError } from './zip-error';
import { readZipDirectory, type ZipDirectory } from './zip-reader';

export function reasonOf(err: unknown): string {
  return err instanceof Error && err.message ? err.message : 'The section could not be verified.';
}

/** A required entry that cannot be read: a checksum failure names the entry; any other failure gives the reader's reason. */
export function damagedEntryError(name: string, label: string, err: unknown): FormatError {
  if (err instanceof ZipError && err.code === 'checksum') {
    return new FormatError('CORRUPT_ARCHIVE', `The file is damaged: ${name} does not match its checksum.`, { cause: err });
  }
  return new FormatError('CORRUPT_ARCHIVE', `The file is damaged or unsupported: ${label}: ${reasonOf(err)}`, { cause: err });
}

export function isEncryptedFailure(err: unknown): boolean {
  return err instanceof ZipError && err.code === 'encrypted';
}

export function openChartZip(bytes: Uint8Array): ZipDirectory {
  const zipStart =
    bytes.length >= 4 &&
    bytes[0] === 0x50 &&
    bytes[1] === 0x4b &&
    ((bytes[2] === 3 && bytes[3] === 4) || (bytes[2] === 5 && bytes[3] === 6));
  if (!zipStart) throw new FormatError('NOT_A_ZIP', 'Not a Quillora file (missing or unexpected ZIP signature).');
  try {
    return readZipDirectory(bytes, archiveLimits.maxEntries, archiveLimits.maxTotalBytes);
  } catch (err) {
    if (err instanceof ZipError && (err.code === 'entryCount' || err.code === 'fileTooLarge')) {
      throw new FormatError('TOO_LARGE', 'Archive rejected: archive exceeds the safe import limits.', { cause: err });
    }
    throw new FormatError('CORRUPT_ARCHIVE', `The file is damaged or unsupported: archive: ${reasonOf(err)}`, {
      cause: err,
    });
  }
}
