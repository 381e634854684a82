// A chart's pattern as a deep, plain copy: open charts keep some extension
// records as live objects, which are encoded to their stored form here.
import { plainExtensions, snapshotPattern, type Pattern } from '../core';

export function patternCopy(pattern: Pattern): Pattern {
  return structuredClone({ ...pattern, extensions: plainExtensions(pattern) });
}

/**
 * A chart to hand to the serialiser right away (a save, a recovery copy): the
 * layers' cells are shared, not copied, so making it costs next to nothing;
 * the worker's copy of the message is the only copy. Use it in the same step
 * as the serialise call, never keep it.
 */
export function patternSnapshot(pattern: Pattern): Pattern {
  return snapshotPattern(pattern);
}
