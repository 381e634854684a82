// Writes a small PCStitch chart (the fixed-width layout) byte for byte:
// 4 × 3 squares in two threads. Usage: node write-pat.mjs <path>
import { writeFileSync } from 'node:fs';

const bytes = [];
const ascii = (text) => { for (const c of text) bytes.push(c.charCodeAt(0)); };
const u16 = (v) => bytes.push(v & 255, (v >> 8) & 255);
const padTo = (n) => { while (bytes.length < n) bytes.push(0); };
const field = (text, size) => { const start = bytes.length; ascii(text); padTo(start + size); };

ascii('PCStitch 7 Pattern File');
padTo(264);
u16(4); u16(3); u16(14); u16(14); bytes.push(255, 255, 255);
padTo(282);
u16(3); ascii('DMC');
u16(5); ascii('Notes');
padTo(bytes.length + 8);
ascii('PCStitch Floss Palette!!!}');
padTo(bytes.length + 3);
u16(2);
for (const [code, name, rgb] of [['321', 'Red', [200, 20, 30]], ['820', 'Blue', [10, 20, 150]]]) {
  const start = bytes.length;
  field('DMC', 3); field('DMC Cotton', 30); field(code, 10); field(name, 30);
  padTo(start + 77); bytes.push(...rgb);
  padTo(start + 199); field(name, 30); bytes.push(...rgb);
  padTo(start + 233); field(code, 10);
  padTo(start + 250);
}
for (const [count, index, type] of [[3, 1, 1], [3, 255, 255], [6, 2, 1]]) { u16(count); bytes.push(index, type); }
u16(0); bytes.push(0, 0);
bytes.push(0, 0, 0, 0);
writeFileSync(process.argv[2], Uint8Array.from(bytes));
