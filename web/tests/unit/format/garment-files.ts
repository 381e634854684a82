// Garment files for tests: a three-piece garment, ways to damage one entry,
// and the write input a read garment gives back.

import type { ChartReadResult } from '../../../src/format/chart-archive';
import type { GarmentDocument, GarmentPieceInput, ReadablePieceInput } from '../../../src/format/garment-types';
import { readZipDirectory } from '../../../src/format/zip-reader';
import { makeChart } from './fixtures';
import { set32, text } from './zip-builder';

export function threePieceGarment(): Omit<GarmentDocument, 'pieces'> & { pieces: ReadablePieceInput[] } {
  const back = makeChart(6, 4);
  const front = makeChart(5, 3);
  front.meta.title = 'Front';
  const sleeve = makeChart(4, 4);
  sleeve.meta.title = 'Sleeve';
  return {
    id: 'g-1',
    title: 'Beanie · M',
    activePiece: 'front',
    extensions: { 'quillora.patternMaker': { garmentId: 'hat', size: 'M' } },
    thumbnail: new Uint8Array(40).fill(7),
    pieces: [
      { key: 'back', name: 'Back', pattern: back, assets: new Map([['a.png', new Uint8Array(30).fill(1)]]), extraEntries: new Map([['notes/x.txt', text('root extra')]]) },
      { key: 'front', name: 'Front', pattern: front, extraEntries: new Map([['timelapse/journal.json', text('[1,2]')]]) },
      { key: 'sleeve', name: 'Sleeve', pattern: sleeve, assets: new Map([['s.png', new Uint8Array(20).fill(2)]]) },
    ],
  };
}

/** Breaks the stored checksum of one entry, in its local header and its directory record. */
export function breakChecksum(bytes: Uint8Array, name: string): Uint8Array {
  const out = bytes.slice();
  const entry = readZipDirectory(out, 65535, Number.MAX_SAFE_INTEGER).entries.find((e) => e.name === name);
  if (!entry) throw new Error(`no entry ${name}`);
  set32(out, entry.localOffset + 14, entry.crc ^ 0x5a5a5a5a);
  set32(out, entry.offset + 16, entry.crc ^ 0x5a5a5a5a);
  return out;
}

/** What a save of the read garment hands the writer, unchanged. */
export function writeInputOf(read: ChartReadResult): GarmentDocument {
  const garment = read.garment!;
  return {
    id: garment.manifest.id,
    title: garment.manifest.title,
    activePiece: garment.manifest.activePiece,
    extensions: garment.manifest.extensions,
    thumbnail: read.thumbnail,
    pieces: garment.pieces.map((p): GarmentPieceInput =>
      p.status === 'ok'
        ? { key: p.key, name: p.name, pattern: p.pattern, assets: p.assets, extraEntries: p.extraEntries }
        : { key: p.key, name: p.name, damaged: p.damaged, raw: p.raw },
    ),
  };
}
