// A small DST embroidery design for the photo-screen checks: three colour
// blocks, each a square of 9-unit stitches, then the end record.

const STITCH = 0x03, COLOR_CHANGE = 0xc3, END = 0xf3;
// +9 x, +9 y, -9 x, -9 y as DST's first record byte.
const SQUARE = [0x04, 0x20, 0x08, 0x10];

export function dstSquares(blocks = 3) {
  const header = Buffer.alloc(512, 0x20);
  header.write('LA:Rose\r', 0, 'latin1');
  header[8] = 0x1a;
  const records = [];
  for (let b = 0; b < blocks; b++) {
    if (b > 0) records.push(0, 0, COLOR_CHANGE);
    for (const b0 of SQUARE) records.push(b0, 0, STITCH);
  }
  records.push(0, 0, END);
  return Buffer.concat([header, Buffer.from(records)]);
}

// Run as a script: writes the design to the path given.
if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split('/').pop()) && process.argv[2]) {
  const { writeFileSync } = await import('node:fs');
  writeFileSync(process.argv[2], dstSquares());
}
