/** Colour runs of one row, and the self-check every planned row passes. */
import { InstructionVerificationError } from './errors';
import type { Run } from './plan';

/** Consecutive squares with one key form a run of count × multiplier stitches. */
export function runsOf(keys: ArrayLike<number>, length: number, multiplier: number): Run[] {
  const runs: Run[] = [];
  let i = 0;
  while (i < length) {
    const key = keys[i]!;
    let j = i + 1;
    while (j < length && keys[j] === key) j++;
    runs.push({ key, count: (j - i) * multiplier });
    i = j;
  }
  return runs;
}

/**
 * Checks that the runs spell the row square by square and add up to the
 * expected total; raises on the first failure, else answers the total.
 */
export function verifyRuns(
  rowNumber: number,
  runs: readonly Run[],
  keys: ArrayLike<number>,
  length: number,
  multiplier: number,
  expectedTotal: number,
): number {
  const fail = (failure: 'malformedRun' | 'totalMismatch' | 'contentMismatch', detail: string, expected?: number, actual?: number) => {
    throw new InstructionVerificationError(failure, rowNumber, detail, expected, actual);
  };
  for (let i = 0; i < runs.length; i++) {
    const { count } = runs[i]!;
    if (!Number.isInteger(count) || count < 1 || count % multiplier !== 0) fail('malformedRun', `run ${i} has count ${count}`);
    if (i > 0 && runs[i - 1]!.key === runs[i]!.key) fail('malformedRun', `runs ${i - 1} and ${i} repeat the same color`);
  }
  let at = 0;
  let sum = 0;
  for (const run of runs) {
    const squares = run.count / multiplier;
    for (let s = 0; s < squares; s++) {
      if (at >= length) fail('totalMismatch', 'runs extend past the end of the row');
      if (keys[at] !== run.key) fail('contentMismatch', `cell ${at} of the row is ${keys[at]} but the instructions say ${run.key}`, run.key, keys[at]);
      at++;
    }
    sum += run.count;
  }
  if (at < length) fail('totalMismatch', 'runs stop before the end of the row');
  if (sum !== expectedTotal) fail('totalMismatch', `sum of runs ${sum} ≠ expected ${expectedTotal}`, expectedTotal, sum);
  return sum;
}
