// A chart's pattern as a deep, plain copy: open charts keep some extension
// records as live objects, which are encoded to their stored form here.
import { plainExtensions, type Pattern } from '../core';

export function patternCopy(pattern: Pattern): Pattern {
  return structuredClone({ ...pattern, extensions: plainExtensions(pattern) });
}
