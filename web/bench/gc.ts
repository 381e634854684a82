// A garbage collection on demand, so that memory figures count what is kept,
// not garbage not yet collected. Works without starting node with --expose-gc.
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

setFlagsFromString('--expose-gc');
const gc = runInNewContext('gc') as () => void;

/** Collects garbage (twice, so that objects freed by finalisers go too) and answers heap + array-buffer bytes in use. */
export function usedAfterGc(): number {
  gc();
  gc();
  const m = process.memoryUsage();
  return m.heapUsed + m.arrayBuffers;
}
