// A report request read back from a file is checked again before it is sent:
// its shape, its kinds, the e-mail rule and the service's limits. A file that
// was planted or damaged is refused as a whole, never sent as it stands.
import { SCREENSHOT_NAME, safeArch, safeLocale, safeOsVersion, MAX_TITLE_CHARS, type ReportRequest } from './build';
import { isPlausibleEmail } from './email';
import type { ReportLimits } from './limits';
import { CONTROLS_IN_LINE, CONTROLS_IN_TEXT } from './text-controls';

const KEYS = new Set([
  'kind', 'type', 'title', 'description', 'email', 'appVersion', 'os', 'osVersion', 'arch', 'locale', 'log', 'chart', 'screenshot',
]);
const KINDS = new Set(['problem', 'crash']);
const TYPES = new Set(['bug', 'feature', 'idea']);
const OS_WORDS = new Set(['windows', 'macos', 'linux', 'ipad', 'other']);
/** Empty where the page runs without the desktop program. */
const APP_VERSION = /^[0-9A-Za-z.+-]{0,64}$/;
const BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;
/** A file name, never a path. */
const FILE_NAME_FORBIDDEN = /[\\/\p{Cc}\p{Cf}]/u;

type Fields = Record<string, unknown>;

function isPlainObject(value: unknown): value is Fields {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function hasOnly(value: Fields, keys: readonly string[]): boolean {
  const own = Object.keys(value);
  return own.length === keys.length && keys.every((k) => Object.prototype.hasOwnProperty.call(value, k));
}

function charCount(text: string): number {
  let n = 0;
  for (const _ of text) n++;
  return n;
}

function decodedLength(base64: string): number {
  const padding = base64.endsWith('==') ? 2 : base64.endsWith('=') ? 1 : 0;
  return (base64.length / 4) * 3 - padding;
}

function attachedBytesWithin(value: unknown, fileName: (name: string) => boolean, max: number, extra: readonly string[] = []): boolean {
  if (value === null) return true;
  if (!isPlainObject(value) || !hasOnly(value, ['fileName', 'base64', ...extra])) return false;
  if (typeof value.fileName !== 'string' || !fileName(value.fileName)) return false;
  if (typeof value.base64 !== 'string' || value.base64.length % 4 !== 0 || !BASE64.test(value.base64)) return false;
  return max > 0 && decodedLength(value.base64) <= max;
}

const chartFileName = (name: string) => name.length >= 1 && name.length <= 255 && !FILE_NAME_FORBIDDEN.test(name) && name.trim() === name;

/** The request when it has exactly the shape and stays within the limits a report is sent with; else null. */
export function checkedRequest(value: unknown, limits: ReportLimits): ReportRequest | null {
  if (!isPlainObject(value) || !hasOnly(value, [...KEYS])) return null;
  const r = value;
  if (typeof r.kind !== 'string' || !KINDS.has(r.kind) || typeof r.type !== 'string' || !TYPES.has(r.type)) return null;
  if (r.kind === 'crash' && r.type !== 'bug') return null;
  if (r.title !== null && (typeof r.title !== 'string' || r.title.length === 0 || charCount(r.title) > MAX_TITLE_CHARS || CONTROLS_IN_LINE.test(r.title)))
    return null;
  if (typeof r.description !== 'string' || r.description.length === 0 || charCount(r.description) > limits.maxMessageChars) return null;
  if (CONTROLS_IN_TEXT.test(r.description)) return null;
  if (r.email !== null && (typeof r.email !== 'string' || !isPlausibleEmail(r.email))) return null;
  if (typeof r.appVersion !== 'string' || !APP_VERSION.test(r.appVersion)) return null;
  if (typeof r.os !== 'string' || !OS_WORDS.has(r.os)) return null;
  for (const [field, safe] of [['osVersion', safeOsVersion], ['arch', safeArch], ['locale', safeLocale]] as const) {
    const v = r[field];
    if (v !== null && (typeof v !== 'string' || safe(v) !== v)) return null;
  }
  if (r.log !== null) {
    if (typeof r.log !== 'string' || limits.maxLogBytes === 0) return null;
    if (new TextEncoder().encode(r.log).length > limits.maxLogBytes) return null;
  }
  if (!attachedBytesWithin(r.chart, chartFileName, limits.maxChartBytes, ['includesPictures'])) return null;
  if (r.chart !== null && typeof (r.chart as Fields).includesPictures !== 'boolean') return null;
  if (!attachedBytesWithin(r.screenshot, (name) => name === SCREENSHOT_NAME, limits.maxScreenshotBytes)) return null;
  return r as unknown as ReportRequest;
}
