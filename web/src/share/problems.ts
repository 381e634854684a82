/** Why a call to the sharing service failed, and what the person is told. */

export const SHARE_PROBLEM_KINDS = ['offline', 'off', 'cap', 'tooLarge', 'suspended', 'notFound', 'rate', 'bad', 'server', 'signIn'] as const;
export type ShareProblemKind = (typeof SHARE_PROBLEM_KINDS)[number];

export interface ShareProblem {
  kind: ShareProblemKind;
  /** The service's own `message`, cut to 300 characters; never shown as markup. */
  message?: string;
}

export type ShareResult<T> = { ok: true; value: T } | { ok: false; problem: ShareProblem };

export const succeed = <T>(value: T): ShareResult<T> => ({ ok: true, value });
export const fail = <T = never>(kind: ShareProblemKind, message?: string): ShareResult<T> =>
  ({ ok: false, problem: message === undefined ? { kind } : { kind, message } });

const BY_CODE: Readonly<Record<string, ShareProblemKind>> = {
  sharing_off: 'off',
  unauthorized: 'signIn',
  cap: 'cap',
  too_large: 'tooLarge',
  suspended: 'suspended',
  not_found: 'notFound',
  link_unavailable: 'notFound',
  rate_limited: 'rate',
  bad_request: 'bad',
};

/** The kind of a failed answer: its `code` when known, else its status. */
export function problemKindOf(status: number, code: unknown): ShareProblemKind {
  if (typeof code === 'string' && Object.hasOwn(BY_CODE, code)) return BY_CODE[code];
  if (status === 401) return 'signIn';
  if (status === 429) return 'rate';
  if (status >= 500) return 'server';
  return 'bad';
}

const OWN_TEXT: ReadonlySet<ShareProblemKind> = new Set(['offline', 'off', 'cap', 'tooLarge', 'suspended', 'signIn']);

/** The string key of a problem's message. */
export function problemTextKey(problem: ShareProblem): string {
  return OWN_TEXT.has(problem.kind) ? `share.problem.${problem.kind}` : 'share.problem.generic';
}
