/**
 * How values are spelled inside a PDF: numbers, colours, hexadecimal glyph
 * strings, information strings, dates and the ToUnicode maps that let readers copy text.
 */

export interface Rgb { r: number; g: number; b: number }

const FRACTION = ['', '.001', '.002', '.003', '.004', '.005', '.006', '.007', '.008', '.009'];

/** To the nearest thousandth without trailing zeros; not finite → "0". */
export function pdfNumber(value: number): string {
  if (!Number.isFinite(value)) return '0';
  // Pages spell hundreds of thousands of numbers: whole thousandths are worked in integers, not through toFixed.
  const thousandths = Math.round(value * 1000);
  if (thousandths === 0) return '0';
  const size = Math.abs(thousandths);
  if (size > Number.MAX_SAFE_INTEGER) {
    const rounded = thousandths / 1000;
    // toFixed switches to exponent form from 1e21 on, which PDF cannot read.
    if (Math.abs(rounded) >= 1e21) return BigInt(rounded).toString();
    return String(rounded);
  }
  const whole = Math.floor(size / 1000);
  let fraction = size - whole * 1000;
  const sign = thousandths < 0 ? '-' : '';
  if (fraction === 0) return sign + whole;
  if (fraction < 10) return sign + whole + FRACTION[fraction]!;
  let digits = 3;
  while (fraction % 10 === 0) { fraction /= 10; digits--; }
  return `${sign}${whole}.${String(fraction).padStart(digits, '0')}`;
}

/**
 * Colours repeat on every page; their spelled forms are kept by value. A cache
 * of values computed from their keys alone: filling it changes no output.
 */
const COLOUR_TEXT = new Map<number, string>();
const COLOUR_CACHE_LIMIT = 4096;

export function pdfColour(colour: Rgb): string {
  const { r, g, b } = colour;
  const packed = Number.isInteger(r) && Number.isInteger(g) && Number.isInteger(b) && r >= 0 && g >= 0 && b >= 0 && r < 256 && g < 256 && b < 256
    ? (r << 16) | (g << 8) | b : -1;
  let text = packed >= 0 ? COLOUR_TEXT.get(packed) : undefined;
  if (text === undefined) {
    text = `${pdfNumber(r / 255)} ${pdfNumber(g / 255)} ${pdfNumber(b / 255)}`;
    if (packed >= 0) {
      if (COLOUR_TEXT.size >= COLOUR_CACHE_LIMIT) COLOUR_TEXT.clear();
      COLOUR_TEXT.set(packed, text);
    }
  }
  return text;
}

export const hex = (value: number, digits: number): string => value.toString(16).toUpperCase().padStart(digits, '0');

/** A text as a UTF-16 string with its byte-order mark, in hexadecimal. */
export function pdfInfoString(text: string): string {
  let out = '<FEFF';
  for (let i = 0; i < text.length; i++) out += hex(text.charCodeAt(i), 4);
  return `${out}>`;
}

export function pdfDate(date: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  const stamp = `${String(date.getUTCFullYear()).padStart(4, '0')}${two(date.getUTCMonth() + 1)}${two(date.getUTCDate())}`
    + `${two(date.getUTCHours())}${two(date.getUTCMinutes())}${two(date.getUTCSeconds())}`;
  return `(D:${stamp}Z)`;
}

/** Text drawn invisibly in the standard Helvetica: printable ASCII only, with the string delimiters escaped. */
export function pdfLiteralString(text: string): string {
  let out = '(';
  for (const ch of text) {
    const c = ch.codePointAt(0)!;
    if (c < 0x20 || c > 0x7e) out += '?';
    else if (ch === '\\' || ch === '(' || ch === ')') out += `\\${ch}`;
    else out += ch;
  }
  return `${out})`;
}

/** A ToUnicode map from codes of 2 or 1 bytes to the characters they draw. */
export function toUnicodeCMap(entries: readonly (readonly [number, string])[], codeBytes: 1 | 2): string {
  const digits = codeBytes * 2;
  const lines = [
    '/CIDInit /ProcSet findresource begin',
    '12 dict begin',
    'begincmap',
    '/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def',
    '/CMapName /Adobe-Identity-UCS def',
    '/CMapType 2 def',
    '1 begincodespacerange',
    codeBytes === 2 ? '<0000> <FFFF>' : '<00> <FF>',
    'endcodespacerange',
  ];
  for (let i = 0; i < entries.length; i += 100) {
    const block = entries.slice(i, i + 100);
    lines.push(`${block.length} beginbfchar`);
    for (const [code, text] of block) {
      let units = '';
      for (let k = 0; k < text.length; k++) units += hex(text.charCodeAt(k), 4);
      lines.push(`<${hex(code, digits)}> <${units}>`);
    }
    lines.push('endbfchar');
  }
  lines.push('endcmap', 'CMapName currentdict /CMap defineresource pop', 'end', 'end');
  return lines.join('\n');
}
