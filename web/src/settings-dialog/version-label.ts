// How a version number reads to the user: pre-releases get words, build
// parts are left out.
import type { Lookup } from '../strings';

const PRE_RELEASE = /^(\d+\.\d+\.\d+)-(beta|rc)\.(\d+)$/;
const BUILD_PART = /\+[A-Za-z0-9.-]+$/;

export function versionLabel(version: string, t: Lookup): string {
  const plain = version.trim().replace(BUILD_PART, '');
  const m = PRE_RELEASE.exec(plain);
  if (!m) return plain;
  return t(m[2] === 'beta' ? 'version.label.beta' : 'version.label.rc', { version: m[1], number: Number(m[3]) });
}
