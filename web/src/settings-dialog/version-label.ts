// How a version number reads in the about box: pre-releases get words.
import type { Lookup } from '../strings';

const PRE_RELEASE = /^(\d+\.\d+\.\d+)-(beta|rc)\.(\d+)$/;

export function versionLabel(version: string, t: Lookup): string {
  const plain = version.split('+')[0];
  const m = PRE_RELEASE.exec(plain);
  if (!m) return version;
  return t(m[2] === 'beta' ? 'version.label.beta' : 'version.label.rc', { version: m[1], number: Number(m[3]) });
}
