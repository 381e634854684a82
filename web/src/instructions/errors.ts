/** Why a chart has no written instructions, as values the callers can show. */

export type InstructionErrorCode = 'invalidOption' | 'shapingNotSupported' | 'unsupportedCraft';
export type ShapingReason = 'c2cHole' | 'sideToSide' | 'comingSoon' | 'inTheRound';

/** Options or a chart that cannot be written. */
export class InstructionError extends Error {
  override readonly name = 'InstructionError';
  constructor(
    readonly code: InstructionErrorCode,
    message: string,
    readonly reason?: ShapingReason,
  ) {
    super(message);
  }
}

export type VerificationFailure = 'malformedRun' | 'totalMismatch' | 'contentMismatch' | 'shapingMismatch' | 'pieceMismatch';

/** A planned row that does not match its chart: nothing of the plan is kept. */
export class InstructionVerificationError extends Error {
  override readonly name = 'InstructionVerificationError';
  constructor(
    readonly failure: VerificationFailure,
    readonly rowNumber: number,
    readonly detail: string,
    readonly expected?: number,
    readonly actual?: number,
  ) {
    super(`Row ${rowNumber} failed verification (${failure}): ${detail}`);
  }
}

export const invalidOption = (message: string): InstructionError => new InstructionError('invalidOption', message);

export type InstructionState =
  | { state: 'noneForCraft' }
  | { state: 'empty' }
  | { state: 'notYet'; message: string }
  | { state: 'shapingSoon'; reason: ShapingReason | undefined; message: string }
  | { state: 'error'; message: string };

/** The state a caller shows for a failed generation. */
export function instructionFailureState(error: unknown): InstructionState {
  if (error instanceof InstructionError) {
    if (error.code === 'unsupportedCraft') return { state: 'notYet', message: error.message };
    if (error.code === 'shapingNotSupported') return { state: 'shapingSoon', reason: error.reason, message: error.message };
  }
  return { state: 'error', message: error instanceof Error ? error.message : String(error) };
}
