// Seeded mutations of test-written files of every format: each reader must
// answer a design, a chart or its own error, in bounded time.
import { describe, expect, it } from 'vitest';
import {
  ChartFileError,
  ChartReadError,
  EmbroideryReadError,
  PatReadError,
  bringInChartFile,
  notesFromText,
  readEmbroideryDesign,
  readPcStitch,
  readUrsa,
} from '../../../src/imports';
import { decompressStream } from '../../../src/imports/embroidery/hus-stream';
import { dst, expRecords, husVip, jef, pes, vp3, type Move } from './writers/embroidery';
import { pcStitchFixed, pcStitchPrefixed, ursa } from './writers/charts';
import { seededRandom as random } from '../core/helpers';

function mutate(base: Uint8Array, rnd: () => number): Uint8Array {
  const pick = Math.floor(rnd() * 5);
  const at = Math.floor(rnd() * base.length);
  if (pick === 0) return base.subarray(0, at);
  const out = Uint8Array.from(base);
  if (pick === 1) for (let k = 0; k < 1 + rnd() * 8; k++) out[Math.floor(rnd() * out.length)] = Math.floor(rnd() * 256);
  if (pick === 2) out.fill(0xff, at, Math.min(out.length, at + 4));
  if (pick === 3) out.fill(0, at, Math.min(out.length, at + 1 + rnd() * 16));
  if (pick === 4) {
    const extra = Uint8Array.from({ length: 1 + Math.floor(rnd() * 40) }, () => Math.floor(rnd() * 256));
    return Uint8Array.of(...out.subarray(0, at), ...extra, ...out.subarray(at));
  }
  return out;
}

const INTERNAL = /undefined|Cannot |is not a function|Invalid array length|call stack|NaN/;
const RUNS = 400;
const sq: Move[] = [[0, 0], [10, 0], [0, 10], [0, 0, 'colorChange'], [-10, 0], [0, -10], [0, 0, 'end']];

const designs: [string, Uint8Array][] = [
  ['a.dst', dst(sq, { ST: '7', '+X': '10' })],
  ['a.exp', expRecords(sq).done()],
  ['a.jef', jef([3, 4], sq, 4)],
  ['a.pes', pes('0060', [1, 2], sq, ['a', 'b', 'c', 'd', '{\\rtf1 notes}'])],
  ['a.hus', husVip('HUS', [0x80, 0x80, 0x84, 0x80, 0x90], [0, 5, 0, 5, 0], [0, 5, 0, -5, 0], [1, 2])],
  ['a.vip', husVip('VIP', [0x80, 0x80, 0x80, 0x90], [0, 5, 5, 0], [0, 5, 0, 0], [])],
  ['a.vp3', vp3([{ rgb: [1, 2, 3], stitches: [0, 0, 4, 4, 0x80, 0x03] }, { rgb: [4, 5, 6], stitches: [1, 1] }], 'notes')],
];

describe('mutated files', () => {
  it.each(designs)('%s gives a design or an embroidery error', (name, base) => {
    const rnd = random(name.length * 7919 + base.length);
    for (let i = 0; i < RUNS; i++) {
      const bytes = mutate(base, rnd);
      try {
        readEmbroideryDesign(bytes, name);
      } catch (err) {
        expect(err).toBeInstanceOf(EmbroideryReadError);
        expect((err as Error).message).not.toMatch(INTERNAL);
      }
    }
  });

  const charts: [string, Uint8Array, (b: Uint8Array) => unknown][] = [
    ['fixed', pcStitchFixed({ cols: 3, rows: 2, threads: [{ code: '1', name: 'A', rgb: [1, 2, 3] }], cells: [[6, 1, 1]], outline: [[1, 1, 1, 2, 2, 1, 1]], notes: '<b>x</b>' }), readPcStitch],
    [
      'prefixed',
      pcStitchPrefixed({ cols: 2, rows: 2, threads: [{ code: '1', name: 'A', rgb: [1, 2, 3] }], runs: [{ length: 1, colour: 0, kind: 31, parts: [[0, 34]] }, { length: 3, colour: 0 }], outline: [[0, 0, 1, 1, 1, 1, 0]] }),
      readPcStitch,
    ],
    ['ursa', ursa({ cols: 2, rows: 2, colours: [{ code: 'a b', name: 'A', rgb: [1, 2, 3] }], cells: [[1, 0], [0, 1]] }), readUrsa],
  ];

  it.each(charts)('the %s chart gives a chart or its reader error, and the bring-in a refusal', (name, base, read) => {
    const rnd = random(name.length * 104729);
    for (let i = 0; i < RUNS / 2; i++) {
      const bytes = mutate(base, rnd);
      try {
        read(bytes);
      } catch (err) {
        expect(err instanceof PatReadError || err instanceof ChartReadError).toBe(true);
        expect((err as Error).message).not.toMatch(INTERNAL);
      }
      try {
        bringInChartFile(bytes, 'x.pat', { label: 'l', untitled: 'u' }, 'metric');
      } catch (err) {
        expect(err).toBeInstanceOf(ChartFileError);
      }
    }
  });

  it('the stream decoder and the notes converter take any input', () => {
    const rnd = random(42);
    for (let i = 0; i < RUNS; i++) {
      const bytes = Uint8Array.from({ length: Math.floor(rnd() * 300) }, () => Math.floor(rnd() * 256));
      const r = decompressStream(bytes, 0, bytes.length, 1 + Math.floor(rnd() * 5000));
      expect(r.data.length).toBeLessThanOrEqual(5000);
      const pieces = ['{', '}', '\\rtf1', '\\u-5', '\\uc9', '\\bin9', "\\'e9", '<p>', '<!--', '&#x1F600;', 'a', '\\par'];
      const text = Array.from({ length: 50 }, () => pieces[Math.floor(rnd() * pieces.length)]).join('');
      expect(notesFromText(text).length).toBeLessThanOrEqual(8192);
    }
  });
});
