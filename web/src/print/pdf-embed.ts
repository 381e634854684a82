/**
 * Writing the resources a file's pages used: each print font as a subset
 * Type0 font with widths and a ToUnicode map, each block of 256 chart
 * symbols as a Type 3 font of their outlines, and each picture once.
 */
import { CHART_SYMBOLS } from '../render/symbols';
import { parseSvgPath } from '../render/svg-path';
import { streamBody, type Deflate, type PdfObjectTable } from './pdf-objects';
import type { FontUse, Picture, SymbolChunk } from './pdf-page';
import { fnv1aUnits } from '../core/fnv1a';
import { pdfNumber as n, toUnicodeCMap } from './pdf-text';

const utf8 = (text: string) => new TextEncoder().encode(text);

/** Six capital letters derived from the font's name and its glyphs. */
export function subsetTag(postScriptName: string, glyphIds: readonly number[]): string {
  let h = fnv1aUnits(`${postScriptName}:${glyphIds.join(',')}`);
  let tag = '';
  for (let step = 1; step <= 6; step++) {
    tag += String.fromCharCode(65 + (h % 26));
    h = Math.floor(h / 26) + 7919 * step;
  }
  return tag;
}

/** Runs of consecutive glyph ids: "first [w w …]" each. */
export function widthRuns(ids: readonly number[], width: (id: number) => number): string {
  const runs: string[] = [];
  let i = 0;
  while (i < ids.length) {
    const first = ids[i];
    const widths = [width(first)];
    while (i + 1 < ids.length && ids[i + 1] === ids[i] + 1) widths.push(width(ids[++i]));
    runs.push(`${first} [${widths.join(' ')}]`);
    i++;
  }
  return runs.join(' ');
}

export async function writeTrueTypeFont(objects: PdfObjectTable, use: FontUse, deflate: Deflate | null): Promise<void> {
  const { font } = use;
  const ids = [...use.glyphs.keys()].sort((a, b) => a - b);
  const name = `${subsetTag(font.postScriptName, ids)}+${font.postScriptName}`;
  const scale = (v: number) => Math.round((v * 1000) / font.metrics.unitsPerEm);
  const m = font.metrics;

  const file = objects.alloc();
  objects.set(file, await streamBody('', font.subset(ids), deflate));
  const descriptor = objects.alloc();
  const flags = 4 + (m.fixedPitch ? 1 : 0) + (m.italicAngle !== 0 ? 64 : 0);
  const box = [m.bbox.xMin, m.bbox.yMin, m.bbox.xMax, m.bbox.yMax].map(scale).join(' ');
  objects.set(descriptor, `<< /Type /FontDescriptor /FontName /${name} /Flags ${flags} /FontBBox [${box}]`
    + ` /ItalicAngle ${n(m.italicAngle)} /Ascent ${scale(m.ascender)} /Descent ${scale(m.descender)}`
    + ` /CapHeight ${scale(m.capHeight)} /StemV ${m.weight >= 600 ? 120 : 80} /FontFile2 ${file} 0 R >>`);
  const descendant = objects.alloc();
  objects.set(descendant, `<< /Type /Font /Subtype /CIDFontType2 /BaseFont /${name}`
    + ' /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>'
    + ` /FontDescriptor ${descriptor} 0 R /DW 1000 /W [${widthRuns(ids, (id) => scale(font.advance(id)))}] /CIDToGIDMap /Identity >>`);
  const toUnicode = objects.alloc();
  const entries = ids.filter((id) => id !== 0).map((id) => [id, use.glyphs.get(id)!] as const);
  objects.set(toUnicode, await streamBody('', utf8(toUnicodeCMap(entries, 2)), deflate));
  objects.set(use.objectNumber, `<< /Type /Font /Subtype /Type0 /BaseFont /${name} /Encoding /Identity-H`
    + ` /DescendantFonts [${descendant} 0 R] /ToUnicode ${toUnicode} 0 R >>`);
}

/** A symbol's outline in the glyph box: y flipped to point up, quadratics raised to cubics, filled even-odd. */
export function symbolGlyphProcedure(symbolIndex: number): string {
  const ops = ['100 0 0 0 100 100 d1'];
  const symbol = CHART_SYMBOLS[symbolIndex];
  if (symbol) {
    let cx = 0;
    let cy = 0;
    const p = (x: number, y: number) => `${n(x)} ${n(100 - y)}`;
    for (const c of parseSvgPath(symbol.d)) {
      switch (c.op) {
        case 'M': ops.push(`${p(c.x, c.y)} m`); cx = c.x; cy = c.y; break;
        case 'L': ops.push(`${p(c.x, c.y)} l`); cx = c.x; cy = c.y; break;
        case 'C': ops.push(`${p(c.x1, c.y1)} ${p(c.x2, c.y2)} ${p(c.x, c.y)} c`); cx = c.x; cy = c.y; break;
        case 'Q': {
          const c1x = cx + (2 / 3) * (c.x1 - cx);
          const c1y = cy + (2 / 3) * (c.y1 - cy);
          const c2x = c.x + (2 / 3) * (c.x1 - c.x);
          const c2y = c.y + (2 / 3) * (c.y1 - c.y);
          ops.push(`${p(c1x, c1y)} ${p(c2x, c2y)} ${p(c.x, c.y)} c`);
          cx = c.x; cy = c.y;
          break;
        }
        case 'Z': ops.push('h'); break;
      }
    }
  }
  ops.push('f*');
  return ops.join('\n');
}

export async function writeSymbolFont(objects: PdfObjectTable, chunkNumber: number, chunk: SymbolChunk, deflate: Deflate | null): Promise<void> {
  const codes = [...chunk.codes].sort((a, b) => a - b);
  const procs: string[] = [];
  for (const code of codes) {
    const proc = objects.alloc();
    objects.set(proc, await streamBody('', utf8(symbolGlyphProcedure(chunkNumber * 256 + code)), deflate));
    procs.push(`/s${code} ${proc} 0 R`);
  }
  const toUnicode = objects.alloc();
  const entries = codes.map((code) => [code, String.fromCharCode(0xe000 + chunkNumber * 256 + code)] as const);
  objects.set(toUnicode, await streamBody('', utf8(toUnicodeCMap(entries, 1)), deflate));
  const lowest = codes[0];
  const highest = codes[codes.length - 1];
  const widths: number[] = [];
  for (let code = lowest; code <= highest; code++) widths.push(chunk.codes.has(code) ? 100 : 0);
  objects.set(chunk.objectNumber, `<< /Type /Font /Subtype /Type3 /Name /SY${chunkNumber} /FontBBox [0 0 100 100]`
    + ` /FontMatrix [0.01 0 0 0.01 0 0] /CharProcs << ${procs.join(' ')} >>`
    + ` /Encoding << /Type /Encoding /Differences [${codes.map((code) => `${code} /s${code}`).join(' ')}] >>`
    + ` /FirstChar ${lowest} /LastChar ${highest} /Widths [${widths.join(' ')}] /Resources << >> /ToUnicode ${toUnicode} 0 R >>`);
}

export async function writePicture(objects: PdfObjectTable, picture: Picture, deflate: Deflate | null): Promise<void> {
  const common = `/Width ${picture.cols} /Height ${picture.rows}`;
  const interpolate = `/BitsPerComponent 8 /Interpolate ${picture.smooth}`;
  let mask = '';
  if (picture.alpha) {
    const maskObject = objects.alloc();
    objects.set(maskObject, await streamBody(`/Type /XObject /Subtype /Image ${common} /ColorSpace /DeviceGray ${interpolate}`, picture.alpha, deflate));
    mask = ` /SMask ${maskObject} 0 R`;
  }
  objects.set(picture.objectNumber, await streamBody(
    `/Type /XObject /Subtype /Image ${common} /ColorSpace /DeviceRGB ${interpolate}${mask}`, picture.rgb, deflate,
  ));
}
