// DST: a 512-byte text header, then 3-byte records of balanced-ternary moves.
import { latin1 } from '../bytes';
import { FILE_CAPS, fail, readWith, type ReaderOutput, type StitchCommand } from './design';

const KNOWN_FIELDS = new Set(['LA', 'ST', 'CO', '+X', '-X', '+Y', '-Y', 'AX', 'AY', 'MX', 'MY', 'PD']);
const HEADER = 512;

const X_BITS: readonly [number, number, number][] = [
  [0, 0, 1], [0, 1, -1], [0, 2, 9], [0, 3, -9], [1, 0, 3], [1, 1, -3], [1, 2, 27], [1, 3, -27], [2, 2, 81], [2, 3, -81],
];
const Y_BITS: readonly [number, number, number][] = [
  [0, 7, 1], [0, 6, -1], [0, 5, 9], [0, 4, -9], [1, 7, 3], [1, 6, -3], [1, 5, 27], [1, 4, -27], [2, 5, 81], [2, 4, -81],
];

/** For each of a record's three bytes, the move every value of that byte contributes: `[byte][value]`. */
function moveTable(bits: readonly [number, number, number][]): Int16Array[] {
  const table = [new Int16Array(256), new Int16Array(256), new Int16Array(256)];
  for (let value = 0; value < 256; value++) {
    for (const [k, bit, v] of bits) if (value & (1 << bit)) table[k]![value]! += v;
  }
  return table;
}
const [X0, X1, X2] = moveTable(X_BITS) as [Int16Array, Int16Array, Int16Array];
const [Y0, Y1, Y2] = moveTable(Y_BITS) as [Int16Array, Int16Array, Int16Array];

function headerFields(bytes: Uint8Array): { fields: Map<string, string>; unknown: { key: string; offset: number; size: number }[] } {
  const text = latin1(bytes, 0, Math.min(HEADER, bytes.length));
  const fields = new Map<string, string>();
  const unknown: { key: string; offset: number; size: number }[] = [];
  let start = 0;
  for (let i = 0; i <= text.length; i++) {
    const ch = text[i];
    if (i < text.length && ch !== '\r' && ch !== '\n' && ch !== '\x1a') continue;
    const line = text.slice(start, i);
    if (line.length >= 3 && line[2] === ':') {
      const key = line.slice(0, 2).trim();
      if (!fields.has(key)) fields.set(key, line.slice(3).trim());
      if (!KNOWN_FIELDS.has(key)) unknown.push({ key, offset: start, size: line.length });
    }
    start = i + 1;
  }
  return { fields, unknown };
}

const headerNumber = (value: string | undefined): number | null => {
  if (value === undefined) return null;
  const bare = value.replace(/ /g, '');
  return /^[+-]?\d+$/.test(bare) ? Number(bare) : null;
};

function commandOf(b2: number): StitchCommand {
  if ((b2 & 0xf3) === 0xf3) return 'end';
  if ((b2 & 0xc3) === 0xc3) return 'colorChange';
  if ((b2 & 0x83) === 0x83) return 'jump';
  if ((b2 & 0x43) === 0x43) return 'stop';
  return 'stitch';
}

export function readDst(bytes: Uint8Array): ReaderOutput {
  const { fields, unknown } = headerFields(bytes);
  return readWith(
    { ...FILE_CAPS, window: (n) => `Stitch ${n} left the ±10000 mm safety window; the rest of the file was not read.` },
    (path) => {
      for (const f of unknown) path.skips.add(`DST header field ${f.key}`, f.offset, f.size);
      const count = bytes.length > HEADER ? Math.floor((bytes.length - HEADER) / 3) : 0;
      const tally = { stitch: 0, jump: 0, colorChange: 0 };
      let records = 0;
      for (let r = 0; r < count; r++) {
        const at = HEADER + r * 3;
        const b0 = bytes[at]!;
        const b1 = bytes[at + 1]!;
        const b2 = bytes[at + 2]!;
        if ((b2 & 3) !== 3) fail(`DST stitch record at offset ${at} has invalid command bits.`);
        const dx = X0[b0]! + X1[b1]! + X2[b2]!;
        const dy = Y0[b0]! + Y1[b1]! + Y2[b2]!;
        const cmd = commandOf(b2);
        path.add(cmd, dx, dy, r + 1);
        records++;
        if (cmd === 'stitch' || cmd === 'jump' || cmd === 'colorChange') tally[cmd]++;
        if (cmd === 'end') {
          path.skips.add('DST trailing data', at + 3, bytes.length - at - 3);
          break;
        }
      }
      const st = headerNumber(fields.get('ST'));
      if (st !== null && st !== records) {
        path.warn(
          'headerMismatch',
          `The header says ST:${st}; the file holds ${records} records through END (${tally.stitch} stitches, ${tally.jump} jumps, ${tally.colorChange} colour changes${path.ended ? ', 1 end' : ''}). DST writers do not agree on what ST counts; the stitches themselves are unaffected.`,
        );
      }
      const extents = ['+X', '-X', '+Y', '-Y'].map((k) => headerNumber(fields.get(k)));
      if (extents.every((v) => v !== null)) {
        const [px, mx, py, my] = extents as number[];
        const w = Math.abs(px!) + Math.abs(mx!);
        const h = Math.abs(py!) + Math.abs(my!);
        let minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (const s of path.stitches) {
          if (s.cmd === 'end') continue;
          minX = Math.min(minX, s.x); maxX = Math.max(maxX, s.x);
          minY = Math.min(minY, s.y); maxY = Math.max(maxY, s.y);
        }
        if (w !== maxX - minX || h !== maxY - minY) {
          path.warn(
            'headerMismatch',
            `The header says the design is ${w}×${h} (0.1 mm); the stitches measure ${maxX - minX}×${maxY - minY}. The stitches are what gets charted.`,
          );
        }
      }
      path.warn('noColorData', 'A DST file carries stitches and stops only — it has no thread colours in it.');
      if (!path.ended) path.stop('noEndRecord', 'The stitch data ran out before an END record.');
      return { threads: [], hasThreadColors: false };
    },
  );
}
