import { zipSync } from 'fflate';
import { afterEach, describe, expect, it } from 'vitest';
import { readAllArchiveEntries } from '../../../src/format/archive-entries';
import { chartFromEntries, readChartArchive, writeChartArchive } from '../../../src/format/chart-archive';
import { patternToJson } from '../../../src/format/document-codec';
import { isSafeEntryName } from '../../../src/format/entry-names';
import { FormatError } from '../../../src/format/format-error';
import { readZipDirectory } from '../../../src/format/zip-reader';
import { buildZip, set16, set32, text, type BuiltZip } from './zip-builder';
import { makeChart } from './fixtures';

const json = () => text(patternToJson(makeChart()));
const chartZip = () => buildZip([{ name: 'pattern.json', data: json() }]);

function failure(bytes: Uint8Array): [string, string] {
  try {
    readChartArchive(bytes);
  } catch (err) {
    expect(err).toBeInstanceOf(FormatError);
    return [(err as FormatError).code, (err as FormatError).message];
  }
  throw new Error('the archive was accepted');
}

const damaged = (where: string, reason: string) => `The file is damaged or unsupported: ${where}: ${reason}`;

describe('refusals', () => {
  const table: [string, () => Uint8Array, string, string][] = [
    ['text', () => text('hello, chart'), 'NOT_A_ZIP', 'Not a Quillora file (missing or unexpected ZIP signature).'],
    ['only an end record', () => buildZip([]).bytes, 'MISSING_PATTERN_JSON', 'The archive has no pattern.json.'],
    [
      'pattern.json twice',
      () => buildZip([{ name: 'pattern.json', data: json() }, { name: 'PATTERN.JSON', data: json() }]).bytes,
      'CORRUPT_ARCHIVE',
      'The archive contains more than one pattern.json; the chart cannot be verified.',
    ],
    ...(
      [
        ['too many entries', (z) => (set16(z.bytes, z.end + 8, 5000), set16(z.bytes, z.end + 10, 5000)), 'TOO_LARGE', 'Archive rejected: archive exceeds the safe import limits.'],
        ['split', (z) => set16(z.bytes, z.end + 4, 1), 'CORRUPT_ARCHIVE', damaged('archive', 'Split archives are not supported.')],
        ['ZIP64', (z) => set32(z.bytes, z.end + 16, 0xffffffff), 'CORRUPT_ARCHIVE', damaged('archive', 'ZIP64 archives are not supported.')],
        ['encrypted', (z) => set16(z.bytes, z.central[0] + 8, 1), 'CORRUPT_ARCHIVE', damaged('archive', 'This file is encrypted. Encrypted files cannot be imported.')],
        ['encrypted local header', (z) => set16(z.bytes, z.local[0] + 6, 0x40), 'CORRUPT_ARCHIVE', damaged('archive', 'This file is encrypted. Encrypted files cannot be imported.')],
        ['AES method', (z) => set16(z.bytes, z.central[0] + 10, 99), 'CORRUPT_ARCHIVE', damaged('archive', 'This file is encrypted (AES). Encrypted files cannot be imported.')],
        ['directory past the end', (z) => set32(z.bytes, z.end + 16, 100_000), 'CORRUPT_ARCHIVE', damaged('archive', 'The file is incomplete: archive directory at offset 100000 needs 58 bytes.')],
        ['count beyond directory size', (z) => (set16(z.bytes, z.end + 8, 2), set16(z.bytes, z.end + 10, 2)), 'CORRUPT_ARCHIVE', damaged('archive', 'The archive directory has invalid lengths.')],
        ['bad record signature', (z) => (z.bytes[z.central[0]] = 0), 'CORRUPT_ARCHIVE', damaged('archive', 'The archive directory is damaged.')],
        ['local method differs', (z) => set16(z.bytes, z.local[0] + 8, 0), 'CORRUPT_ARCHIVE', damaged('pattern.json', 'The archive headers disagree.')],
        ['local checksum differs', (z) => set32(z.bytes, z.local[0] + 14, 1), 'CORRUPT_ARCHIVE', damaged('pattern.json', 'The archive entry lengths or checksums disagree.')],
        ['checksum', (z) => (set32(z.bytes, z.local[0] + 14, 1), set32(z.bytes, z.central[0] + 16, 1)), 'CORRUPT_ARCHIVE', 'The file is damaged: pattern.json does not match its checksum.'],
        ['unknown method', (z) => (set16(z.bytes, z.local[0] + 8, 12), set16(z.bytes, z.central[0] + 10, 12)), 'CORRUPT_ARCHIVE', damaged('pattern.json', 'This section uses an unsupported compression method.')],
        ['payload into the directory', (z) => (set32(z.bytes, z.local[0] + 18, 5000), set32(z.bytes, z.central[0] + 20, 5000)), 'CORRUPT_ARCHIVE', damaged('pattern.json', 'The file is incomplete: archive payload at offset 42 needs 5000 bytes.')],
        ['declared size too small', (z) => (set32(z.bytes, z.local[0] + 22, 100), set32(z.bytes, z.central[0] + 24, 100)), 'CORRUPT_ARCHIVE', damaged('pattern.json', 'The compressed section expands beyond its safe size limit.')],
        ['declared size too large', (z) => (set32(z.bytes, z.local[0] + 22, 99_999), set32(z.bytes, z.central[0] + 24, 99_999)), 'CORRUPT_ARCHIVE', damaged('pattern.json', 'The compressed section expands to a different length than its header.')],
        ['pattern.json over its limit', (z) => (set32(z.bytes, z.local[0] + 22, 268_435_457), set32(z.bytes, z.central[0] + 24, 268_435_457)), 'TOO_LARGE', 'pattern.json exceeds the safe import size limit.'],
      ] as [string, (z: BuiltZip) => void, string, string][]
    ).map(([label, damage, code, message]) => [
      label,
      () => {
        const z = chartZip();
        damage(z);
        return z.bytes;
      },
      code,
      message,
    ] as [string, () => Uint8Array, string, string]),
    [
      'stored length differs',
      () => buildZip([{ name: 'pattern.json', data: json(), method: 0, declaredSize: json().length + 1 }]).bytes,
      'CORRUPT_ARCHIVE',
      damaged('pattern.json', 'The stored section has the wrong length.'),
    ],
    [
      'overlapping payload',
      () => {
        const z = buildZip([{ name: 'pattern.json', data: json(), method: 0 }]);
        const size = readZipDirectory(z.bytes, 5, 1 << 30).entries[0].size;
        for (const [at, v] of [[z.local[0] + 18, size + 10], [z.local[0] + 22, size + 10], [z.central[0] + 20, size + 10], [z.central[0] + 24, size + 10]]) set32(z.bytes, at, v);
        return z.bytes;
      },
      'CORRUPT_ARCHIVE',
      damaged('pattern.json', 'The archive payload overlaps its directory.'),
    ],
    ['AES extra field', () => buildZip([{ name: 'pattern.json', data: json(), centralExtra: new Uint8Array([1, 0x99, 0, 0]) }]).bytes, 'CORRUPT_ARCHIVE', damaged('archive', 'This file is encrypted (AES). Encrypted files cannot be imported.')],
    ['not UTF-8', () => buildZip([{ name: 'pattern.json', data: new Uint8Array([0x7b, 0xff, 0x7d]) }]).bytes, 'INVALID_JSON', 'pattern.json is not valid UTF-8.'],
  ];

  it.each(table)('%s', (_label, make, code, message) => {
    expect(failure(make())).toEqual([code, message]);
  });

  it('refuses a file over 512 MB before reading its directory', () => {
    const big = new Uint8Array(536_870_913);
    expect(failure(big)).toEqual(['NOT_A_ZIP', 'Not a Quillora file (missing or unexpected ZIP signature).']);
    big.set([0x50, 0x4b, 3, 4]);
    expect(failure(big)).toEqual(['TOO_LARGE', 'Archive rejected: archive exceeds the safe import limits.']);
  });
});

describe('writing and reading a chart file', () => {
  const parts = () => ({
    thumbnail: new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]),
    assets: new Map([['photo.jpg', new Uint8Array(300).fill(7)]]),
    extraEntries: new Map([['timelapse/journal.json', text('{"frames":[]}')]]),
  });
  const originalTz = process.env.TZ;
  afterEach(() => {
    process.env.TZ = originalTz;
  });

  it('gives the same bytes for the same document, in any time zone, and reads back what it wrote', () => {
    const chart = makeChart(40, 30);
    process.env.TZ = 'Pacific/Auckland';
    const first = writeChartArchive(chart, parts());
    process.env.TZ = 'America/Los_Angeles';
    const second = writeChartArchive(chart, parts());
    expect(second).toEqual(first);
    const read = readChartArchive(first);
    expect(read.pattern).toEqual(chart);
    expect([read.readOnly, read.hasDroppedEntries, read.fileFormatVersion]).toEqual([false, false, 1]);
    expect(read.assets).toEqual(parts().assets);
    expect(read.extraEntries).toEqual(parts().extraEntries);
    expect(read.warnings.at(-1)).toBe('Preserved 1 unknown archive entry.');
    const again = writeChartArchive(read.pattern, { thumbnail: read.thumbnail, assets: read.assets, extraEntries: read.extraEntries });
    expect(again).toEqual(first);
    const dir = readZipDirectory(first, 10, 1 << 30);
    expect(dir.entries.map((e) => [e.name, e.method])).toEqual([
      ['pattern.json', 8],
      ['thumbnail.png', 0],
      ['assets/photo.jpg', 0],
      ['timelapse/journal.json', 8],
    ]);
  });

  it.each([
    ['2024-05-06T07:08:09.000Z', ((2024 - 1980) << 9) | (5 << 5) | 6, (7 << 11) | (8 << 5) | 4],
    ['1975-03-01T12:00:00.000Z', (1 << 5) | 1, 0],
    ['not a date', (1 << 5) | 1, 0],
  ])('dates every entry from updatedAt %s', (updatedAt, date, time) => {
    const bytes = writeChartArchive(makeChart(12, 3, updatedAt), parts());
    const dir = readZipDirectory(bytes, 10, 1 << 30);
    const view = new DataView(bytes.buffer);
    for (const e of dir.entries) {
      expect([view.getUint16(e.localOffset + 10, true), view.getUint16(e.localOffset + 12, true)]).toEqual([time, date]);
      expect([view.getUint16(e.offset + 12, true), view.getUint16(e.offset + 14, true)]).toEqual([time, date]);
    }
  });

  it('drops an asset that climbs out of assets/ and opens view-only, but keeps a safe unknown entry', () => {
    const bytes = zipSync({
      'pattern.json': json(),
      'assets/../x': text('escape'),
      'notes/readme.txt': text('hello'),
      'THUMBNAIL.PNG': new Uint8Array([1]),
      'Thumbnail.png': new Uint8Array([2]),
    });
    const read = readChartArchive(bytes);
    expect([...read.assets.keys()]).toEqual([]);
    expect([...read.extraEntries.keys()]).toEqual(['notes/readme.txt']);
    expect(read.thumbnail).toEqual(new Uint8Array([1]));
    expect([read.readOnly, read.hasDroppedEntries]).toEqual([true, true]);
    expect(read.skippedSections.map((s) => s.type)).toEqual([
      'unsafe archive entry name: assets/../x',
      'unknown archive section (preserved): notes/readme.txt',
      'duplicate optional archive entry: Thumbnail.png',
    ]);
    const rewritten = readZipDirectory(writeChartArchive(read.pattern, { thumbnail: read.thumbnail }), 10, 1 << 30);
    expect(rewritten.entries.map((e) => e.name)).toEqual(['pattern.json', 'thumbnail.png']);

    const onlySafe = readChartArchive(zipSync({ 'pattern.json': json(), 'notes/readme.txt': text('hello') }));
    expect(onlySafe.readOnly).toBe(false);
  });

  it('drops an optional entry over the entry limit, and fails on an encrypted one', () => {
    const z = buildZip([{ name: 'pattern.json', data: json() }, { name: 'big.bin', data: text('x') }]);
    set32(z.bytes, z.local[1] + 22, 70_000_000);
    set32(z.bytes, z.central[1] + 24, 70_000_000);
    const read = readChartArchive(z.bytes);
    expect(read.skippedSections.map((s) => s.type)).toEqual([
      'unreadable optional archive section (The file has an unsafe uncompressed entry size: 70000000.): big.bin',
    ]);
    expect(read.readOnly).toBe(true);
    const enc = buildZip([{ name: 'pattern.json', data: json() }, { name: 'dir/', data: new Uint8Array(0), flags: 0 }]);
    set16(enc.bytes, enc.local[1] + 6, 1);
    set16(enc.bytes, enc.central[1] + 8, 1);
    expect(failure(enc.bytes)[0]).toBe('CORRUPT_ARCHIVE');
  });

  it('refuses unsafe or reserved names when writing', () => {
    const chart = makeChart();
    expect(() => writeChartArchive(chart, { assets: new Map([['../x', new Uint8Array(1)]]) })).toThrow(
      new FormatError('INVALID_ENTRY_NAME', 'Unsafe asset name "../x".'),
    );
    for (const name of ['Pattern.JSON', 'thumbnail.PNG', 'assets/a', 'a\\b']) {
      expect(() => writeChartArchive(chart, { extraEntries: new Map([[name, new Uint8Array(1)]]) })).toThrow(
        `Unsafe or reserved archive entry ${JSON.stringify(name)}.`,
      );
    }
  });

  it.each([
    ['assets/photo.jpg', true],
    ['a/b/c.txt', true],
    ['comfy.txt', true],
    ['', false],
    ['/abs', false],
    ['dir/', false],
    ['a//b', false],
    ['a/./b', false],
    ['a/../b', false],
    ['a/__proto__', false],
    ['trail.', false],
    ['trail ', false],
    ['COM1', false],
    ['lpt9.txt', false],
    ['nul.tar.gz', false],
    ['a:b', false],
    ['tab\there', false],
    ['x'.repeat(256), false],
  ])('isSafeEntryName(%j) is %s', (name, safe) => {
    expect(isSafeEntryName(name)).toBe(safe);
  });
});

describe('entries already unpacked', () => {
  it('sorts entries into thumbnail, assets and extras, and marks what it skipped', () => {
    const files = new Map<string, Uint8Array>([
      ['Pattern.json', json()],
      ['thumbnail.png', new Uint8Array([1])],
      ['assets/a.png', new Uint8Array([2])],
      ['assets/../b', new Uint8Array([3])],
      ['journal.json', new Uint8Array([4])],
    ]);
    const read = chartFromEntries(files, true);
    expect([[...read.assets.keys()], [...read.extraEntries.keys()], read.thumbnail]).toEqual([['a.png'], ['journal.json'], new Uint8Array([1])]);
    expect(read.warnings).toEqual([
      "Could not verify this file's checksums.",
      'Skipped asset with unsafe name "../b".',
      'Preserved 1 unknown archive entry.',
    ]);
    expect(read.readOnly).toBe(true);
    files.set('pattern.json', json());
    expect(() => chartFromEntries(files, false)).toThrow('The archive contains more than one pattern.json.');
  });
});

describe('a garment piece that fails its checksum', () => {
  it('fails the whole read naming the piece', () => {
    const z = buildZip([
      { name: 'pattern.json', data: json() },
      { name: 'garment.json', data: text('{}') },
      { name: 'pieces/back/pattern.json', data: json() },
    ]);
    set32(z.bytes, z.local[2] + 14, 5);
    set32(z.bytes, z.central[2] + 16, 5);
    expect(failure(z.bytes)).toEqual(['CORRUPT_ARCHIVE', 'The file is damaged: pieces/back/pattern.json does not match its checksum.']);
  });
});

describe('reading every entry', () => {
  it('keeps a mismatched entry, lists an unreadable one when lenient, and fails when strict', () => {
    const z = buildZip([
      { name: 'garment.json', data: text('{}') },
      { name: 'pieces/a/pattern.json', data: json() },
      { name: 'extra.bin', data: text('data') },
      { name: 'bad.bin', data: text('data') },
    ]);
    set32(z.bytes, z.local[2] + 14, 5);
    set32(z.bytes, z.central[2] + 16, 5);
    set16(z.bytes, z.local[3] + 8, 0);
    const lenient = readAllArchiveEntries(z.bytes, null, true, () => ['pieces/a/pattern.json']);
    expect([...lenient.files.keys()]).toEqual(['garment.json', 'pieces/a/pattern.json', 'extra.bin']);
    expect([lenient.mismatched, lenient.undecodable]).toEqual([['extra.bin'], ['bad.bin']]);
    expect(lenient.skippedSections.map((s) => s.type)).toEqual(['checksum mismatch: extra.bin', 'unreadable archive section: bad.bin']);
    expect(() => readAllArchiveEntries(z.bytes, null, false, null)).toThrow(
      damaged('"bad.bin"', 'The archive headers disagree.'),
    );
    const dup = buildZip([{ name: 'a', data: text('1') }, { name: 'a', data: text('2') }]);
    expect(() => readAllArchiveEntries(dup.bytes, null, true, null)).toThrow('The archive contains duplicate entries.');
  });
});
