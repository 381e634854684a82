// Sorts an update failure into the kinds the banner and dialog explain, by
// the failure's text (the native side answers its errors as plain text).

export type UpdateFailureCategory = 'offline' | 'interrupted' | 'signature' | 'disk' | 'install' | 'other';
export type UpdateOperation = 'check' | 'install';

export const UPDATE_FAILURE_CATEGORIES: readonly UpdateFailureCategory[] = [
  'offline', 'interrupted', 'signature', 'disk', 'install', 'other',
];

const RULES: ReadonlyArray<[RegExp, UpdateFailureCategory]> = [
  [/signature|verify|verification|minisign|checksum/, 'signature'],
  [/enospc|disk[\s\S]*(full|space)|not enough[\s\S]*space|no space left/, 'disk'],
  [/offline|dns|network[\s\S]*unreachable|no internet|not connected|failed to connect|connection refused/, 'offline'],
  [/interrupted|timed? ?out|connection reset|download/, 'interrupted'],
];
const INSTALL_WORDS = /install|restart|relaunch|permission|access denied/;
const MAX_TEXT = 4_096;
const HTTP_STATUS = /(?:^|\s)([45]\d\d)(?=\s|$)/;

/** The failure's message, or the failure itself, as text; never throws. */
export function failureText(failure: unknown): string {
  try {
    if (typeof failure === 'string') return failure;
    if (failure && typeof failure === 'object' && 'message' in failure) {
      const message = (failure as { message: unknown }).message;
      if (typeof message === 'string') return message;
    }
    return String(failure);
  } catch {
    return '';
  }
}

export function classifyUpdateFailure(
  failure: unknown,
  operation: UpdateOperation,
  afterQuit: boolean,
): { failureCategory: UpdateFailureCategory; error: string } {
  // A failure's text is outside input: only its head is read, so a huge one stays cheap.
  const text = failureText(failure).slice(0, MAX_TEXT);
  const lower = text.toLowerCase();
  let category: UpdateFailureCategory = 'other';
  const rule = RULES.find(([pattern]) => pattern.test(lower));
  if (rule) category = rule[1];
  else if (afterQuit || INSTALL_WORDS.test(lower)) category = 'install';
  const status = HTTP_STATUS.exec(text);
  return { failureCategory: category, error: `${operation}/${category}${status ? ` HTTP ${status[1]}` : ''}` };
}

export function isUpdateFailureCategory(value: unknown): value is UpdateFailureCategory {
  return typeof value === 'string' && (UPDATE_FAILURE_CATEGORIES as readonly string[]).includes(value);
}
