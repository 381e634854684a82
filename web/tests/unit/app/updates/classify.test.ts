import { describe, expect, it } from 'vitest';
import { classifyUpdateFailure } from '../../../../src/app/updates/classify';

describe('classifyUpdateFailure', () => {
  // Texts as the native update commands answer them.
  it.each([
    ['`Download request failed with status: 503 Service Unavailable`', 'install', false, 'install/interrupted HTTP 503'],
    ['`Download request failed with status: 404 Not Found`', 'install', false, 'install/interrupted HTTP 404'],
    ['failed to connect: connection refused', 'check', false, 'check/offline'],
    ['error sending request: dns error: failed to lookup address', 'check', false, 'check/offline'],
    ['operation timed out', 'check', false, 'check/interrupted'],
    ['The network is unreachable', 'check', false, 'check/offline'],
    ['Signature verification failed', 'install', true, 'install/signature'],
    ['The trusted comment does not name this release', 'install', false, 'install/other'],
    ['No space left on device (os error 28)', 'install', true, 'install/disk'],
    ['the disk is\nfull', 'install', false, 'install/disk'],
    ['Permission denied (os error 13)', 'install', false, 'install/install'],
    ['Failed to move the new app into place: Device or resource busy (os error 16)', 'install', true, 'install/install'],
    ['something odd', 'install', true, 'install/install'],
    ['something odd', 'install', false, 'install/other'],
    ['status 5034 is not a status', 'check', false, 'check/other'],
    ['reply 500', 'check', false, 'check/other HTTP 500'],
    ['code:503 ', 'check', false, 'check/other'],
  ] as const)('%s (%s, after quit %s) → %s', (text, op, afterQuit, diagnostic) => {
    expect(classifyUpdateFailure(new Error(text), op, afterQuit).error).toBe(diagnostic);
    expect(classifyUpdateFailure(text, op, afterQuit).error).toBe(diagnostic);
  });

  it('takes the first rule that matches, in order', () => {
    // A signature failure while downloading is a signature failure.
    expect(classifyUpdateFailure('download signature mismatch', 'install', false).failureCategory).toBe('signature');
    expect(classifyUpdateFailure('network unreachable, download stopped', 'install', false).failureCategory).toBe('offline');
  });

  it('copes with hostile failures', () => {
    const throwing = { toString() { throw new Error('no'); } };
    expect(classifyUpdateFailure(throwing, 'check', false).error).toBe('check/other');
    expect(classifyUpdateFailure({ message: 42 }, 'check', false).failureCategory).toBe('other');
    expect(classifyUpdateFailure(null, 'install', true).failureCategory).toBe('install');
    const huge = 'disk '.repeat(400_000);
    expect(classifyUpdateFailure(huge, 'install', false).failureCategory).toBe('other');
  });
});
