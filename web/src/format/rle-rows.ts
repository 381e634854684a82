// Run-length text of one chart row: runs "<count>x<key>" separated by one space.

export class RleError extends Error {
  override readonly name = 'RleError';
  constructor(
    message: string,
    /** Character index in the row text. */
    readonly position: number,
  ) {
    super(message);
  }
}

export function encodeRleRow(cells: ArrayLike<number>, start: number, count: number): string {
  const parts: string[] = [];
  let i = start;
  const end = start + count;
  while (i < end) {
    const v = cells[i];
    let j = i + 1;
    while (j < end && cells[j] === v) j++;
    parts.push(`${j - i}x${v}`);
    i = j;
  }
  return parts.join(' ');
}

const DIGIT_0 = 48;
const DIGIT_1 = 49;
const DIGIT_9 = 57;
const SPACE = 32;
const LETTER_X = 120;
const MAX_KEY = 65535;

/** Fills `cols` cells of `target` from `start`; throws RleError on any deviation from the grammar. */
export function decodeRleRow(text: string, target: Uint16Array | number[], start: number, cols: number): void {
  const n = text.length;
  if (n === 0) throw new RleError('empty row', 0);
  let pos = 0;
  let filled = 0;
  for (;;) {
    const runStart = pos;
    let c = text.charCodeAt(pos);
    if (!(c >= DIGIT_1 && c <= DIGIT_9)) throw new RleError('expected a run count 1-9 followed by digits', pos);
    let count = 0;
    while (pos < n && (c = text.charCodeAt(pos)) >= DIGIT_0 && c <= DIGIT_9) {
      if (count <= cols) count = count * 10 + (c - DIGIT_0);
      pos++;
    }
    if (pos >= n || text.charCodeAt(pos) !== LETTER_X) throw new RleError('expected "x" after count', pos);
    pos++;
    const keyStart = pos;
    c = pos < n ? text.charCodeAt(pos) : -1;
    if (!(c >= DIGIT_0 && c <= DIGIT_9)) throw new RleError('expected a palette key after "x"', pos);
    let key = 0;
    if (c === DIGIT_0) {
      pos++;
      const next = pos < n ? text.charCodeAt(pos) : -1;
      if (next >= DIGIT_0 && next <= DIGIT_9) throw new RleError('leading zero in key', keyStart);
    } else {
      while (pos < n && (c = text.charCodeAt(pos)) >= DIGIT_0 && c <= DIGIT_9) {
        if (key <= MAX_KEY) key = key * 10 + (c - DIGIT_0);
        pos++;
      }
      if (key > MAX_KEY) throw new RleError('palette key above 65535', keyStart);
    }
    if (filled + count > cols) throw new RleError(`runs exceed ${cols} cells`, runStart);
    target.fill(key, start + filled, start + filled + count);
    filled += count;
    if (pos === n) break;
    if (text.charCodeAt(pos) !== SPACE || pos + 1 === n) {
      throw new RleError('expected a single space between runs', pos);
    }
    pos++;
  }
  if (filled !== cols) throw new RleError(`runs cover ${filled} cells, expected ${cols}`, n);
}
