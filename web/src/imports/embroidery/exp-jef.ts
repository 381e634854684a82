// EXP and JEF: 2-byte stitch records with 0x80-led control records; JEF puts
// a header with the Janome palette numbers in front.
import { checkCount, hex2, i32le, need, s8, u32le } from '../bytes';
import { FILE_CAPS, fail, readWith, type PathBuilder, type ReaderOutput, type Thread } from './design';
import { JEF_PALETTE } from './palettes';

/** A plain 2-byte stitch at `i`; the offset after it. */
function plainStitch(bytes: Uint8Array, i: number, path: PathBuilder): number {
  if (i + 1 >= bytes.length) path.stop('truncated', 'The last EXP stitch record is incomplete.');
  path.add('stitch', s8(bytes[i]!), s8(bytes[i + 1]!));
  return i + 2;
}

export function readExp(bytes: Uint8Array): ReaderOutput {
  return readWith(FILE_CAPS, (path) => {
    path.warn('noColorData', 'An EXP file carries stitches and stops only — it has no thread colours in it.');
    let i = 0;
    while (i < bytes.length) {
      if (bytes[i] !== 0x80) {
        i = plainStitch(bytes, i, path);
        continue;
      }
      if (i + 4 > bytes.length) path.stop('truncated', 'A control record was cut off at the end of the file.');
      const c = bytes[i + 1]!;
      const dx = s8(bytes[i + 2]!);
      const dy = s8(bytes[i + 3]!);
      i += 4;
      if (c === 0x80) path.add('trim');
      else if (c === 0x04) path.add('jump', dx, dy);
      else if (c === 0x01) {
        path.add('colorChange');
        if (dx !== 0 || dy !== 0) path.add('jump', dx, dy);
      } else if (c === 0x02) path.add('stitch', dx, dy);
      else path.stop('truncated', `Stopped at an EXP control byte we do not know (0x${hex2(c)}). The complete stitch path cannot be verified.`);
    }
    path.add('end');
    return { threads: [], hasThreadColors: false };
  });
}

const JEF_HEADER = 116;

function readJefStitches(bytes: Uint8Array, from: number, path: PathBuilder): void {
  let i = from;
  while (i < bytes.length) {
    if (bytes[i] !== 0x80) {
      i = plainStitch(bytes, i, path);
      continue;
    }
    if (i + 1 < bytes.length && bytes[i + 1] === 0x10) {
      path.add('end');
      path.skips.add('JEF trailing data', i + 2, bytes.length - i - 2);
      return;
    }
    if (i + 4 > bytes.length) path.stop('truncated', 'A control record was cut off at the end of the file.');
    const c = bytes[i + 1]!;
    const dx = s8(bytes[i + 2]!);
    const dy = s8(bytes[i + 3]!);
    i += 4;
    if (c === 0x02) path.add('jump', dx, dy);
    else if (c === 0x01) path.add('colorChange');
    else path.stop('truncated', `Stopped at a JEF control byte we do not know (0x${hex2(c)}). The complete stitch path cannot be verified.`);
  }
  path.stop('noEndRecord', 'The stitch data ran out before an END record.');
}

export function readJef(bytes: Uint8Array): ReaderOutput {
  return readWith(FILE_CAPS, (path) => {
    if (bytes.length < JEF_HEADER) path.stop('truncated', 'The file is too short to hold a JEF header.');
    const stitchAt = u32le(bytes, 0);
    const colours = u32le(bytes, 24);
    checkCount('JEF colour count', colours, 1_000);
    need(bytes, 'JEF stitch data', stitchAt, 2);
    if (stitchAt < JEF_HEADER + 4 * colours) fail('The JEF palette overlaps the stitch data.');
    need(bytes, 'JEF palette', JEF_HEADER, 4 * colours);
    path.skips.add('JEF header extension', JEF_HEADER + 4 * colours, stitchAt - JEF_HEADER - 4 * colours);
    const named: (Thread | null)[] = [];
    for (let k = 0; k < colours; k++) {
      const number = Math.abs(i32le(bytes, JEF_HEADER + 4 * k));
      if (number === 0) {
        named.push(null);
        continue;
      }
      const index = number % JEF_PALETTE.length;
      if (index === 0) fail(`The JEF palette contains an unknown colour index ${number}.`);
      named.push(JEF_PALETTE[index]!);
    }
    readJefStitches(bytes, stitchAt, path);
    if (colours !== path.colorBlocks) fail('The JEF palette count does not match the decoded colour blocks.');
    if (named.includes(null)) {
      path.warn('noColorData', 'At least one colour block points at Janome palette index 0 ("no thread"), which the machine treats as a pause, not a colour.');
    }
    const threads = named.filter((t): t is Thread => t !== null);
    if (threads.length === path.colorBlocks) {
      path.warn('paletteByIndex', 'JEF stores a Janome palette number per block, not a colour. The colours shown are the palette’s published approximations.');
      return { threads: threads.map((t) => ({ ...t, rgb: { ...t.rgb } })), hasThreadColors: true };
    }
    if (threads.length > 0) {
      path.warn(
        'headerMismatch',
        `The file names ${threads.length} thread(s) but the stitch data has ${path.colorBlocks} colour block(s); the named colours were not used.`,
      );
    }
    return { threads: [], hasThreadColors: false };
  });
}
