import { describe, expect, it } from 'vitest';
import { FileServiceError } from '../../../src/services/errors';
import { toFileServiceError } from '../../../src/services/fileErrors';

describe('file failure mapping', () => {
  it.each([
    ['forbidden', 'noPermission'],
    ['invalid', 'other'],
    ['wrongExtension', 'other'],
    ['exists', 'other'],
    ['limitReached', 'other'],
    ['diskFull', 'diskFull'],
    ['locationGone', 'locationGone'],
    ['noPermission', 'noPermission'],
  ])('native kind %s becomes %s, keeping message and cause', (native, kind) => {
    const failure = { kind: native, message: 'native words' };
    const error = toFileServiceError(failure);
    expect(error).toBeInstanceOf(FileServiceError);
    expect(error).toMatchObject({ kind, message: 'native words', cause: failure });
  });

  it('uses the kind as message when the record has none', () => {
    expect(toFileServiceError({ kind: 'exists' }).message).toBe('exists');
  });

  it.each([
    ['No space left on device (os error 28)', 'diskFull'],
    ['Disk quota exceeded (os error 122)', 'diskFull'],
    ['the disk full of charts', 'diskFull'],
    ['failed to open: No such file or directory (os error 2)', 'notFound'],
    ['Not a directory (os error 20)', 'notFound'],
    ['chart Not Found', 'notFound'],
    ['Operation not permitted (os error 1)', 'noPermission'],
    ['Permission denied (os error 13)', 'noPermission'],
    ['Read-only file system (os error 30)', 'noPermission'],
    ['path is not in the allowed scope: not allowed', 'noPermission'],
    ['weird failure (os error 280)', 'other'],
    ['weird failure (os error 20000)', 'other'],
    ['Input/output error (os error 5)', 'other'],
    ['failed (os error 112)', 'other'],
    ['something odd', 'other'],
  ])('text %j becomes %s', (text, kind) => {
    expect(toFileServiceError(new Error(text))).toMatchObject({ kind, message: text });
    expect(toFileServiceError(text).kind).toBe(kind);
  });

  it('passes its own errors unchanged', () => {
    const own = new FileServiceError('diskFull', 'full');
    expect(toFileServiceError(own)).toBe(own);
  });
});
