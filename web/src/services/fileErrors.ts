// Turns any failure of a `files` operation into a FileServiceError. Native
// FileError records keep their meaning; plain texts (the shell's own errors,
// which end in "(os error N)") are read by phrase and by Linux errno.
import { FileServiceError, isNativeFailure } from './errors';

const KIND_OF_NATIVE: Record<string, string> = {
  forbidden: 'noPermission',
  invalid: 'other',
  wrongExtension: 'other',
  exists: 'other',
  limitReached: 'other',
};

// errno numbers of Linux: ENOSPC, EDQUOT; ENOENT, ENOTDIR; EPERM, EACCES, EROFS.
const DISK_FULL_ERRNO = [28, 122];
const NOT_FOUND_ERRNO = [2, 20];
const NO_PERMISSION_ERRNO = [1, 13, 30];

/** The numbers that follow "os error " in a text, each read as a whole number. */
export function osErrorNumbers(text: string): number[] {
  return [...text.toLowerCase().matchAll(/os error (\d+)/g)].map((m) => Number(m[1]));
}

function hasErrno(numbers: number[], table: number[]): boolean {
  return numbers.some((n) => table.includes(n));
}

export function fileErrorKindOfText(text: string): 'diskFull' | 'notFound' | 'noPermission' | 'other' {
  const lower = text.toLowerCase();
  const numbers = osErrorNumbers(lower);
  const says = (...phrases: string[]) => phrases.some((p) => lower.includes(p));
  if (hasErrno(numbers, DISK_FULL_ERRNO) || says('no space', 'disk full')) return 'diskFull';
  if (hasErrno(numbers, NOT_FOUND_ERRNO) || says('not found', 'no such file', 'cannot find')) {
    return 'notFound';
  }
  if (
    hasErrno(numbers, NO_PERMISSION_ERRNO) ||
    says('access is denied', 'permission denied', 'forbidden path', 'not allowed')
  ) {
    return 'noPermission';
  }
  return 'other';
}

export function toFileServiceError(failure: unknown): FileServiceError {
  if (failure instanceof FileServiceError) return failure;
  if (isNativeFailure(failure)) {
    const kind = KIND_OF_NATIVE[failure.kind] ?? failure.kind;
    const message = typeof failure.message === 'string' ? failure.message : failure.kind;
    return new FileServiceError(kind, message, { cause: failure });
  }
  const text = failure instanceof Error ? failure.message : String(failure);
  return new FileServiceError(fileErrorKindOfText(text), text, { cause: failure });
}
