// Outside the desktop shell (a plain browser, the browser tests) the interface
// runs on the in-page services record, kept in the browser's own storage.
import { createFakeServices } from '../services/fake/fakeServices';
import type { CoreServices, OsWord } from '../core-record/core';

function guessOs(): OsWord {
  const query = new URLSearchParams(location.search).get('os');
  if (query === 'macos' || query === 'windows' || query === 'linux') return query;
  const agent = navigator.userAgent;
  if (/Mac OS X|Macintosh/.test(agent)) return 'macos';
  if (/Windows/.test(agent)) return 'windows';
  return 'linux';
}

export function browserFallbackServices(): CoreServices {
  const services = createFakeServices({
    os: guessOs(),
    appVersion: '1.0.2',
    homeDir: null,
    persist: typeof localStorage !== 'undefined' ? localStorage : undefined,
  });
  return { ...services, platform: { os: guessOs(), runtime: 'browser' } };
}
