// Reading an embroidery design: recognising the format, running its reader
// and verifying the stitch path before anyone trusts it.
import { latin1 } from '../bytes';
import {
  EmbroideryReadError,
  MAX_COLOR_CHANGES,
  MAX_EMBROIDERY_BYTES,
  MAX_STITCH_RECORDS,
  MAX_UNITS,
  type EmbroideryDesign,
  type EmbroideryFormat,
  type ReaderOutput,
} from './design';
import { readDst } from './dst';
import { readExp, readJef } from './exp-jef';
import { readHusVip } from './hus-vip';
import { readPes } from './pes';
import { readVp3 } from './vp3';

const BY_EXTENSION: Readonly<Record<string, EmbroideryFormat>> = {
  dst: 'DST', pes: 'PES', pec: 'PES', jef: 'JEF', vp3: 'VP3', hus: 'HUS', exp: 'EXP', vip: 'VIP',
};

/** The extensions the photo screen's picker offers for designs. */
export const EMBROIDERY_EXTENSIONS: readonly string[] = ['dst', 'pes', 'jef', 'vp3', 'hus', 'exp', 'vip', 'pec'];

export function recogniseEmbroidery(bytes: Uint8Array, fileName: string): { format: EmbroideryFormat; detectedBy: 'magic' | 'extension' } | null {
  const head = latin1(bytes, 0, Math.min(8, bytes.length));
  if (head.startsWith('#PES') || head.startsWith('#PEC')) return { format: 'PES', detectedBy: 'magic' };
  if (head.startsWith('%vsm%') && head[5] === '\0') return { format: 'VP3', detectedBy: 'magic' };
  const magic = bytes.length >= 4 ? ((bytes[0]! << 24) | (bytes[1]! << 16) | (bytes[2]! << 8) | bytes[3]!) >>> 0 : 0;
  if (magic === 0x5dfcc800) return { format: 'HUS', detectedBy: 'magic' };
  if (magic === 0x5dfc9001) return { format: 'VIP', detectedBy: 'magic' };
  const dot = fileName.lastIndexOf('.');
  const ext = dot >= 0 ? fileName.slice(dot + 1).toLowerCase() : '';
  return Object.hasOwn(BY_EXTENSION, ext) ? { format: BY_EXTENSION[ext]!, detectedBy: 'extension' } : null;
}

function runReader(format: EmbroideryFormat, bytes: Uint8Array): ReaderOutput {
  switch (format) {
    case 'DST':
      return readDst(bytes);
    case 'EXP':
      return readExp(bytes);
    case 'JEF':
      return readJef(bytes);
    case 'PES':
      return readPes(bytes);
    case 'HUS':
    case 'VIP':
      return readHusVip(bytes, format);
    case 'VP3':
      return readVp3(bytes);
  }
}

const UNVERIFIABLE = new Set(['truncated', 'capped', 'noEndRecord']);
const OUT_OF_RANGE = 'The stitch path contains coordinates or a stitch count outside the safe range.';

/** Reads a design file into a verified design record; fails with `EmbroideryReadError`. Pure: runs in a worker too. */
export function readEmbroideryDesign(bytes: Uint8Array, fileName: string): EmbroideryDesign {
  if (bytes.length > MAX_EMBROIDERY_BYTES) throw new EmbroideryReadError('tooBig', 'Embroidery files are limited to 32 MB.');
  const recognised = recogniseEmbroidery(bytes, fileName);
  if (!recognised) throw new EmbroideryReadError('unknownFormat', 'Not an embroidery design we can read.');
  let output: ReaderOutput;
  try {
    output = runReader(recognised.format, bytes);
  } catch (err) {
    if (err instanceof EmbroideryReadError) throw err;
    const message = err instanceof Error && err.message !== '' ? err.message : 'The embroidery file could not be read safely.';
    throw new EmbroideryReadError('corrupt', message);
  }
  const { path } = output;
  const bad = path.warnings.find((w) => UNVERIFIABLE.has(w.kind));
  if (bad) throw new EmbroideryReadError('corrupt', `The stitch path could not be verified. ${bad.detail}`);
  if (path.stitches.length > MAX_STITCH_RECORDS + 1) throw new EmbroideryReadError('corrupt', OUT_OF_RANGE);
  let stitches = 0;
  for (const s of path.stitches) {
    if (!Number.isFinite(s.x) || !Number.isFinite(s.y) || Math.abs(s.x) > MAX_UNITS || Math.abs(s.y) > MAX_UNITS) {
      throw new EmbroideryReadError('corrupt', OUT_OF_RANGE);
    }
    if (s.cmd === 'stitch') stitches++;
  }
  if (stitches === 0) throw new EmbroideryReadError('empty', 'There are no stitches in this design.');
  return {
    format: recognised.format,
    stitches: path.stitches,
    threads: output.threads,
    colorBlocks: Math.min(path.colorBlocks, MAX_COLOR_CHANGES + 1),
    hasThreadColors: output.hasThreadColors,
    warnings: path.warnings,
    skippedSections: path.skips.sections,
    ...(output.notes !== undefined ? { notes: output.notes } : {}),
    detectedBy: recognised.detectedBy,
  };
}

export interface DesignInfo {
  format: EmbroideryFormat;
  notes?: string;
  skippedSections?: EmbroideryDesign['skippedSections'];
  stitchCount: number;
  widthMm: number;
  heightMm: number;
  colorBlocks: number;
  colorsFromFile: boolean;
  warnings: EmbroideryDesign['warnings'];
  detectedBy: 'magic' | 'extension';
}

/** The extent of every record but `end`, in units. */
export function designExtent(design: Pick<EmbroideryDesign, 'stitches'>): { minX: number; maxX: number; minY: number; maxY: number } {
  let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
  for (const s of design.stitches) {
    if (s.cmd === 'end') continue;
    if (s.x < minX) minX = s.x;
    if (s.x > maxX) maxX = s.x;
    if (s.y < minY) minY = s.y;
    if (s.y > maxY) maxY = s.y;
  }
  if (minX === Infinity) return { minX: 0, maxX: 0, minY: 0, maxY: 0 };
  return { minX, maxX, minY, maxY };
}

/** What the photo screen is told about a design. */
export function designInfo(design: EmbroideryDesign): DesignInfo {
  const e = designExtent(design);
  const mm = (units: number) => Math.round(units) / 10;
  return {
    format: design.format,
    ...(design.notes !== undefined ? { notes: design.notes } : {}),
    ...(design.skippedSections.length > 0 ? { skippedSections: design.skippedSections } : {}),
    stitchCount: design.stitches.reduce((n, s) => n + (s.cmd === 'stitch' ? 1 : 0), 0),
    widthMm: mm(e.maxX - e.minX),
    heightMm: mm(e.maxY - e.minY),
    colorBlocks: design.colorBlocks,
    colorsFromFile: design.hasThreadColors,
    warnings: design.warnings,
    detectedBy: design.detectedBy,
  };
}
