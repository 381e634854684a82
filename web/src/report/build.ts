// Builds a report from what the user wrote and chose to attach: the rows shown
// under "See exactly what will be sent", the plain-text report, the files to
// attach and, when the support service is usable, the request it is sent as.
import { PRODUCT_NAME } from '../strings';
import { MAX_ATTACHED_CHART_BYTES, type ReportLimits } from './limits';
import { withoutControls } from './text-controls';

export type ReportKind = 'problem' | 'crash';
export type ReportType = 'bug' | 'feature' | 'idea';

export const MAX_TITLE_CHARS = 120;
export const SCREENSHOT_NAME = 'window.png';

export interface ReportInput {
  kind: ReportKind;
  type: ReportType;
  title: string;
  description: string;
  email: string;
  includeLog: boolean;
  includeChart: boolean;
  includePhotos: boolean;
  includeScreenshot: boolean;
  /** The crash record's text, for a crash. */
  error: string | null;
  includeError: boolean;
}

/** Facts about this copy of the program, gathered when the dialog opens. */
export interface ClientFacts {
  appVersion: string;
  os: string;
  osVersion: string | null;
  arch: string | null;
  language: string;
  runtime: 'desktop' | 'browser';
}

export interface ReportChart {
  fileName: string;
  /** The chart file as saved, with its pictures. */
  bytes: Uint8Array;
  /** The same chart without its pictures; the same bytes when it has none. */
  bytesWithoutPictures: Uint8Array;
  hasPictures: boolean;
}

export interface ReportScreenshot {
  width: number;
  height: number;
  bytes: Uint8Array;
}

export interface ReportExtras {
  /** Private log lines already cut to what the report may carry. */
  logLines: readonly string[];
  chart: ReportChart | null;
  screenshot: ReportScreenshot | null;
  /** Time of building, in milliseconds. */
  now: number;
}

export interface ReportField {
  name: 'error' | 'type' | 'title' | 'description' | 'email' | 'app' | 'os' | 'language' | 'log' | 'chart' | 'photos' | 'screenshot';
  value: string;
}

export interface ReportRequest {
  kind: ReportKind;
  type: ReportType;
  title: string | null;
  description: string;
  email: string | null;
  appVersion: string;
  os: 'windows' | 'macos' | 'linux' | 'ipad' | 'other';
  osVersion: string | null;
  arch: string | null;
  locale: string | null;
  log: string | null;
  chart: { fileName: string; base64: string; includesPictures: boolean } | null;
  screenshot: { fileName: string; base64: string } | null;
}

export interface ReportAttachment {
  fileName: string;
  bytes: Uint8Array;
  kind: 'chart' | 'screenshot';
}

export type ChartHeldBack = 'notOnline' | 'tooLarge' | null;

export interface BuiltReport {
  fields: ReportField[];
  text: string;
  attachments: ReportAttachment[];
  request: ReportRequest | null;
  /** Why the chart stays out of the online request, when it does. */
  chartHeldBack: ChartHeldBack;
}

const NOTHING_WRITTEN = '(nothing written)';
const OS_WORDS = new Set(['windows', 'macos', 'linux', 'ipad']);

/** Whitespace collapsed, private details filtered, at most 120 characters. */
export function cleanTitle(title: string, scrub: (text: string) => string): string {
  const collapsed = scrub(withoutControls(title.slice(0, 10_000).replace(/\s+/g, ' '), false).trim());
  return Array.from(collapsed).slice(0, MAX_TITLE_CHARS).join('');
}

export function base64Of(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

/** No address or token the filter hides is longer than this. */
const LONGEST_HIDDEN = 400;

/**
 * The first `max` characters, cut back to a blank or a separator when one is
 * near, so that the privacy filter does not miss a cut-off address.
 */
export function cutBeforeFilter(text: string, max: number): string {
  if (text.length <= max) return text;
  for (let end = max; end > 0 && end > max - LONGEST_HIDDEN; end--) if (/[\s/\\"'=:,;()[\]{}<>]/.test(text[end - 1]!)) return text.slice(0, end);
  // Never half of a character outside the basic plane.
  return text.slice(0, /[\uD800-\uDBFF]/.test(text[max - 1]!) ? max - 1 : max);
}

function cutChars(text: string, max: number): string {
  const chars = Array.from(text);
  return chars.length > max ? chars.slice(0, max).join('') : text;
}

export function safeOsVersion(v: string | null): string | null {
  return v !== null && /^[A-Za-z0-9 ._()-]{1,40}$/.test(v) ? v : null;
}

export function safeArch(v: string | null): string | null {
  return v !== null && /^[A-Za-z0-9_-]{1,20}$/.test(v) ? v : null;
}

export function safeLocale(v: string | null): string | null {
  return v !== null && /^[A-Za-z]{2,3}(?:-[A-Za-z0-9]{1,8}){0,3}$/.test(v) ? v : null;
}

function firstLine(kind: ReportKind, type: ReportType): string {
  if (kind === 'crash') return `${PRODUCT_NAME} crash report`;
  return `${PRODUCT_NAME} ${type === 'feature' ? 'feature request' : type === 'idea' ? 'idea' : 'problem report'}`;
}

function heading(kind: ReportKind, type: ReportType): string {
  if (kind === 'crash') return 'What they were doing:';
  return type === 'feature' ? 'What they would like to be able to do:' : type === 'idea' ? 'Their idea:' : 'What happened:';
}

function sizeText(bytes: number): string {
  return bytes < 1024 * 1024 ? `${Math.max(1, Math.round(bytes / 1024))} KB` : `${(bytes / 1_048_576).toFixed(1)} MB`;
}

export function buildReport(
  input: ReportInput,
  facts: ClientFacts,
  extras: ReportExtras,
  limits: ReportLimits,
  scrub: (text: string) => string,
  /** Without the request, nothing is encoded: enough for showing the report while it is written. */
  options: { request: boolean } = { request: true },
): BuiltReport {
  const crash = input.kind === 'crash';
  const type: ReportType = crash ? 'bug' : input.type;
  const bug = type === 'bug';
  const title = cleanTitle(input.title, scrub);
  // Cut to what may be sent, at a separator, before the privacy filter reads it.
  const description = scrub(withoutControls(cutBeforeFilter(input.description.trim(), limits.maxMessageChars), true));
  const email = input.email.trim();
  const error = crash && input.includeError && input.error ? scrub(input.error) : null;
  const logLines = bug && input.includeLog ? extras.logLines : [];
  const withLog = bug && input.includeLog && logLines.length > 0;
  const chart = bug && input.includeChart && extras.chart && extras.chart.bytes.length <= MAX_ATTACHED_CHART_BYTES ? extras.chart : null;
  const withPictures = chart !== null && chart.hasPictures && input.includePhotos;
  const chartBytes = chart ? (withPictures ? chart.bytes : chart.bytesWithoutPictures) : null;
  const shot = bug && input.includeScreenshot ? extras.screenshot : null;

  const app = `${PRODUCT_NAME} ${facts.appVersion || '?'} (${facts.runtime})`;
  const system = [facts.os, facts.osVersion, facts.arch].filter((v): v is string => !!v).join(' ');

  let chartHeldBack: ChartHeldBack = null;
  if (chart && chartBytes) {
    if (limits.maxChartBytes === 0) chartHeldBack = 'notOnline';
    else if (chartBytes.length > limits.maxChartBytes) chartHeldBack = 'tooLarge';
  }

  const fields: ReportField[] = [];
  if (error) fields.push({ name: 'error', value: error.split('\n').slice(0, 3).join('\n') });
  if (!crash && type !== 'bug') fields.push({ name: 'type', value: type });
  if (title) fields.push({ name: 'title', value: title });
  fields.push({ name: 'description', value: description || NOTHING_WRITTEN });
  if (email) fields.push({ name: 'email', value: email });
  fields.push({ name: 'app', value: app }, { name: 'os', value: system }, { name: 'language', value: facts.language });
  if (withLog) fields.push({ name: 'log', value: String(logLines.length) });
  if (chart) {
    fields.push({ name: 'chart', value: chart.fileName });
    if (chart.hasPictures) fields.push({ name: 'photos', value: withPictures ? 'yes' : 'no' });
  }
  if (shot) fields.push({ name: 'screenshot', value: `${shot.width} × ${shot.height}` });

  const lines: string[] = [firstLine(input.kind, type), `Created: ${new Date(extras.now).toISOString()}`, ''];
  if (title) lines.push(`Title: ${title}`, '');
  if (error) lines.push('The error:', error, '');
  lines.push(heading(input.kind, type), description || NOTHING_WRITTEN, '');
  if (email) lines.push(`Reply to: ${email}`, '');
  lines.push(`App: ${app}`, `System: ${system}`, `Language: ${facts.language}`);
  if (chart) {
    const why = chartHeldBack === 'notOnline' ? 'charts are not accepted online' : chartHeldBack === 'tooLarge' ? 'too large' : null;
    lines.push(`Chart file: ${chart.fileName}${why && limits.usable ? ` (not sent: ${why})` : ''}`);
    if (chart.hasPictures) lines.push(`Pictures inside the chart: ${withPictures ? 'included' : 'removed'}`);
  }
  if (shot) lines.push(`Screenshot of this window: ${SCREENSHOT_NAME} (PNG, ${shot.width} x ${shot.height}, ${sizeText(shot.bytes.length)})`);
  if (withLog) lines.push('', `Recent log (${logLines.length} lines):`, ...logLines);
  const text = lines.map((l) => `${l}\n`).join('');

  const attachments: ReportAttachment[] = [];
  if (chart && chartBytes) attachments.push({ fileName: chart.fileName, bytes: chartBytes, kind: 'chart' });
  if (shot) attachments.push({ fileName: SCREENSHOT_NAME, bytes: shot.bytes, kind: 'screenshot' });

  let request: ReportRequest | null = null;
  if (limits.usable && options.request) {
    const body = description || NOTHING_WRITTEN;
    request = {
      kind: input.kind,
      type,
      title: title || null,
      description: cutChars(error ? `The error:\n${error}\n\n${body}` : body, limits.maxMessageChars),
      email: email || null,
      appVersion: facts.appVersion,
      os: OS_WORDS.has(facts.os) ? (facts.os as ReportRequest['os']) : 'other',
      osVersion: safeOsVersion(facts.osVersion),
      arch: safeArch(facts.arch),
      locale: safeLocale(facts.language),
      log: withLog && limits.maxLogBytes > 0 ? logLines.join('\n') : null,
      chart:
        chart && chartBytes && chartHeldBack === null
          ? { fileName: chart.fileName, base64: base64Of(chartBytes), includesPictures: withPictures }
          : null,
      screenshot: shot && shot.bytes.length <= limits.maxScreenshotBytes ? { fileName: SCREENSHOT_NAME, base64: base64Of(shot.bytes) } : null,
    };
  }
  return { fields, text, attachments, request, chartHeldBack };
}
