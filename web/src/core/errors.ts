/** Fixed codes of every refusal raised by the chart core. */
export const CORE_ERROR_CODES = [
  'INVALID_ARGUMENT',
  'LIMIT_EXCEEDED',
  'DUPLICATE_PALETTE_KEY',
  'UNKNOWN_PALETTE_KEY',
  'PALETTE_ENTRY_IN_USE',
  'PALETTE_KEYS_EXHAUSTED',
  'READ_ONLY',
  'NO_TRANSACTION',
  'LAYER_NOT_PAINTABLE',
  'LAYER_OPERATION',
] as const;

export type CoreErrorCode = (typeof CORE_ERROR_CODES)[number];

/**
 * A refusal of the chart core. It is always raised before anything changes,
 * so a caller that catches it can go on with the chart as it was.
 */
export class CoreError extends Error {
  override readonly name = 'CoreError';
  readonly code: CoreErrorCode;
  readonly details?: Record<string, unknown>;

  constructor(code: CoreErrorCode, message: string, details?: Record<string, unknown>) {
    super(message);
    this.code = code;
    if (details !== undefined) this.details = details;
  }
}

export function isCoreError(value: unknown, code?: CoreErrorCode): value is CoreError {
  return value instanceof CoreError && (code === undefined || value.code === code);
}
