import { describe, expect, it } from 'vitest';
import {
  EmbroideryReadError,
  designInfo,
  drawDesign,
  drawDesignChecked,
  embroideryErrorFromText,
  embroideryErrorText,
  readEmbroideryDesign,
} from '../../../src/imports';
import { decompressStream } from '../../../src/imports/embroidery/hus-stream';
import { compress, dst, expRecords, husVip, jef, pes, vp3, type Move } from './writers/embroidery';
import { Bytes } from './writers/bytes';

function refusal(run: () => unknown): EmbroideryReadError {
  try {
    run();
  } catch (err) {
    if (err instanceof EmbroideryReadError) return err;
    throw err;
  }
  throw new Error('expected a refusal');
}

const square: Move[] = [[0, 0, 'stitch'], [10, 0], [0, 10], [-10, 0], [0, -10]];

describe('recognising a design', () => {
  it('believes the magic over the extension, then the extension', () => {
    const asPes = readEmbroideryDesign(pes('0001', [20], [...square, [0, 0, 'end']]), 'flower.dst');
    expect(asPes.format).toBe('PES');
    expect(asPes.detectedBy).toBe('magic');
    const asDst = readEmbroideryDesign(dst([...square, [0, 0, 'end']]), 'FLOWER.DST');
    expect(asDst.format).toBe('DST');
    expect(asDst.detectedBy).toBe('extension');
  });

  it('refuses an unknown file, a file named after an inherited property and a file over 32 MB', () => {
    expect(refusal(() => readEmbroideryDesign(new Uint8Array(10), 'a.txt')).kind).toBe('unknownFormat');
    expect(refusal(() => readEmbroideryDesign(new Uint8Array(10), 'a.__proto__')).kind).toBe('unknownFormat');
    expect(refusal(() => readEmbroideryDesign(new Uint8Array(10), 'a.constructor')).message).toBe('Not an embroidery design we can read.');
    const big = refusal(() => readEmbroideryDesign(new Uint8Array(33_554_433), 'a.dst'));
    expect([big.kind, big.message]).toEqual(['tooBig', 'Embroidery files are limited to 32 MB.']);
  });
});

describe('DST', () => {
  it('reads moves, believes the stitches over a header ST that disagrees, and records unknown fields', () => {
    const d = readEmbroideryDesign(dst([...square, [50, -40, 'jump'], [1, 1], [0, 0, 'colorChange'], [2, 2], [0, 0, 'end']], { LA: 'x', ST: '99', ZZ: 'odd' }, [1, 2, 3, 4]), 'a.dst');
    expect(d.stitches.map((s) => [s.x, s.y, s.cmd]).slice(0, 7)).toEqual([
      [0, 0, 'stitch'], [10, 0, 'stitch'], [10, 10, 'stitch'], [0, 10, 'stitch'], [0, 0, 'stitch'], [50, -40, 'jump'], [51, -39, 'stitch'],
    ]);
    expect(d.colorBlocks).toBe(2);
    const mismatch = d.warnings.find((w) => w.kind === 'headerMismatch');
    expect(mismatch?.detail).toBe(
      'The header says ST:99; the file holds 10 records through END (7 stitches, 1 jumps, 1 colour changes, 1 end). DST writers do not agree on what ST counts; the stitches themselves are unaffected.',
    );
    expect(d.warnings.some((w) => w.kind === 'noColorData')).toBe(true);
    expect(d.skippedSections.map((s) => s.type)).toEqual(['DST header field ZZ', 'DST trailing data']);
    expect(d.skippedSections[1]!.size).toBe(4);
  });

  it('refuses a path without an end record with the exact reason', () => {
    const e = refusal(() => readEmbroideryDesign(dst(square), 'a.dst'));
    expect(e.kind).toBe('corrupt');
    expect(e.message).toBe('The stitch path could not be verified. The stitch data ran out before an END record.');
  });

  it('opens 999 colour changes and refuses 1,000', () => {
    const withChanges = (n: number): Move[] => [...square, ...Array.from({ length: n }, () => [0, 0, 'colorChange'] as Move), [0, 0, 'end']];
    expect(readEmbroideryDesign(dst(withChanges(999)), 'a.dst').colorBlocks).toBe(1000);
    expect(refusal(() => readEmbroideryDesign(dst(withChanges(1000)), 'a.dst')).message).toBe(
      'The stitch path could not be verified. More than 1000 colour changes; the rest of the file was not read.',
    );
  });

  it('stops at the safety window with the record number, and refuses bad command bits and a design without stitches', () => {
    const far: Move[] = [[0, 0], ...Array.from({ length: 830 }, () => [121, 0, 'jump'] as Move), [0, 0, 'end']];
    expect(refusal(() => readEmbroideryDesign(dst(far), 'a.dst')).message).toBe(
      'The stitch path could not be verified. Stitch 828 left the ±10000 mm safety window; the rest of the file was not read.',
    );
    const bad = dst([...square, [0, 0, 'end']]);
    bad[512 + 2] = 0;
    expect(refusal(() => readEmbroideryDesign(bad, 'a.dst')).message).toBe('DST stitch record at offset 512 has invalid command bits.');
    expect(refusal(() => readEmbroideryDesign(dst([[5, 5, 'jump'], [0, 0, 'end']]), 'a.dst')).kind).toBe('empty');
  });
});

describe('EXP and JEF', () => {
  it('reads EXP and refuses an unknown control byte and a cut record', () => {
    const b = expRecords([...square, [3, 3, 'jump'], [0, 0, 'colorChange'], [1, 1]]).done();
    const d = readEmbroideryDesign(b, 'a.exp');
    expect(d.stitches.at(-1)!.cmd).toBe('end');
    expect(d.colorBlocks).toBe(2);
    const odd = Uint8Array.of(...b, 0x80, 0x33, 0, 0);
    expect(refusal(() => readEmbroideryDesign(odd, 'a.exp')).message).toContain('Stopped at an EXP control byte we do not know (0x33).');
    expect(refusal(() => readEmbroideryDesign(Uint8Array.of(...b, 0x80, 0x04), 'a.exp')).message).toContain(
      'A control record was cut off at the end of the file.',
    );
    expect(refusal(() => readEmbroideryDesign(Uint8Array.of(...b, 5), 'a.exp')).message).toContain('The last EXP stitch record is incomplete.');
  });

  it('looks JEF colour numbers up modulo 79: 79 is no colour, 80 is entry 1', () => {
    const moves: Move[] = [...square, [0, 0, 'end']];
    expect(refusal(() => readEmbroideryDesign(jef([79], moves), 'a.jef')).message).toBe('The JEF palette contains an unknown colour index 79.');
    const d = readEmbroideryDesign(jef([80], moves, 8), 'a.jef');
    expect(d.threads[0]).toMatchObject({ name: 'Black', code: '002', brand: 'Janome' });
    expect(d.warnings.map((w) => w.kind)).toContain('paletteByIndex');
    expect(d.skippedSections.map((s) => s.type)).toEqual(['JEF header extension']);
  });

  it('uses JEF colours all or nothing and checks the count against the blocks', () => {
    const two: Move[] = [...square, [0, 0, 'colorChange'], [1, 1], [0, 0, 'end']];
    const some = readEmbroideryDesign(jef([3, 0], two), 'a.jef');
    expect([some.hasThreadColors, some.threads.length]).toEqual([false, 0]);
    expect(some.warnings.map((w) => w.kind)).toEqual(expect.arrayContaining(['noColorData', 'headerMismatch']));
    expect(refusal(() => readEmbroideryDesign(jef([3], two), 'a.jef')).message).toBe('The JEF palette count does not match the decoded colour blocks.');
    expect(refusal(() => readEmbroideryDesign(jef([3], two).subarray(0, 100), 'a.jef')).message).toContain(
      'The file is too short to hold a JEF header.',
    );
  });
});

describe('PES and PEC', () => {
  it('opens 3 colours with 2 changes and refuses 3 changes', () => {
    const changes = (n: number): Move[] => [...square, ...Array.from({ length: n }, (_, k) => [[0, 0, 'colorChange'], [k + 1, 1]] as Move[]).flat(), [0, 0, 'end']];
    const d = readEmbroideryDesign(pes('0001', [1, 5, 66], changes(2)), 'a.pes');
    expect(d.threads.map((t) => t.name)).toEqual(['Prussian Blue', 'Red', 'Prussian Blue']);
    expect(refusal(() => readEmbroideryDesign(pes('0001', [1, 5, 66], changes(3)), 'a.pes')).message).toBe(
      'The PEC palette does not match the decoded colour blocks.',
    );
  });

  it('reads long moves with y negated, the notes of a metadata version, and refuses palette entry 0', () => {
    const d = readEmbroideryDesign(pes('0060', [20], [[0, 0], [300, -200], [-5, 7, 'jump'], [1, 1], [0, 0, 'end']], ['n', 'c', 'a', 'k', '<p>Hello&amp;bye</p>']), 'x');
    expect(d.stitches.slice(0, 4).map((s) => [s.x, s.y, s.cmd])).toEqual([[0, 0, 'stitch'], [300, -200, 'stitch'], [295, -193, 'jump'], [296, -192, 'stitch']]);
    expect(d.notes).toBe('\nHello&bye\n');
    expect(refusal(() => readEmbroideryDesign(pes('0001', [65], square.concat([[0, 0, 'end']])), 'a.pes')).message).toBe(
      'The PEC palette contains an unknown colour index 65.',
    );
  });
});

describe('HUS and VIP', () => {
  const cmds = [0x80, 0x80, 0x80, 0x84, 0x80, 0x90];
  const xs = [0, 10, -5, 0, 3, 0];
  const ys = [0, 0, 7, 0, -3, 0];

  it('decompresses the streams and uses the HUS palette by number', () => {
    const d = readEmbroideryDesign(husVip('HUS', cmds, xs, ys, [1, 29 + 3]), 'a.hus');
    expect(d.stitches.map((s) => [s.x, s.y, s.cmd])).toEqual([
      [0, 0, 'stitch'], [10, 0, 'stitch'], [5, 7, 'stitch'], [5, 7, 'colorChange'], [8, 4, 'stitch'], [8, 4, 'end'],
    ]);
    expect(d.threads.map((t) => t.name)).toEqual(['Blue', 'Red']);
  });

  it('gives a VIP design made-up colours', () => {
    const d = readEmbroideryDesign(husVip('VIP', cmds, xs, ys, []), 'a.vip');
    expect(designInfo(d).colorsFromFile).toBe(false);
    expect(d.warnings.map((w) => w.kind)).toContain('noColorData');
  });

  it('refuses a command stream shorter than the stitch count', () => {
    const short = compress([0x80, 0x80, 'end']);
    const streams: [number[], number[], number[]] = [short, compress([...xs, 'end']), compress([...ys, 'end'])];
    const e = refusal(() => readEmbroideryDesign(husVip('HUS', cmds, xs, ys, [1, 2], streams), 'a.hus'));
    expect([e.kind, e.message]).toEqual(['corrupt', 'The compressed stitch streams do not contain the full declared design.']);
  });
});

describe('the HUS/VIP stream code', () => {
  const run = (bytes: number[], count: number) => decompressStream(Uint8Array.from(bytes), 0, bytes.length, count);

  it('copies matches byte by byte, overlapping their own output', () => {
    const r = run(compress([1, 2, { length: 6, distance: 2 }, 'end']), 8);
    expect([...r.data]).toEqual([1, 2, 1, 2, 1, 2, 1, 2]);
    expect(r.complete).toBe(true);
  });

  it.each([
    ['an overflowing code set', compress([1], { codeLengthSymbols: 17 }), 1, 'malformed code-length table'],
    ['a distance before the start', compress([1, { length: 3, distance: 5 }]), 4, 'a match pointed before the start of the design'],
    ['a match past the count', compress([1, { length: 5, distance: 1 }]), 4, 'a match expands beyond the declared stitch count'],
    ['a zero-symbol block', [0, 0, 0], 4, 'a block declared zero elements'],
    ['a header cut short', compress([1, 2, 3]).slice(0, 20), 3, 'a compressed block header ended early'],
  ])('stops at %s', (_name, bytes, count, stop) => {
    const r = run(bytes, count);
    expect(r.stop).toBe(stop);
    expect(r.complete).toBe(false);
  });
});

describe('VP3', () => {
  it('reads blocks with their threads and notes, and refuses a long-stitch terminator alone', () => {
    const d = readEmbroideryDesign(
      vp3([{ rgb: [10, 20, 30], stitches: [0, 0, 5, 5, 0x80, 0x01, 0x01, 0x00, 0xff, 0x00, 0x80, 0x02, 0] }, { rgb: [1, 2, 3], stitches: [2, 2] }], 'Hi'),
      'a.vp3',
    );
    expect(d.stitches.map((s) => [s.x, s.y, s.cmd])).toEqual([
      [0, 0, 'stitch'], [5, -5, 'stitch'], [261, 251, 'stitch'], [0, 0, 'colorChange'], [2, -2, 'stitch'], [2, -2, 'end'],
    ]);
    expect(d.threads.map((t) => t.rgb)).toEqual([{ r: 10, g: 20, b: 30 }, { r: 1, g: 2, b: 3 }]);
    expect(d.notes).toBe('Hi');
    expect(d.skippedSections.map((s) => s.type)).toEqual(['VP3 block padding']);
    expect(refusal(() => readEmbroideryDesign(vp3([{ rgb: [0, 0, 0], stitches: [1, 1, 0x80, 0x02] }]), 'a.vp3')).message).toBe(
      'A VP3 long-stitch terminator has no preceding long stitch; the stitch path cannot be verified.',
    );
  });
});

describe('drawing and the worker boundary', () => {
  it('draws at the asked long edge with margins, stand-in colours and a transparent background', () => {
    const d = readEmbroideryDesign(dst([[0, 0], [100, 0], [0, 50], [0, 0, 'end']]), 'a.dst');
    const p = drawDesign(d, { longEdge: 200, threadWidthUnits: 4 });
    // scale 2 px a unit, brush 8 px, margin 10.
    expect([p.width, p.height]).toEqual([220, 120]);
    expect(p.data[3]).toBe(0);
    const mid = (110 * p.width + 110) * 4;
    expect(p.data[mid + 3]).toBe(255);
  });

  it('refuses a design with no size and a picture over the cap', () => {
    const dot = readEmbroideryDesign(dst([[0, 0], [0, 0], [0, 0, 'end']]), 'a.dst');
    expect(refusal(() => drawDesignChecked(dot)).kind).toBe('noSize');
    const d = readEmbroideryDesign(dst([[0, 0], [100, 100], [0, 0, 'end']]), 'a.dst');
    expect(refusal(() => drawDesign(d, { longEdge: 20_000, threadWidthUnits: 1 })).message).toMatch(/over the 67108864 pixel cap$/);
  });

  it('carries the error kind and reason across as text', () => {
    const e = new EmbroideryReadError('corrupt', `50% done: ${'x'.repeat(400)}`);
    const text = embroideryErrorText(e);
    expect(text.startsWith('embroidery:corrupt:50%25')).toBe(true);
    const back = embroideryErrorFromText(text) as EmbroideryReadError;
    expect(back.kind).toBe('corrupt');
    expect(back.message).toBe(e.message.slice(0, 300));
    expect(embroideryErrorText(new EmbroideryReadError('noSize', 'x'))).toBe('embroidery:noSize');
    expect(embroideryErrorFromText('embroidery:__proto__')).not.toBeInstanceOf(EmbroideryReadError);
    expect(embroideryErrorFromText('other')).not.toBeInstanceOf(EmbroideryReadError);
  });
});

it('keeps the byte writer honest', () => {
  expect(new Bytes().u16le(0x1234).done()).toEqual(Uint8Array.of(0x34, 0x12));
});
