// Converting a large WOFF2 (the whole of DejaVu Sans, packed by Debian's
// woff2 tools) and laying out a 400-character line. Peak heap growth of one
// conversion is printed once.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { decompress } from 'brotli/decompress';
import { bench, describe } from 'vitest';
import { openOutlineFont } from '../src/fonts/outlineFont';
import { woff2ToSfnt } from '../src/fonts/woff2';

const source = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const dir = mkdtempSync(join(tmpdir(), 'quillora-fonts-bench-'));
copyFileSync(source, join(dir, 'font.ttf'));
execFileSync('woff2_compress', [join(dir, 'font.ttf')]);
const woff2 = new Uint8Array(readFileSync(join(dir, 'font.woff2')));
const decode = (bytes: Uint8Array, size: number) => decompress(bytes, size);

const before = process.memoryUsage().heapUsed;
const sfnt = woff2ToSfnt(woff2, decode);
console.log(`woff2 ${woff2.length} bytes → ${sfnt.length} bytes, heap growth ${((process.memoryUsage().heapUsed - before) / 1048576).toFixed(1)} MiB`);

const face = openOutlineFont(sfnt, { id: 'bench' });
const line = 'The quick brown fox jumps over the lazy dog. '.repeat(9).slice(0, 400);

describe('fonts', () => {
  bench(`woff2ToSfnt, ${(woff2.length / 1024).toFixed(0)} KiB WOFF2`, () => {
    woff2ToSfnt(woff2, decode);
  });
  bench('layoutLine, 400 characters', () => {
    face.layoutLine(line);
  });
});
