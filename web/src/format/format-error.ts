// The one failure record of all chart file code.

export type FormatErrorCode =
  | 'NOT_A_ZIP'
  | 'TOO_LARGE'
  | 'CORRUPT_ARCHIVE'
  | 'MISSING_PATTERN_JSON'
  | 'INVALID_JSON'
  | 'INVALID_PATTERN'
  | 'UNSUPPORTED_VERSION'
  | 'UNSUPPORTED_CRAFT'
  | 'NEWER_VERSION_READ_ONLY'
  | 'INVALID_ENTRY_NAME'
  | 'MIGRATION_MISSING'
  | 'MIGRATION_FAILED'
  | 'SERIALIZE_FAILED';

export class FormatError extends Error {
  override readonly name = 'FormatError';
  constructor(
    readonly code: FormatErrorCode,
    message: string,
    options?: { cause?: unknown },
  ) {
    super(message, options);
  }
}

/** Limits of a chart archive. */
export const archiveLimits = {
  maxPatternJsonBytes: 268_435_456,
  maxEntryBytes: 67_108_864,
  maxTotalBytes: 536_870_912,
  maxEntries: 4096,
} as const;
