// Semantic-version precedence as the minimum-version check needs it: lenient
// about the main part (missing or unreadable components count as 0), exact
// about pre-release identifiers.

const SEMVER =
  /^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-((?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*)(?:\.(?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*))*))?(?:\+([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?$/;

/** True for a SemVer 2.0.0 version text such as "1.2.3" or "1.2.3-beta.1+build.5". */
export function isSemVer(text: string): boolean {
  return SEMVER.test(text);
}

const NUMERIC = /^\d+$/;

function mainComponent(part: string | undefined): bigint {
  return part !== undefined && NUMERIC.test(part) ? BigInt(part) : 0n;
}

function sign(a: bigint): number {
  return a < 0n ? -1 : a > 0n ? 1 : 0;
}

function compareIdentifiers(a: string, b: string): number {
  const aNumeric = NUMERIC.test(a);
  const bNumeric = NUMERIC.test(b);
  if (aNumeric && bNumeric) return sign(BigInt(a) - BigInt(b));
  if (aNumeric) return -1;
  if (bNumeric) return 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Negative when a is lower than b, positive when higher, 0 when of equal precedence. */
export function compareVersions(a: string, b: string): number {
  const [aMain, aPre] = splitVersion(a);
  const [bMain, bPre] = splitVersion(b);
  for (let i = 0; i < 3; i++) {
    const d = sign(mainComponent(aMain[i]) - mainComponent(bMain[i]));
    if (d !== 0) return d;
  }
  if (aPre === null || bPre === null) {
    if (aPre === bPre) return 0;
    return aPre === null ? 1 : -1;
  }
  const aIds = aPre.split('.');
  const bIds = bPre.split('.');
  for (let i = 0; i < Math.min(aIds.length, bIds.length); i++) {
    const d = compareIdentifiers(aIds[i], bIds[i]);
    if (d !== 0) return d;
  }
  return Math.sign(aIds.length - bIds.length);
}

function splitVersion(version: string): [string[], string | null] {
  const plus = version.indexOf('+');
  const core = plus < 0 ? version : version.slice(0, plus);
  const dash = core.indexOf('-');
  const main = dash < 0 ? core : core.slice(0, dash);
  return [main.split('.'), dash < 0 ? null : core.slice(dash + 1)];
}
