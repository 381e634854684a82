import { describe, expect, it } from 'vitest';
import { cleanName, displayNameOf, folderOf, followOnName, numberedName, plainName } from '../../../src/documents';

describe('chart file names', () => {
  it.each([
    ['  My  chart  ', 'My chart'],
    ['tab\there', 'tabhere'],
    ['a/b\\c:d*e?f"g<h>i|j', 'a b c d e f g h i j'],
    ['bell\u0007 ring\u007f', 'bell ring'],
    ['...hidden..', 'hidden'],
    ['', 'Chart'],
    ['   ', 'Chart'],
    ['con', 'con chart'],
    ['LPT9', 'LPT9 chart'],
    ['com10', 'com10'],
    ['x'.repeat(119) + ' y', 'x'.repeat(119)],
  ])('cleans %j to %j', (raw, clean) => {
    expect(cleanName(raw, 'Chart')).toBe(clean);
  });

  it('takes the display name and folder of a path', () => {
    expect(displayNameOf('Rose.QUILLORA')).toBe('Rose');
    expect(displayNameOf('notes.txt')).toBe('notes');
    expect(folderOf('/home/me/Rose.quillora')).toBe('/home/me');
    expect(folderOf('C:\\Rose.quillora')).toBe('C:\\');
    expect(folderOf('/Rose.quillora')).toBeNull();
    expect(folderOf('Rose.quillora')).toBeNull();
  });

  it('searches numbered, plain and follow-on names', async () => {
    const taken = new Set(['Chart 1', 'Rose', 'Rose 2', 'Tile 7', 'Tile 8']);
    const test = (n: string) => taken.has(n);
    expect(await numberedName('Chart', 1, test)).toBe('Chart 2');
    expect(await plainName('Rose', test)).toBe('Rose 3');
    expect(await plainName('Lily', test)).toBe('Lily');
    expect(await followOnName('Tile 7', test)).toBe('Tile 9');
    expect(await followOnName('Rose', test)).toBe('Rose 3');
    expect(await followOnName(' 5', () => false)).toBe(' 5');
    expect(await numberedName('Full', 1, () => true, () => 42)).toBe('Full 42');
  });
});
