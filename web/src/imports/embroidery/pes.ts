// PES and bare PEC: an optional PES header (with the notes among its texts)
// pointing at the PEC block, whose palette numbers and stitch block follow.
import { checkCount, latin1, need, u24le, u32le } from '../bytes';
import { notesFromText } from '../notes-text';
import { FILE_CAPS, fail, readWith, type PathBuilder, type ReaderOutput, type Thread } from './design';
import { PEC_PALETTE } from './palettes';

const METADATA_VERSIONS = new Set(['0040', '0050', '0055', '0056', '0060', '0070', '0080', '0090', '0100']);

function pesNotes(bytes: Uint8Array, pec: number, path: PathBuilder): string | undefined {
  let at = 16;
  const texts: string[] = [];
  try {
    for (let k = 0; k < 5; k++) {
      need(bytes, 'PES metadata', at, 1);
      const size = bytes[at]!;
      need(bytes, 'PES metadata', at + 1, size);
      if (at + 1 + size > pec) fail('PES metadata overlaps PEC data.');
      texts.push(latin1(bytes, at + 1, at + 1 + size));
      at += 1 + size;
    }
  } catch {
    path.skips.add('PES unreadable optional metadata/header', 12, pec - 12);
    return undefined;
  }
  path.skips.add('PES object/thread header', at, pec - at);
  const notes = notesFromText(texts[4]!);
  return notes === '' ? undefined : notes;
}

/** Reads one coordinate of a PEC stitch; null when the block has run out. */
function pecValue(bytes: Uint8Array, at: number, end: number): { value: number; size: number; trim: boolean; jump: boolean } | null {
  if (at >= end) return null;
  const b0 = bytes[at]!;
  if ((b0 & 0x80) === 0) return { value: b0 > 63 ? b0 - 128 : b0, size: 1, trim: false, jump: false };
  if (at + 1 >= end) return null;
  const raw = ((b0 & 0x0f) << 8) | bytes[at + 1]!;
  return { value: raw & 0x800 ? raw - 4096 : raw, size: 2, trim: (b0 & 0x20) !== 0, jump: (b0 & 0x10) !== 0 };
}

function readPecStitches(bytes: Uint8Array, from: number, end: number, path: PathBuilder): void {
  let i = from;
  while (i + 2 <= end) {
    const b0 = bytes[i]!;
    const b1 = bytes[i + 1]!;
    if (b0 === 0xff && b1 === 0x00) {
      path.add('end');
      path.skips.add('PEC data after END inside stitch block', i + 2, end - i - 2);
      return;
    }
    if (b0 === 0xfe && b1 === 0xb0) {
      if (i + 2 >= end) fail('A PEC colour-change record is incomplete.');
      path.add('colorChange');
      i += 3;
      continue;
    }
    const x = pecValue(bytes, i, end);
    const y = x ? pecValue(bytes, i + x.size, end) : null;
    if (!x || !y) break;
    i += x.size + y.size;
    if (x.trim || y.trim) path.add('trim');
    path.add(x.jump || y.jump || x.trim || y.trim ? 'jump' : 'stitch', x.value, -y.value);
  }
  if (i + 1 === end && bytes[i] === 0xff) {
    path.add('end');
    return;
  }
  path.stop('noEndRecord', 'The stitch data ran out before an END marker.');
}

export function readPes(bytes: Uint8Array): ReaderOutput {
  return readWith(FILE_CAPS, (path) => {
    const magic = latin1(bytes, 0, Math.min(8, bytes.length));
    let pec = 0;
    let notes: string | undefined;
    if (magic === '#PEC0001') pec = 8;
    else if (magic.startsWith('#PES')) {
      if (bytes.length < 12) path.stop('truncated', 'The file is too short to hold a PES header.');
      pec = u32le(bytes, 8);
      if (pec < 12) fail('The PES header points into itself for the PEC block.');
      if (pec + 528 > bytes.length) path.stop('truncated', 'The header points past the end of the file for its stitch data.');
      const version = magic.slice(4, 8);
      if (METADATA_VERSIONS.has(version)) notes = pesNotes(bytes, pec, path);
      else path.skips.add('PES version-specific header', 12, pec - 12);
    } else path.stop('truncated', 'The file does not start with a PES or PEC signature.');
    if (pec + 528 > bytes.length) path.stop('truncated', 'The header points past the end of the file for its stitch data.');

    const countByte = bytes[pec + 48]!;
    const colours = countByte === 255 ? 0 : countByte + 1;
    checkCount('PEC colour count', colours, 1_000);
    need(bytes, 'PEC palette', pec + 49, colours);
    const threads: Thread[] = [];
    for (let k = 0; k < colours; k++) {
      const number = bytes[pec + 49 + k]!;
      const index = number % PEC_PALETTE.length;
      if (index === 0) fail(`The PEC palette contains an unknown colour index ${number}.`);
      const t = PEC_PALETTE[index]!;
      threads.push({ ...t, rgb: { ...t.rgb } });
    }
    need(bytes, 'PEC stitch-block length', pec + 514, 3);
    const length = u24le(bytes, pec + 514);
    need(bytes, 'PEC stitch block', pec + 512, length);
    if (length < 16) fail('The PEC stitch-block length cannot hold its header.');
    const end = pec + 512 + length;
    readPecStitches(bytes, pec + 528, end, path);
    path.skips.add('PEC preview/trailing data', end, bytes.length - end);
    if (colours !== path.colorBlocks) fail('The PEC palette does not match the decoded colour blocks.');
    path.warn('paletteByIndex', 'PES stores a Brother palette number per block, not a colour. The colours shown are the palette’s published approximations.');
    return { threads, hasThreadColors: true, ...(notes !== undefined ? { notes } : {}) };
  });
}
