import { deflateSync, zipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { crc32 } from '../../../src/format/crc32';
import { inflateDryRun } from '../../../src/format/inflate-dry-run';
import { appendRawZipEntries, copyRawEntries } from '../../../src/format/zip-raw-entries';
import { ZipError } from '../../../src/format/zip-error';
import { readArchiveEntry, readZipDirectory } from '../../../src/format/zip-reader';
import { BitWriter, buildZip, deflateBomb, set16, set32, text } from './zip-builder';

const BIG = 1 << 30;

function noisy(n: number, seed: number): Uint8Array {
  const out = new Uint8Array(n);
  let s = seed;
  for (let i = 0; i < n; i++) {
    s = (s * 1103515245 + 12345) >>> 0;
    out[i] = i % 3 === 0 ? (s >>> 24) & 0x0f : 65 + ((s >>> 16) % 6);
  }
  return out;
}

describe('dry-run inflate', () => {
  it('counts exactly what fflate inflates, for stored, fixed and dynamic blocks', () => {
    for (const [size, level] of [
      [0, 6],
      [1, 0],
      [70_000, 0],
      [100, 1],
      [300_000, 6],
      [50_000, 9],
    ] as const) {
      const data = noisy(size, size + level);
      expect(inflateDryRun(deflateSync(data, { level }), BIG)).toBe(size);
    }
  });

  const fixedHeader = () => new BitWriter().bits(1, 1).bits(1, 2);
  const cases: [string, Uint8Array, string][] = [
    ['trailing byte', new Uint8Array([...deflateSync(text('hello hello')), 0]), 'The compressed section contains trailing data.'],
    ['truncated', deflateSync(noisy(5000, 1)).subarray(0, 100), 'The compressed section is incomplete.'],
    ['block type 3', new BitWriter().bits(1, 1).bits(3, 2).bytes(), 'Invalid compressed block type.'],
    ['stored LEN/NLEN', new Uint8Array([1, 5, 0, 0, 0, 1, 2, 3, 4, 5]), 'Invalid stored compressed block.'],
    ['stored too short', new Uint8Array([1, 5, 0, 0xfa, 0xff, 1, 2]), 'Invalid stored compressed block.'],
    // fixed code of length symbol 257 (0000001) then distance 0 with nothing before it
    ['distance before data', fixedHeader().code(1, 7).code(0, 5).code(0, 7).bytes(), 'The compressed block refers to missing data.'],
    // length symbol 286 (11000110) exists only in the fixed table
    ['length symbol 286', fixedHeader().code(0b11000110, 8).bytes(), 'Invalid compressed length.'],
    ['distance symbol 30', fixedHeader().code(0x30, 8).code(1, 7).code(30, 5).bytes(), 'Invalid compressed distance.'],
    ['literal table too long', new BitWriter().bits(1, 1).bits(2, 2).bits(30, 5).bits(0, 5).bits(0, 4).bytes(), 'Invalid compressed literal table.'],
    [
      'repeat with no previous length',
      (() => {
        const w = new BitWriter().bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(0, 4);
        w.bits(1, 3).bits(0, 3).bits(0, 3).bits(1, 3); // symbols 16 and 0 get one bit each
        return w.code(1, 1).bits(0, 2).bytes(); // 16 first
      })(),
      'Invalid compressed repeat.',
    ],
    [
      'over-subscribed code',
      (() => {
        const w = new BitWriter().bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(0, 4);
        return w.bits(1, 3).bits(1, 3).bits(1, 3).bits(1, 3).bytes(); // four symbols of length 1
      })(),
      'Invalid compressed code table.',
    ],
  ];
  it.each(cases)('refuses %s', (_label, data, message) => {
    expect(() => inflateDryRun(data, BIG)).toThrow(new ZipError('badData', message));
  });

  it('refuses the 65,537th block', () => {
    const emptyStored = [0, 0, 0, 0xff, 0xff];
    const data = new Uint8Array(65537 * 5);
    for (let i = 0; i < 65537; i++) data.set(emptyStored, i * 5);
    data[65536 * 5] = 1; // the last one is final
    expect(() => inflateDryRun(data, BIG)).toThrow('The file has an unsafe compressed block count: 65537.');
  });

  it('counts a 2 GiB bomb without giving it memory, and stops at the declared size', () => {
    const copies = Math.ceil(2 ** 31 / 258);
    const bomb = deflateBomb(copies);
    expect(bomb.length).toBeLessThan(2_200_000);
    const zip = buildZip([{ name: 'pattern.json', data: new Uint8Array(0), stored: bomb, declaredSize: 1024 }]);
    const [entry] = readZipDirectory(zip.bytes, 10, BIG).entries;
    const before = process.memoryUsage().arrayBuffers;
    expect(inflateDryRun(bomb, Number.MAX_SAFE_INTEGER)).toBe(1 + copies * 258);
    expect(() => readArchiveEntry(zip.bytes, entry, 1 << 26, false)).toThrow(
      'The compressed section expands beyond its safe size limit.',
    );
    // Decoding stops within the first small piece of input past the declared size: what it
    // was given is bounded by that piece, never by what the bomb would expand to.
    expect(process.memoryUsage().arrayBuffers - before).toBeLessThan(4 << 20);
  });
});

describe('archive directory', () => {
  it('finds the end record behind a 40,000-byte comment, but not one whose comment runs past the end', () => {
    const zip = buildZip([{ name: 'a.txt', data: text('a') }], new Uint8Array(40_000).fill(32));
    expect(readZipDirectory(zip.bytes, 10, BIG).entries.map((e) => e.name)).toEqual(['a.txt']);
    const cut = zip.bytes.subarray(0, zip.bytes.length - 1);
    expect(() => readZipDirectory(cut, 10, BIG)).toThrow('The archive directory is missing or incomplete.');
  });

  it('reads an entry with timestamp extra fields and lists one section per header carrying them', () => {
    const ts = new Uint8Array([0x55, 0x54, 5, 0, 1, 1, 2, 3, 4]);
    const zip = buildZip([{ name: 'a.txt', data: text('hello'), localExtra: ts, centralExtra: ts }]);
    const dir = readZipDirectory(zip.bytes, 10, BIG);
    expect(dir.skippedSections.map((s) => s.type)).toEqual(['unknown ZIP extra field 0x5455', 'unknown ZIP extra field 0x5455']);
    expect(dir.skippedSections.map((s) => s.size)).toEqual([9, 9]);
    expect(new TextDecoder().decode(readArchiveEntry(zip.bytes, dir.entries[0], 100))).toBe('hello');
  });

  it('lists a broken extra block and the bytes around the directory as skipped sections', () => {
    const zip = buildZip([{ name: 'a', data: text('x'), centralExtra: new Uint8Array([1, 0, 9, 0, 1]) }]);
    const bytes = new Uint8Array([...zip.bytes.subarray(0, zip.end), 7, 7, 7, ...zip.bytes.subarray(zip.end), 9]);
    const dir = readZipDirectory(bytes, 10, BIG);
    expect(dir.skippedSections.map((s) => [s.type, s.size])).toEqual([
      ['unknown or incomplete ZIP extra fields', 5],
      ['unknown section after archive directory', 3],
      ['unknown section after archive end', 1],
    ]);
  });

  it('reads an entry with a data descriptor and zero local sizes when the directory is right', () => {
    const zip = buildZip([{ name: 'a.txt', data: text('descriptor'), flags: 8 }]);
    set32(zip.bytes, zip.local[0] + 14, 0);
    set32(zip.bytes, zip.local[0] + 18, 0);
    set32(zip.bytes, zip.local[0] + 22, 0);
    const [entry] = readZipDirectory(zip.bytes, 10, BIG).entries;
    expect(new TextDecoder().decode(readArchiveEntry(zip.bytes, entry, 100))).toBe('descriptor');
  });

  it('refuses a local name that differs only in case', () => {
    const zip = buildZip([{ name: 'a.txt', data: text('x') }]);
    zip.bytes[zip.local[0] + 30] = 'A'.charCodeAt(0);
    const [entry] = readZipDirectory(zip.bytes, 10, BIG).entries;
    expect(() => readArchiveEntry(zip.bytes, entry, 100)).toThrow(new ZipError('disagree', 'The archive entry names disagree.'));
  });

  it('decodes names as UTF-8 only with flag bit 11', () => {
    const zip = buildZip([{ name: 'grün.txt', data: text('x') }, { name: 'plain', data: text('y') }]);
    set16(zip.bytes, zip.central[1] + 46, 0xe9); // "é" as one ISO-8859-1 byte, no flag
    zip.bytes[zip.central[1] + 47] = 'l'.charCodeAt(0);
    const names = readZipDirectory(zip.bytes, 10, BIG).entries.map((e) => e.name);
    expect(names).toEqual(['grün.txt', 'élain']);
  });
});

describe('stored entries copied between archives', () => {
  it('appends two entries to an archive of three, keeping old offsets and checksums', () => {
    const original = zipSync({ a: text('alpha'), b: [text('beta'.repeat(50)), { level: 6 }], c: [text('gamma'), { level: 0 }] });
    const donor = zipSync({ 'pieces/x/pattern.json': text('{"x":1}'.repeat(20)), 'ünï.bin': [new Uint8Array([1, 2, 3]), { level: 0 }] });
    const raw = copyRawEntries(donor, ['pieces/x/pattern.json', 'ünï.bin'])!;
    expect(raw).not.toBeNull();
    const out = appendRawZipEntries(
      original,
      [...raw].map(([name, r]) => ({ name, raw: r })),
    );
    const before = readZipDirectory(original, 10, BIG).entries;
    const after = readZipDirectory(out, 10, BIG).entries;
    expect(after.map((e) => e.name)).toEqual(['a', 'b', 'c', 'pieces/x/pattern.json', 'ünï.bin']);
    for (let i = 0; i < 3; i++) {
      expect([after[i].localOffset, after[i].crc]).toEqual([before[i].localOffset, before[i].crc]);
    }
    expect(out.subarray(0, before[2].directoryOffset)).toEqual(original.subarray(0, before[2].directoryOffset));
    const read = after.map((e) => readArchiveEntry(out, e, 1 << 20));
    expect(new TextDecoder().decode(read[3])).toBe('{"x":1}'.repeat(20));
    expect(read[4]).toEqual(new Uint8Array([1, 2, 3]));
    expect(after[4].flags & 0x800).toBe(0x800);
    expect(crc32(read[3])).toBe(raw.get('pieces/x/pattern.json')!.crc);
    expect(appendRawZipEntries(original, [])).toBe(original);
  });

  it('refuses archives it did not write and gives none for a missing name', () => {
    const commented = buildZip([{ name: 'a', data: text('x') }], text('hi')).bytes;
    expect(() => appendRawZipEntries(commented, [])).toThrow('not an archive this writer made');
    expect(copyRawEntries(commented, ['a'])?.get('a')?.uncompressedSize).toBe(1);
    expect(copyRawEntries(commented, ['a', 'b'])).toBeNull();
    expect(copyRawEntries(new Uint8Array(30), ['a'])).toBeNull();
  });
});
