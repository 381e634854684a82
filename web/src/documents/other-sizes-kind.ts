// The other-sizes dialog's kind and what it is given: named by the command at start, while
// the dialog and the rescaling behind it (the chart core) load with the command's first use.
import type { SizeChoice } from './other-sizes';

export const OTHER_SIZES_DIALOG = 'otherSizes';

export interface OtherSizesDeps {
  choices: readonly SizeChoice[];
  /** Makes and saves the chosen sizes: the written paths, or null when the folder pick was cancelled. */
  make(choices: readonly SizeChoice[], onProgress: (done: number, total: number) => void): Promise<string[] | null>;
  open(path: string): void;
}
