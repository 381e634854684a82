// The checked archive reader's own failure: an English reason for people and
// a code for the program. Callers decide on `code`, never on the text.

export type ZipFailure =
  | 'fileTooLarge'
  | 'entryCount'
  | 'missingDirectory'
  | 'split'
  | 'zip64'
  | 'encrypted'
  | 'incomplete'
  | 'damaged'
  | 'disagree'
  | 'entryTooLarge'
  | 'badData'
  | 'unsupportedMethod'
  | 'checksum'
  | 'notOurArchive'
  | 'archiveTooLarge';

export class ZipError extends Error {
  override readonly name = 'ZipError';
  constructor(
    readonly code: ZipFailure,
    message: string,
  ) {
    super(message);
  }
}

export const ENCRYPTED_MESSAGE = 'This file is encrypted. Encrypted files cannot be imported.';
export const AES_MESSAGE = 'This file is encrypted (AES). Encrypted files cannot be imported.';
