// Sends a report to the maker's support service through the web API relay and
// reads its answer into one outcome.
import { ApiOfflineError } from '../services/errors';
import type { ApiRequest, ApiResponse } from '../services/api';
import type { ReportRequest } from './build';

export const REPORTS_PATH = '/api/v1/support/reports';

export type SendOutcome =
  | { kind: 'sent'; ticket: string | null; status: number }
  | { kind: 'off' | 'tooLarge' | 'badEmail' | 'failed' | 'bad'; status: number }
  /** The request never reached the service. */
  | { kind: 'offline' | 'unreached'; status: null };

export interface ReportApi {
  request(request: ApiRequest): Promise<ApiResponse>;
}

const TICKET = /^[A-Z0-9-]{1,20}$/;
const TOO_LARGE_CODES = new Set(['too_large', 'logs_off', 'charts_off']);

function parsed(body: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(body);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

function namesEmail(issues: unknown): boolean {
  if (!Array.isArray(issues)) return false;
  return issues.some((issue) => {
    if (issue === null || typeof issue !== 'object') return false;
    const i = issue as Record<string, unknown>;
    return i.field === 'email' || (Array.isArray(i.path) && i.path[0] === 'email');
  });
}

export function outcomeOfAnswer(status: number, body: string): SendOutcome {
  const answer = parsed(body);
  const code = typeof answer.code === 'string' ? answer.code : null;
  const ticket = typeof answer.ticket === 'string' && TICKET.test(answer.ticket) ? answer.ticket : null;
  if (status >= 200 && status < 300 && answer.ok === true) return { kind: 'sent', ticket, status };
  if (code === 'reports_off') return { kind: 'off', status };
  if (status === 413 || (code !== null && TOO_LARGE_CODES.has(code))) return { kind: 'tooLarge', status };
  // Any other 2xx: the service took the report, whatever else its answer says.
  if (status >= 200 && status < 300) return { kind: 'sent', ticket, status };
  if (status === 400 && namesEmail(answer.issues)) return { kind: 'badEmail', status };
  if (status === 429 || status >= 500) return { kind: 'failed', status };
  return { kind: 'bad', status };
}

/**
 * Whether the service refused the report for good: a client error other than
 * "too many requests". Only then may a waiting report be thrown away; a busy,
 * broken or unreachable service says nothing about the report itself.
 */
export function refusedForGood(outcome: SendOutcome): boolean {
  return outcome.status !== null && outcome.status >= 400 && outcome.status < 500 && outcome.status !== 429;
}

export async function sendReport(api: ReportApi, request: ReportRequest): Promise<SendOutcome> {
  let answer: ApiResponse;
  try {
    answer = await api.request({ method: 'POST', path: REPORTS_PATH, body: JSON.stringify(request) });
  } catch (failure) {
    return { kind: failure instanceof ApiOfflineError ? 'offline' : 'unreached', status: null };
  }
  return outcomeOfAnswer(answer.status, answer.body);
}
