/**
 * The sharing service's client: nine operations on the maker's web API. Each
 * request is checked before it goes (a request that breaks a rule is never
 * sent) and each answer is checked before it is believed. Ids enter paths only
 * when they are UUIDs, and every path segment is encoded.
 */
import type { ApiRequest, ApiResponse } from '../services/api';
import {
  AnswerError,
  isCurrentRow,
  isMark,
  isUuid,
  MAX_MARKS,
  readLink,
  readList,
  readNote,
  readPattern,
  readProgress,
  readUrl,
  record,
  text,
  TOKEN,
  type CurrentRow,
  type LinkAnswer,
  type Mark,
  type PatternAnswer,
  type ShareNote,
  type ShareProgress,
  type SharePurpose,
} from './answers';
import { fail, problemKindOf, succeed, type ShareResult } from './problems';
import type { ShareSnapshot } from './snapshot';

/** The chart's document id, usable as the service's client pattern id. */
export const CLIENT_PATTERN_ID = /^[A-Za-z0-9_-]{1,64}$/;
export const isClientPatternId = (v: unknown): v is string => typeof v === 'string' && CLIENT_PATTERN_ID.test(v);

export interface ShareApi {
  request(request: ApiRequest): Promise<ApiResponse>;
}

/** Gives the bearer credential for the service, or nothing when this build has none. */
export type ShareCredential = () => string | null;

export interface CreatedLink {
  link: LinkAnswer;
  token: string;
  url: string;
}

export interface ProgressChanges {
  rev?: number;
  marks: Mark[];
  current?: CurrentRow;
}

export interface ShareClient {
  put(clientPatternId: string, purpose: SharePurpose, snapshot: ShareSnapshot): Promise<ShareResult<{ pattern: PatternAnswer; changedRows: number[] }>>;
  detail(patternId: string): Promise<ShareResult<{ pattern: PatternAnswer; links: LinkAnswer[] }>>;
  end(patternId: string): Promise<ShareResult<true>>;
  createLink(patternId: string, options?: { label?: string; days?: number }): Promise<ShareResult<CreatedLink>>;
  revoke(linkId: string): Promise<ShareResult<true>>;
  notes(patternId: string, since: string | null): Promise<ShareResult<{ notes: ShareNote[]; serverTime: string }>>;
  updateNote(noteId: string, change: { status?: 'open' | 'resolved'; reply?: string }): Promise<ShareResult<ShareNote>>;
  progress(patternId: string): Promise<ShareResult<{ progress: ShareProgress; version: number }>>;
  pushProgress(patternId: string, changes: ProgressChanges): Promise<ShareResult<{ progress: ShareProgress; version: number }>>;
}

const BASE = '/api/v1/share';
const seg = (id: string) => encodeURIComponent(id);

type Read<T> = (answer: Record<string, unknown>) => T;

const ok: Read<true> = (a) => {
  if (a.ok !== true) throw new AnswerError('answer: ok is not true');
  return true;
};

const readProgressAnswer: Read<{ progress: ShareProgress; version: number }> = (a) => {
  const version = a.version;
  if (!Number.isSafeInteger(version) || (version as number) < 0) throw new AnswerError('answer: version is not a whole number');
  return { progress: readProgress(a.progress), version: version as number };
};

export function createShareClient(api: ShareApi | null, credential: ShareCredential): ShareClient {
  async function call<T>(method: 'GET' | 'POST', path: string, body: unknown, read: Read<T>): Promise<ShareResult<T>> {
    const bearer = credential();
    if (!bearer || !api) return fail('signIn');
    let response: ApiResponse;
    try {
      response = await api.request({ method, path, bearer, body: body === undefined ? null : JSON.stringify(body) });
    } catch {
      return fail('offline');
    }
    let answer: unknown = null;
    try {
      answer = JSON.parse(response.body);
    } catch {
      answer = null;
    }
    const fields = typeof answer === 'object' && answer !== null && !Array.isArray(answer) ? (answer as Record<string, unknown>) : null;
    if (response.status >= 200 && response.status <= 299) {
      if (!fields) return fail('server');
      try {
        return succeed(read(fields));
      } catch {
        return fail('server');
      }
    }
    const message = fields && typeof fields.message === 'string' ? fields.message.slice(0, 300) : undefined;
    return fail(problemKindOf(response.status, fields ? fields.code : undefined), message);
  }

  const needsIds = (...ids: unknown[]) => ids.every(isUuid);

  return {
    put(clientPatternId, purpose, snapshot) {
      if (!isClientPatternId(clientPatternId) || (purpose !== 'test' && purpose !== 'follow')) return Promise.resolve(fail('bad'));
      return call('POST', `${BASE}/patterns`, { clientPatternId, purpose, snapshot }, (a) => {
        const rows = Array.isArray(a.changedRows) ? a.changedRows : null;
        if (!rows || !rows.every((i) => Number.isSafeInteger(i) && i >= 0)) throw new AnswerError('answer: changedRows');
        return { pattern: readPattern(a.pattern), changedRows: rows as number[] };
      });
    },
    detail(patternId) {
      if (!needsIds(patternId)) return Promise.resolve(fail('bad'));
      return call('GET', `${BASE}/patterns/${seg(patternId)}`, undefined, (a) => ({
        pattern: readPattern(a.pattern),
        links: readList(a, 'links', readLink, 10_000),
      }));
    },
    end(patternId) {
      if (!needsIds(patternId)) return Promise.resolve(fail('bad'));
      return call('POST', `${BASE}/patterns/${seg(patternId)}/end`, {}, ok);
    },
    createLink(patternId, options = {}) {
      if (!needsIds(patternId)) return Promise.resolve(fail('bad'));
      const body: { label?: string; days?: number } = {};
      if (options.label !== undefined) {
        const label = options.label.trim();
        if (label.length < 1 || label.length > 60) return Promise.resolve(fail('bad'));
        body.label = label;
      }
      if (options.days !== undefined) {
        if (!Number.isInteger(options.days) || options.days < 1 || options.days > 365) return Promise.resolve(fail('bad'));
        body.days = options.days;
      }
      return call('POST', `${BASE}/patterns/${seg(patternId)}/links`, body, (a) => {
        const token = text(a, 'token', 48);
        if (!TOKEN.test(token)) throw new AnswerError('answer: token');
        return { link: readLink(a.link), token, url: readUrl(a, 'url') };
      });
    },
    revoke(linkId) {
      if (!needsIds(linkId)) return Promise.resolve(fail('bad'));
      return call('POST', `${BASE}/links/${seg(linkId)}/revoke`, {}, ok);
    },
    notes(patternId, since) {
      if (!needsIds(patternId)) return Promise.resolve(fail('bad'));
      const query = since ? `?since=${encodeURIComponent(since)}` : '';
      return call('GET', `${BASE}/patterns/${seg(patternId)}/notes${query}`, undefined, (a) => ({
        notes: readList(a, 'notes', readNote),
        serverTime: text(a, 'serverTime', 40),
      }));
    },
    updateNote(noteId, change) {
      if (!needsIds(noteId)) return Promise.resolve(fail('bad'));
      const body: { status?: 'open' | 'resolved'; reply?: string } = {};
      if (change.status !== undefined) {
        if (change.status !== 'open' && change.status !== 'resolved') return Promise.resolve(fail('bad'));
        body.status = change.status;
      }
      if (change.reply !== undefined) {
        const reply = change.reply.trim();
        if (reply.length < 1 || reply.length > 1000) return Promise.resolve(fail('bad'));
        body.reply = reply;
      }
      if (body.status === undefined && body.reply === undefined) return Promise.resolve(fail('bad'));
      return call('POST', `${BASE}/notes/${seg(noteId)}`, body, (a) => readNote(record(a.note, 'note')));
    },
    progress(patternId) {
      if (!needsIds(patternId)) return Promise.resolve(fail('bad'));
      return call('GET', `${BASE}/patterns/${seg(patternId)}/progress`, undefined, readProgressAnswer);
    },
    pushProgress(patternId, changes) {
      if (!needsIds(patternId)) return Promise.resolve(fail('bad'));
      if (!Array.isArray(changes.marks) || changes.marks.length > MAX_MARKS || !changes.marks.every(isMark)) return Promise.resolve(fail('bad'));
      if (changes.current !== undefined && !isCurrentRow(changes.current)) return Promise.resolve(fail('bad'));
      if (changes.rev !== undefined && (!Number.isSafeInteger(changes.rev) || changes.rev < 0)) return Promise.resolve(fail('bad'));
      const body: ProgressChanges = changes.rev === undefined ? { marks: changes.marks } : { rev: changes.rev, marks: changes.marks };
      if (changes.current !== undefined) body.current = changes.current;
      return call('POST', `${BASE}/patterns/${seg(patternId)}/progress`, body, readProgressAnswer);
    },
  };
}
