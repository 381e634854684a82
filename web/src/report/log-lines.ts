// The log lines a report carries: the newest 200, cut from the front until
// they fit the byte budget counted in UTF-8 with one separator per line.
export const REPORT_LOG_LINES = 200;

const utf8 = new TextEncoder();

export function logLinesWithin(lines: readonly string[], maxBytes: number): string[] {
  const recent = lines.slice(-REPORT_LOG_LINES);
  let total = 0;
  let start = recent.length;
  while (start > 0) {
    const size = utf8.encode(recent[start - 1]).length + 1;
    if (total + size > maxBytes) break;
    total += size;
    start -= 1;
  }
  return recent.slice(start);
}
