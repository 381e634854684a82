import { describe, expect, it } from 'vitest';
import { compareVersions, isSemVer } from '../../../src/remote-config/semver';

describe('version precedence', () => {
  it.each([
    ['1.0.2', '1.0.10', -1],
    ['1.1.0-beta.2', '1.1.0', -1],
    ['1.1.0-beta.11', '1.1.0-beta.2', 1],
    ['1.0.0-alpha', '1.0.0-alpha.1', -1],
    ['1.0.0-alpha.1', '1.0.0-alpha.beta', -1],
    ['1.0.0-beta', '1.0.0-alpha', 1],
    ['1.0.0-rc.1', '1.0.0-rc.1', 0],
    ['1.0.0+build.7', '1.0.0+build.9', 0],
    ['1.0.0-1+x-y', '1.0.0-1', 0],
    ['2', '2.0.0', 0],
    ['1.x.3', '1.0.3', 0],
    ['10.0.0', '9.99.99', 1],
    ['1.0.0-99999999999999999999', '1.0.0-99999999999999999998', 1],
  ])('%s against %s is %d', (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
    expect(compareVersions(b, a)).toBe(-expected || 0);
  });

  it.each([
    ['1.2.3', true],
    ['1.2.3-beta.1+build.5', true],
    ['1.2', false],
    ['01.2.3', false],
    ['1.2.3-', false],
    ['1.2.3-01', false],
    ['v1.2.3', false],
  ])('%s is a SemVer version: %s', (text, expected) => {
    expect(isSemVer(text)).toBe(expected);
  });
});
