// Seeded random damage to real chart files: the readers may refuse them, but
// only with their own errors, and every run ends.

import { deflateSync, zipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { readAllArchiveEntries } from '../../../src/format/archive-entries';
import { readChartArchive, writeChartArchive } from '../../../src/format/chart-archive';
import { parsePatternJson, patternToJson } from '../../../src/format/document-codec';
import { FormatError } from '../../../src/format/format-error';
import { inflateDryRun } from '../../../src/format/inflate-dry-run';
import { appendRawZipEntries, copyRawEntries } from '../../../src/format/zip-raw-entries';
import { ZipError } from '../../../src/format/zip-error';
import { readArchiveEntry, readZipDirectory } from '../../../src/format/zip-reader';
import { seededRandom } from '../core/helpers';
import { makeChart } from './fixtures';
import { breakChecksum, threePieceGarment, writeInputOf } from './garment-files';
import { readChartFile } from '../../../src/format/garment-reader';
import { writeGarmentArchive } from '../../../src/format/garment-writer';
import { buildZip, text } from './zip-builder';

const INTERESTING = [0, 1, 0x7f, 0x80, 0xff, 0xffff, 0x10000, 0x7fffffff, 0xffffffff, 46, 30, 22, 8, 99, 0x9901];

function mutate(input: Uint8Array, rnd: () => number): Uint8Array {
  const at = (n: number) => Math.floor(rnd() * n);
  let b = input.slice();
  const rounds = 1 + at(4);
  for (let r = 0; r < rounds; r++) {
    const pos = at(Math.max(1, b.length));
    switch (at(6)) {
      case 0:
        b[pos] ^= 1 << at(8);
        break;
      case 1: {
        const v = INTERESTING[at(INTERESTING.length)];
        const width = rnd() < 0.5 ? 2 : 4;
        for (let i = 0; i < width && pos + i < b.length; i++) b[pos + i] = (v >>> (8 * i)) & 0xff;
        break;
      }
      case 2:
        b = b.slice(0, pos);
        break;
      case 3: {
        const extra = new Uint8Array(1 + at(16)).map(() => at(256));
        b = new Uint8Array([...b.subarray(0, pos), ...extra, ...b.subarray(pos)]);
        break;
      }
      case 4:
        b = new Uint8Array([...b.subarray(0, pos), ...b.subarray(Math.min(b.length, pos + 1 + at(64)))]);
        break;
      default: {
        const from = at(Math.max(1, b.length));
        const len = Math.min(1 + at(48), b.length - from, b.length - pos);
        b.copyWithin(pos, from, from + Math.max(0, len));
      }
    }
  }
  return b;
}

function samples(): Uint8Array[] {
  const chart = makeChart(30, 20);
  chart.extensions['quillora.layers'] = { version: 1, layers: [{ id: 'a', name: 'Base' }] };
  const full = writeChartArchive(chart, {
    thumbnail: new Uint8Array(64).fill(3),
    assets: new Map([['p.png', new Uint8Array(200).fill(9)]]),
    extraEntries: new Map([['timelapse/journal.json', text('{"a":[1,2,3]}'.repeat(20))]]),
  });
  const handMade = buildZip(
    [
      { name: 'pattern.json', data: text(patternToJson(makeChart(4, 4))) },
      { name: 'dir/', data: new Uint8Array(0), method: 0 },
      { name: 'x.bin', data: new Uint8Array(100).fill(1), localExtra: new Uint8Array([0x55, 0x54, 1, 0, 7]) },
    ],
    text('comment'),
  ).bytes;
  const appended = appendRawZipEntries(zipSync({ 'pattern.json': text(patternToJson(makeChart(5, 2))) }), [
    ...copyRawEntries(full, ['assets/p.png'])!,
  ].map(([name, raw]) => ({ name, raw })));
  return [full, handMade, appended];
}

const ownError = (err: unknown) => err instanceof FormatError || err instanceof ZipError;

describe('damaged chart files', () => {
  it('are refused only with the readers’ own errors', () => {
    const rnd = seededRandom(0x5eed);
    const bases = samples();
    const patternText = patternToJson(makeChart(8, 6));
    const deflated = deflateSync(text(patternText));
    const unexpected: string[] = [];
    const expectOwn = (what: string, run: () => unknown) => {
      try {
        run();
      } catch (err) {
        if (!ownError(err)) unexpected.push(`${what}: ${String(err)}`);
      }
    };
    const expectSaves = <R extends { readOnly: boolean }>(what: string, read: () => R, write: (read: R) => unknown) => {
      let opened: R;
      try {
        opened = read();
      } catch {
        return;
      }
      if (opened.readOnly) return;
      try {
        write(opened);
      } catch (err) {
        unexpected.push(`${what} opened editable but did not save: ${String(err)}`);
      }
    };
    for (let i = 0; i < 6000; i++) {
      const damaged = mutate(bases[i % bases.length], rnd);
      expectOwn('readChartArchive', () => readChartArchive(damaged));
      // Whatever opens as editable can be saved again.
      expectSaves('archive', () => readChartArchive(damaged), (read) => writeChartArchive(read.pattern));
      expectOwn('readAllArchiveEntries', () => readAllArchiveEntries(damaged, null, i % 2 === 0, null));
      expectOwn('entries', () => {
        const dir = readZipDirectory(damaged, 4096, 1 << 29);
        for (const e of dir.entries) expectOwn('readArchiveEntry', () => readArchiveEntry(damaged, e, 1 << 24));
        copyRawEntries(damaged, dir.entries.map((e) => e.name));
      });
      expectOwn('inflateDryRun', () => inflateDryRun(mutate(deflated, rnd), 1 << 24));
      const json = new TextDecoder().decode(mutate(text(patternText), rnd));
      expectOwn('parsePatternJson', () => parsePatternJson(json));
      expectSaves('pattern.json', () => parsePatternJson(json), (read) => patternToJson(read.pattern));
    }
    expect(unexpected.slice(0, 5)).toEqual([]);
    // 6,000 rounds take seconds alone and several times that on a busy machine.
  }, 180_000);
});

describe('damaged garment files', () => {
  it('are refused only with the readers’ own errors, and what opens editable saves again', () => {
    const rnd = seededRandom(0x9a4d);
    const whole = writeGarmentArchive(threePieceGarment());
    const bases = [whole, breakChecksum(whole, 'pieces/sleeve/pattern.json')];
    const unexpected: string[] = [];
    for (let i = 0; i < 3000; i++) {
      const damaged = mutate(bases[i % bases.length], rnd);
      let read: ReturnType<typeof readChartFile>;
      try {
        read = readChartFile(damaged);
      } catch (err) {
        if (!ownError(err)) unexpected.push(`readChartFile: ${String(err)}`);
        continue;
      }
      if (read.readOnly) continue;
      try {
        if (read.garment) writeGarmentArchive(writeInputOf(read));
        else writeChartArchive(read.pattern, { assets: read.assets });
      } catch (err) {
        unexpected.push(`opened editable but did not save: ${String(err)}`);
      }
    }
    expect(unexpected.slice(0, 5)).toEqual([]);
  }, 180_000);
});

describe('unknown values a chart holds', () => {
  const withExtension = (value: string) => patternToJson(makeChart(2, 2)).replace('"extensions": {', `"extensions": {"other.record": ${value},`);

  it('keep integer-like keys in file order at every depth, and in parked top-level keys', () => {
    const value = '{"b": 1, "2": {"z": 1, "10": 2, "a": [{"3": 1, "c": [{"9": 0, "1": 0}]}]}}';
    const json = withExtension(value).replace(/\n}\n$/, ',\n  "zz": {"k": 1, "0": 2}\n}\n');
    const read = parsePatternJson(json);
    expect(read.readOnly).toBe(false);
    const written = patternToJson(read.pattern);
    const compact = (t: string) => t.replace(/\s+/g, '');
    expect(compact(written)).toContain(compact(`"other.record": ${value}`));
    expect(compact(written)).toContain(compact('"zz": {"k": 1, "0": 2}'));
    expect(compact(patternToJson(parsePatternJson(written).pattern))).toBe(compact(written));
  });

  it.each([
    [100_000, true],
    [10_000, true],
    [400, false],
  ])('nested %i deep: read-only with a reason when deeper than can be written, else saves', (depth, readOnly) => {
    const json = withExtension('['.repeat(depth) + ']'.repeat(depth));
    const read = parsePatternJson(json);
    expect(read.readOnly).toBe(readOnly);
    if (readOnly) expect(read.warnings.join(' ')).toMatch(/nested more than 512 levels deep; opened read-only/);
    else expect(patternToJson(read.pattern).replace(/\s+/g, '')).toContain('['.repeat(depth) + ']'.repeat(depth));
  });
});
