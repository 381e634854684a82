import { describe, expect, it } from 'vitest';
import { readChartArchive, writeChartArchive } from '../../../src/format/chart-archive';
import { FormatError } from '../../../src/format/format-error';
import { GarmentManifestError, readGarmentManifest } from '../../../src/format/garment-manifest';
import { isGarmentFile, readChartFile } from '../../../src/format/garment-reader';
import type { GarmentDocument } from '../../../src/format/garment-types';
import { writeGarmentArchive } from '../../../src/format/garment-writer';
import { readZipDirectory } from '../../../src/format/zip-reader';
import { makeChart } from './fixtures';
import { breakChecksum, threePieceGarment, writeInputOf } from './garment-files';
import { text } from './zip-builder';

const entryNames = (bytes: Uint8Array) => readZipDirectory(bytes, 65535, Number.MAX_SAFE_INTEGER).entries.map((e) => e.name);
const manifestOf = (bytes: Uint8Array) => {
  const read = readChartArchive(bytes);
  return JSON.parse(new TextDecoder().decode(read.extraEntries.get('garment.json')!)) as Record<string, unknown>;
};
const failure = (run: () => unknown): { code?: string; message: string } => {
  try {
    run();
  } catch (err) {
    return { code: err instanceof FormatError ? err.code : undefined, message: (err as Error).message };
  }
  throw new Error('did not fail');
};

/** A garment with a hand-written manifest and piece entries beside a root chart. */
function handMadeGarment(manifest: unknown, pieces: Record<string, Uint8Array>): Uint8Array {
  const extraEntries = new Map(Object.entries(pieces));
  extraEntries.set('garment.json', text(typeof manifest === 'string' ? manifest : JSON.stringify(manifest)));
  return writeChartArchive(makeChart(3, 3), { extraEntries });
}

describe('writing and reading a garment', () => {
  it('keeps the first piece at the root, writes entries in order and reads back every piece', () => {
    const bytes = writeGarmentArchive(threePieceGarment());
    expect(entryNames(bytes)).toEqual([
      'pattern.json',
      'assets/a.png',
      'notes/x.txt',
      'thumbnail.png',
      'pieces/front/pattern.json',
      'pieces/front/timelapse/journal.json',
      'pieces/sleeve/pattern.json',
      'pieces/sleeve/assets/s.png',
      'garment.json',
    ]);
    const methods = Object.fromEntries(readZipDirectory(bytes, 99, 1 << 30).entries.map((e) => [e.name, e.method]));
    expect(methods).toMatchObject({ 'pattern.json': 8, 'assets/a.png': 0, 'thumbnail.png': 0, 'garment.json': 8, 'pieces/sleeve/assets/s.png': 0 });
    expect(isGarmentFile(bytes)).toBe(true);
    expect(isGarmentFile(writeChartArchive(makeChart()))).toBe(false);

    const read = readChartFile(bytes);
    expect(read.readOnly).toBe(false);
    expect(read.garment!.manifest).toMatchObject({ id: 'g-1', title: 'Beanie · M', activePiece: 'front', version: 1 });
    expect(read.garment!.pieces.map((p) => [p.key, p.status])).toEqual([
      ['back', 'ok'],
      ['front', 'ok'],
      ['sleeve', 'ok'],
    ]);
    const [back, front, sleeve] = read.garment!.pieces;
    expect(back.status === 'ok' && back.pattern.grid.cols).toBe(6);
    expect(front.status === 'ok' && [...front.extraEntries.keys()]).toEqual(['timelapse/journal.json']);
    expect(sleeve.status === 'ok' && [...sleeve.assets.keys()]).toEqual(['s.png']);
    expect([...read.assets.keys()]).toEqual(['a.png']);
    expect([...read.extraEntries.keys()].sort()).toEqual(['garment.json', 'notes/x.txt']);
    expect(read.warnings).toEqual([]);

    // Write, read, write: the same bytes.
    expect(writeGarmentArchive(writeInputOf(read))).toEqual(bytes);
  });

  it('opens in a reader that knows no garments as piece 0, editable, carrying the rest', () => {
    const read = readChartArchive(writeGarmentArchive(threePieceGarment()));
    expect(read.readOnly).toBe(false);
    expect(read.pattern.grid.cols).toBe(6);
    expect(read.garment).toBeNull();
    expect([...read.extraEntries.keys()]).toEqual(expect.arrayContaining(['pieces/front/pattern.json', 'pieces/sleeve/assets/s.png', 'garment.json']));
    // Saved again by that reader, the garment still opens whole.
    const resaved = writeChartArchive(read.pattern, { assets: read.assets, extraEntries: read.extraEntries });
    expect(readChartFile(resaved).garment!.pieces.every((p) => p.status === 'ok')).toBe(true);
  });

  it('writes the manifest with its keys in order and keeps "__proto__" in extensions as a plain key', () => {
    const doc = threePieceGarment();
    doc.extensions = JSON.parse('{"__proto__": {"polluted": true}, "other": [1]}');
    const bytes = writeGarmentArchive(doc);
    const textOf = new TextDecoder().decode(readChartArchive(bytes).extraEntries.get('garment.json'));
    expect(Object.keys(JSON.parse(textOf))).toEqual(['format', 'version', 'id', 'title', 'activePiece', 'pieces', 'extensions']);
    expect(textOf.endsWith('}\n')).toBe(true);
    const extensions = readChartFile(bytes).garment!.manifest.extensions;
    expect(Object.keys(extensions)).toEqual(['__proto__', 'other']);
    expect(Object.getPrototypeOf(extensions)).toBe(Object.prototype);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(writeGarmentArchive(writeInputOf(readChartFile(bytes)))).toEqual(bytes);
  });
});

describe('names every object inherits', () => {
  it('serve as piece keys and names like any other', () => {
    const doc = threePieceGarment();
    doc.pieces = [doc.pieces[0]!, { key: 'constructor', name: '__proto__', pattern: makeChart(2, 2) }, { key: 'tostring', name: 'hasOwnProperty', pattern: makeChart(3, 2) }];
    doc.activePiece = 'constructor';
    const read = readChartFile(writeGarmentArchive(doc));
    expect(read.garment!.pieces.map((p) => [p.key, p.name, p.status])).toEqual([
      ['back', 'Back', 'ok'],
      ['constructor', '__proto__', 'ok'],
      ['tostring', 'hasOwnProperty', 'ok'],
    ]);
    expect(read.garment!.manifest.activePiece).toBe('constructor');
  });
});

describe('damaged pieces', () => {
  it('open a piece with a bad checksum as damaged and write its stored entries back unchanged, last', () => {
    const doc = threePieceGarment();
    const fourth = makeChart(3, 2);
    doc.pieces = [...doc.pieces, { key: 'band', name: 'Band', pattern: fourth, assets: new Map([['b.png', new Uint8Array(9).fill(4)]]) }];
    const damagedFile = breakChecksum(writeGarmentArchive(doc), 'pieces/sleeve/pattern.json');
    const read = readChartFile(damagedFile);
    expect(read.readOnly).toBe(false);
    const sleeve = read.garment!.pieces[2];
    expect(sleeve).toMatchObject({ status: 'damaged', key: 'sleeve', reason: 'does not match its checksum' });
    expect(read.warnings).toContain('1 piece could not be read and was kept as it was.');

    const saved = writeGarmentArchive(writeInputOf(read));
    const names = entryNames(saved);
    expect(names.slice(-2).sort()).toEqual(['pieces/sleeve/assets/s.png', 'pieces/sleeve/pattern.json']);
    expect(names.indexOf('garment.json')).toBe(names.length - 3);
    const storedOf = (bytes: Uint8Array, name: string) => {
      const e = readZipDirectory(bytes, 99, 1 << 30).entries.find((x) => x.name === name)!;
      const start = e.localOffset + 30 + bytes[e.localOffset + 26]! + (bytes[e.localOffset + 27]! << 8);
      return { crc: e.crc, method: e.method, data: bytes.slice(start, start + e.compressedSize) };
    };
    expect(storedOf(saved, 'pieces/sleeve/pattern.json')).toEqual(storedOf(damagedFile, 'pieces/sleeve/pattern.json'));

    const reread = readChartFile(saved);
    expect(reread.garment!.pieces[2]).toMatchObject({ status: 'damaged', reason: 'marked damaged when it was saved' });
    expect(reread.garment!.pieces[3]).toMatchObject({ status: 'ok', key: 'band' });
    expect(writeGarmentArchive(writeInputOf(reread))).toEqual(saved);
  });

  it.each([
    ['a folder without pattern.json', { 'pieces/two/notes.txt': text('x') }, 'missing or duplicate pattern.json'],
    ['a pattern.json that is not a chart', { 'pieces/two/pattern.json': text('{"formatVersion": 1}') }, 'UNSUPPORTED_CRAFT'],
    ['a pattern.json that is not JSON', { 'pieces/two/pattern.json': text('{') }, 'INVALID_JSON'],
  ])('open %s as a damaged piece', (_, files, reason) => {
    const bytes = handMadeGarment({ format: 'quillora.garment', version: 1, pieces: [{ key: 'one' }, { key: 'two', name: 7 }] }, files);
    const read = readChartFile(bytes);
    expect(read.garment!.pieces[1]).toMatchObject({ status: 'damaged', key: 'two', name: 'two' });
    expect((read.garment!.pieces[1] as { reason: string }).reason).toMatch(reason);
  });

  it.each([
    ['the root pattern.json', 'pattern.json'],
    ['garment.json', 'garment.json'],
    ['a folder the manifest does not list', 'pieces/stray/pattern.json'],
  ])('refuse the file when %s is damaged', (_, name) => {
    const doc = threePieceGarment();
    doc.pieces[0] = { ...doc.pieces[0], extraEntries: new Map([['pieces/stray/pattern.json', text('{}')]]) };
    const bytes = breakChecksum(writeGarmentArchive(doc), name);
    expect(failure(() => readChartFile(bytes))).toEqual({
      code: 'CORRUPT_ARCHIVE',
      message: `The file is damaged: ${name} does not match its checksum.`,
    });
  });
});

describe('the manifest', () => {
  const listed = (n: number) => Array.from({ length: n }, (_, i) => ({ key: `p${i}` }));
  it.each([
    ['{', 'garment.json is not valid JSON'],
    ['[]', 'garment.json is not an object'],
    [{ format: 'other', version: 1, pieces: listed(1) }, 'garment.json has an unknown format'],
    [{ format: 'quillora.garment', version: 1.5, pieces: listed(1) }, 'garment.json has no version'],
    [{ format: 'quillora.garment', version: 1, pieces: [] }, 'garment.json lists no pieces'],
    [{ format: 'quillora.garment', version: 1, pieces: listed(65) }, 'garment.json lists no pieces'],
    [{ format: 'quillora.garment', version: 1, pieces: [{ key: 'a' }, { key: 'a' }] }, 'garment.json has a bad piece key'],
    [{ format: 'quillora.garment', version: 1, pieces: [{ key: 'Bad' }] }, 'garment.json has a bad piece key'],
    [{ format: 'quillora.garment', version: 1, pieces: [{ key: '__proto__' }] }, 'garment.json has a bad piece key'],
  ])('refuses %j with its text', (manifest, message) => {
    const bytes = text(typeof manifest === 'string' ? manifest : JSON.stringify(manifest));
    expect(() => readGarmentManifest(bytes)).toThrow(new GarmentManifestError(message));
  });

  it('normalises what it keeps', () => {
    const { manifest, newerVersion } = readGarmentManifest(
      text(JSON.stringify({ format: 'quillora.garment', version: 1, id: '', title: 'x'.repeat(300), activePiece: 'nope', pieces: [{ key: 'a', damaged: 'yes' }, { key: 'b', damaged: true }], extensions: [1] })),
    );
    expect(newerVersion).toBe(false);
    expect(manifest).toEqual({
      format: 'quillora.garment',
      version: 1,
      id: 'garment',
      title: 'x'.repeat(200),
      activePiece: 'a',
      pieces: [{ key: 'a', name: 'a' }, { key: 'b', name: 'b', damaged: true }],
      extensions: {},
    });
  });

  it('opens a newer garment, an unreadable manifest and a deep one view-only', () => {
    const newer = readChartFile(handMadeGarment({ format: 'quillora.garment', version: 2, pieces: [{ key: 'a' }] }, {}));
    expect(newer.readOnly).toBe(true);
    expect(newer.garment!.newerVersion).toBe(true);
    expect(newer.warnings).toContain('Garment from a newer version (2); opened view-only.');

    const unreadable = readChartFile(handMadeGarment({ format: 'quillora.garment', pieces: [{ key: 'a' }] }, { 'pieces/b/pattern.json': text('{}') }));
    expect(unreadable).toMatchObject({ readOnly: true, garment: null });
    expect(unreadable.warnings).toContain('Opened view-only: garment.json has no version.');
    expect(unreadable.extraEntries.has('pieces/b/pattern.json')).toBe(true);

    const deep = { format: 'quillora.garment', version: 1, pieces: [{ key: 'a' }], extensions: { x: 0 } };
    const deepText = JSON.stringify(deep).replace('"x":0', `"x":${'['.repeat(100_000)}${']'.repeat(100_000)}`);
    const deepRead = readChartFile(handMadeGarment(deepText, {}));
    expect(deepRead.readOnly).toBe(true);
  });
});

describe('writing refuses what would not survive', () => {
  const base = threePieceGarment;
  const damagedFirst = (): GarmentDocument => ({ ...base(), pieces: [{ key: 'x', name: 'X', damaged: new Map() }, ...base().pieces] });
  it.each<[string, () => GarmentDocument, string, string]>([
    ['no pieces', () => ({ ...base(), pieces: [] }), 'INVALID_PATTERN', 'A garment needs at least one piece.'],
    ['65 pieces', () => ({ ...base(), activePiece: 'p0', pieces: Array.from({ length: 65 }, (_, i) => ({ key: `p${i}`, name: 'P', pattern: makeChart(2, 2) })) }), 'INVALID_PATTERN', 'A garment has at most 64 pieces.'],
    ['a damaged first piece', damagedFirst, 'INVALID_PATTERN', 'The first piece of a garment must be readable (older builds open it).'],
    ['an unsafe key', () => ({ ...base(), pieces: [...base().pieces, { key: '../x', name: 'X', pattern: makeChart(2, 2) }] }), 'INVALID_ENTRY_NAME', 'Unsafe piece key "../x".'],
    ['a shared key', () => ({ ...base(), pieces: [...base().pieces, { key: 'back', name: 'X', pattern: makeChart(2, 2) }] }), 'INVALID_PATTERN', 'Two pieces share the key "back".'],
    ['a front piece not among them', () => ({ ...base(), activePiece: 'collar' }), 'INVALID_PATTERN', 'The piece in front is not one of the pieces.'],
    ['an unsafe asset', () => ({ ...base(), pieces: [{ ...base().pieces[0], assets: new Map([['../a.png', new Uint8Array(1)]]) }] , activePiece: 'back' }), 'INVALID_ENTRY_NAME', 'Unsafe asset name "../a.png".'],
    ['a reserved root entry', () => ({ ...base(), pieces: [{ ...base().pieces[0], extraEntries: new Map([['Thumbnail.PNG', new Uint8Array(1)]]) }], activePiece: 'back' }), 'INVALID_ENTRY_NAME', 'Unsafe or reserved archive entry "Thumbnail.PNG".'],
    ['a piece entry named pattern.json', () => ({ ...base(), pieces: [base().pieces[0], { ...base().pieces[1], extraEntries: new Map([['PATTERN.json', new Uint8Array(1)]]) }] }), 'INVALID_ENTRY_NAME', 'Unsafe or reserved archive entry "PATTERN.json".'],
    ['an unsafe damaged entry', () => ({ ...base(), pieces: [...base().pieces, { key: 'd', name: 'D', damaged: new Map([['../../etc', new Uint8Array(1)]]) }] }), 'INVALID_ENTRY_NAME', 'Unsafe archive entry "../../etc".'],
  ])('%s', (_, make, code, message) => {
    expect(failure(() => writeGarmentArchive(make()))).toEqual({ code, message });
  });

  it('leaves out the root entries a garment rewrites itself', () => {
    const doc = threePieceGarment();
    doc.pieces = [
      { ...doc.pieces[0], extraEntries: new Map([['GARMENT.json', text('old')], ['pieces/front/pattern.json', text('old')], ['pieces/other/keep.txt', text('kept')]]) },
      ...doc.pieces.slice(1),
    ];
    const names = entryNames(writeGarmentArchive(doc));
    expect(names).not.toContain('GARMENT.json');
    expect(names.filter((n) => n === 'pieces/front/pattern.json')).toHaveLength(1);
    expect(names).toContain('pieces/other/keep.txt');
    expect(manifestOf(writeGarmentArchive(doc)).activePiece).toBe('front');
  });
});

