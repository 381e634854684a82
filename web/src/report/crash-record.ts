// The crash record's text: the error in one line, where in the interface it
// happened, and the version and time, all made private before anyone sees it.
import { PRODUCT_NAME } from '../strings';
import { cutBeforeFilter } from './build';

/** What the crash screen keeps of a crash for the report. */
export interface CrashRecord {
  error: { name: string; message: string; stack: string | null };
  componentStack: string | null;
  at: number;
  appVersion: string;
}

export const CRASH_MESSAGE_MAX = 160;
/** Enough of the message for 160 characters to be left once folder names and addresses are hidden. */
const CRASH_MESSAGE_SOURCE_MAX = 4_000;
const MAX_COMPONENTS = 3;

function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

/** Up to three component names in stack order, each once. */
export function componentNames(stack: string | null): string[] {
  const names: string[] = [];
  if (!stack) return names;
  // Bounded: a stack of megabytes is looked at only in its first part.
  const head = stack.slice(0, 20_000);
  for (const m of head.matchAll(/\b(?:at|in)\s+([A-Z][A-Za-z0-9_$.]*)/g)) {
    if (!names.includes(m[1])) names.push(m[1]);
    if (names.length === MAX_COMPONENTS) break;
  }
  return names;
}

export function crashText(record: CrashRecord, scrub: (text: string) => string): string {
  const name = record.error.name || 'Error';
  // Only the start is shown: it is cut, at a separator, before the privacy filter reads it.
  let message = scrub(cutBeforeFilter(record.error.message, CRASH_MESSAGE_SOURCE_MAX)).replace(/\s+/g, ' ').trim();
  const chars = Array.from(message);
  if (chars.length > CRASH_MESSAGE_MAX) message = `${chars.slice(0, CRASH_MESSAGE_MAX - 1).join('')}…`;
  const lines = [`${name}: ${message}`];
  const names = componentNames(record.componentStack);
  if (names.length) lines.push(`  in ${names.join(' › ')}`);
  const at = new Date(record.at);
  lines.push(`  ${PRODUCT_NAME} ${record.appVersion || '?'} · ${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`);
  return lines.join('\n');
}
