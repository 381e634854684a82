// HUS and VIP: a 42-byte header, a HUS palette (VIP's colours are not read),
// and three compressed streams of commands, x moves and y moves.
import { checkCount, hex2, need, s8, u16le, u32le } from '../bytes';
import { DESIGN_CAPS, MAX_STITCH_RECORDS, fail, readWith, type ReaderOutput, type Thread } from './design';
import { decompressStream } from './hus-stream';
import { HUS_PALETTE } from './palettes';

const HEADER = 42;
const INCOMPLETE = 'The compressed stitch streams do not contain the full declared design.';

export function readHusVip(bytes: Uint8Array, format: 'HUS' | 'VIP'): ReaderOutput {
  return readWith(DESIGN_CAPS, (path) => {
    if (bytes.length < HEADER) path.stop('truncated', 'The file is too short to hold a HUS/VIP header.');
    const count = u32le(bytes, 4);
    checkCount('HUS/VIP stitch count', count, MAX_STITCH_RECORDS);
    const colours = u32le(bytes, 8);
    checkCount('HUS/VIP colour count', colours, 1_000);
    const commandsAt = u32le(bytes, 20);
    const xAt = u32le(bytes, 24);
    const yAt = u32le(bytes, 28);
    if (!(HEADER <= commandsAt && commandsAt < xAt && xAt < yAt && yAt < bytes.length)) {
      path.stop('truncated', 'The header’s stream offsets do not describe a readable file.');
    }
    if (count === 0) path.stop('truncated', 'The header says the design has no stitches.');

    const named: Thread[] = [];
    if (format === 'HUS') {
      need(bytes, 'HUS palette', HEADER, 2 * colours);
      if (HEADER + 2 * colours > commandsAt) fail('The HUS palette overlaps its compressed stitch data.');
      for (let k = 0; k < colours; k++) {
        const t = HUS_PALETTE[u16le(bytes, HEADER + 2 * k) % HUS_PALETTE.length]!;
        named.push({ ...t, rgb: { ...t.rgb } });
      }
      path.skips.add('HUS header extension', HEADER + 2 * colours, commandsAt - HEADER - 2 * colours);
    } else {
      path.skips.add('VIP colour/header data', HEADER, commandsAt - HEADER);
      path.warn(
        'noColorData',
        'VIP colours are not read: the bytes where HUS keeps its palette do not hold a VIP palette, and we will not guess a colour a crafter would buy yarn against.',
      );
    }

    const streams = [
      { from: commandsAt, to: xAt, label: 'HUS/VIP commands trailing bytes' },
      { from: xAt, to: yAt, label: 'HUS/VIP x moves trailing bytes' },
      { from: yAt, to: bytes.length, label: 'HUS/VIP y moves trailing bytes' },
    ].map((s) => {
      const result = decompressStream(bytes, s.from, s.to, count);
      if (!result.complete) fail(INCOMPLETE);
      path.skips.add(s.label, s.from + result.consumed, s.to - s.from - result.consumed);
      return result.data;
    });
    const [commands, xs, ys] = streams as [Uint8Array, Uint8Array, Uint8Array];

    for (let i = 0; i < count; i++) {
      if (path.stitches.length >= MAX_STITCH_RECORDS - 1) fail('The HUS/VIP stitch path exceeds the safe record limit.');
      const c = commands[i]!;
      if (c === 0x90) {
        path.add('end');
        break;
      }
      const dx = s8(xs[i]!);
      const dy = s8(ys[i]!);
      if (c === 0x88) {
        path.add('trim');
        if (dx === 0 && dy === 0) continue;
        path.add('jump', dx, dy);
        continue;
      }
      if (c === 0x80) path.add('stitch', dx, dy);
      else if (c === 0x81) path.add('jump', dx, dy);
      else if (c === 0x84) path.add('colorChange', dx, dy);
      else path.stop('truncated', `Stopped at a command byte we do not know (0x${hex2(c)}). The complete stitch path cannot be verified.`);
    }
    if (!path.ended) path.stop('noEndRecord', 'The command stream ran out before an END command.');
    if (format === 'VIP') return { threads: [], hasThreadColors: false };
    if (colours !== path.colorBlocks) fail('The HUS palette count does not match the decoded colour blocks.');
    path.warn('paletteByIndex', 'HUS and VIP store a Husqvarna palette number per block, not a colour. The colours shown are the palette’s published approximations.');
    return { threads: named, hasThreadColors: true };
  });
}
