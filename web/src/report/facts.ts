// Facts about this copy of the program that a report carries: version, system
// and, when the web view tells, its architecture.
import type { ClientFacts } from './build';

/** The architecture word with its bitness, from what the web view reports. */
export function archOf(userAgent: string): string | null {
  if (/x86_64|x64|amd64|Win64|WOW64/i.test(userAgent)) return 'x86-64';
  if (/aarch64|arm64/i.test(userAgent)) return 'arm64';
  if (/i[3-6]86/i.test(userAgent)) return 'x86-32';
  return null;
}

export function clientFacts(os: string, appVersion: string, runtime: string): ClientFacts {
  const agent = typeof navigator === 'undefined' ? '' : navigator.userAgent;
  return {
    appVersion,
    os,
    osVersion: null,
    arch: archOf(agent),
    language: 'en',
    runtime: runtime === 'desktop' ? 'desktop' : 'browser',
  };
}
