/**
 * The PDF surface of one page: drawing calls become content operators, with
 * colours, line widths and dashes written only when they change, and the
 * fonts, symbols, pictures and transparency levels used are noted in the
 * resources shared by the whole file.
 */
import type { PrintFont } from './print-font';
import type { PageSurface, PrintFontKey, Rgb } from './page-surface';
import { hex, pdfColour, pdfLiteralString, pdfNumber as n } from './pdf-text';

export type PrintFonts = Readonly<Record<PrintFontKey, PrintFont>>;

export interface FontUse {
  font: PrintFont;
  /** Glyph id → the first character drawn with it. */
  glyphs: Map<number, string>;
  objectNumber: number;
}

export interface SymbolChunk { objectNumber: number; codes: Set<number> }

export interface Picture {
  name: string;
  objectNumber: number;
  cols: number;
  rows: number;
  rgb: Uint8Array;
  alpha: Uint8Array | null;
  smooth: boolean;
}

const UNALLOCATED = 0;

export class PdfResources {
  readonly fonts = new Map<PrintFontKey, FontUse>();
  readonly symbolChunks = new Map<number, SymbolChunk>();
  readonly pictures = new Map<Uint8Array, Picture>();
  /** Formatted alpha → state name. */
  readonly alphaStates = new Map<string, string>();
  hiddenText = false;

  constructor(readonly printFonts: PrintFonts) {}

  font(key: PrintFontKey): FontUse | null {
    let use = this.fonts.get(key);
    if (!use) {
      if (!Object.hasOwn(this.printFonts, key)) return null;
      const font = this.printFonts[key];
      use = { font, glyphs: new Map(), objectNumber: UNALLOCATED };
      this.fonts.set(key, use);
    }
    return use;
  }

  symbolChunk(chunk: number): SymbolChunk {
    let entry = this.symbolChunks.get(chunk);
    if (!entry) {
      entry = { objectNumber: UNALLOCATED, codes: new Set() };
      this.symbolChunks.set(chunk, entry);
    }
    return entry;
  }

  picture(buffer: Uint8Array, make: () => Omit<Picture, 'name' | 'objectNumber'>): Picture {
    let picture = this.pictures.get(buffer);
    if (!picture) {
      picture = { ...make(), name: `Im${this.pictures.size + 1}`, objectNumber: UNALLOCATED };
      this.pictures.set(buffer, picture);
    }
    return picture;
  }

  alphaState(alpha: number): string {
    const key = n(alpha);
    let name = this.alphaStates.get(key);
    if (!name) {
      name = `GA${this.alphaStates.size + 1}`;
      this.alphaStates.set(key, name);
    }
    return name;
  }

  /** Gives object numbers to what the last page used for the first time. */
  allocateNew(alloc: () => number): void {
    for (const use of this.fonts.values()) if (use.objectNumber === UNALLOCATED) use.objectNumber = alloc();
    for (const chunk of this.symbolChunks.values()) if (chunk.objectNumber === UNALLOCATED) chunk.objectNumber = alloc();
    for (const picture of this.pictures.values()) if (picture.objectNumber === UNALLOCATED) picture.objectNumber = alloc();
  }
}

const SOLID = '[] 0';

export class PdfPageContent implements PageSurface {
  readonly ops: string[] = [];
  private fill = '';
  private stroke = '';
  private width = -1;
  private dash = SOLID;

  constructor(private readonly pageHeight: number, private readonly resources: PdfResources) {}

  get content(): string { return this.ops.join(''); }

  private flip(y: number): number { return this.pageHeight - y; }

  private setFill(colour: Rgb): void {
    const value = pdfColour(colour);
    if (value !== this.fill) { this.ops.push(`${value} rg\n`); this.fill = value; }
  }

  private setStroke(colour: Rgb, lineWidth: number, dash?: readonly number[]): void {
    const value = pdfColour(colour);
    if (value !== this.stroke) { this.ops.push(`${value} RG\n`); this.stroke = value; }
    if (lineWidth !== this.width) { this.ops.push(`${n(lineWidth)} w\n`); this.width = lineWidth; }
    const pattern = `[${(dash ?? []).map(n).join(' ')}] 0`;
    if (pattern !== this.dash) { this.ops.push(`${pattern} d\n`); this.dash = pattern; }
  }

  /** A fill, see-through when alpha < 1 without touching the remembered fill colour. */
  private filled(path: string, colour: Rgb, alpha: number): void {
    if (alpha < 1) {
      const state = this.resources.alphaState(alpha);
      this.ops.push(`q /${state} gs ${pdfColour(colour)} rg ${path} f Q\n`);
      return;
    }
    this.setFill(colour);
    this.ops.push(`${path} f\n`);
  }

  fillRect(x: number, y: number, w: number, h: number, colour: Rgb, alpha = 1): void {
    if (!(w > 0 && h > 0)) return;
    this.filled(`${n(x)} ${n(this.flip(y + h))} ${n(w)} ${n(h)} re`, colour, alpha);
  }

  strokeRect(x: number, y: number, w: number, h: number, colour: Rgb, lineWidth: number): void {
    this.setStroke(colour, lineWidth);
    this.ops.push(`${n(x)} ${n(this.flip(y + h))} ${n(w)} ${n(h)} re S\n`);
  }

  line(x1: number, y1: number, x2: number, y2: number, colour: Rgb, lineWidth: number, dash?: readonly number[]): void {
    this.setStroke(colour, lineWidth, dash);
    this.ops.push(`${n(x1)} ${n(this.flip(y1))} m ${n(x2)} ${n(this.flip(y2))} l S\n`);
  }

  polygon(points: readonly number[], colour: Rgb, alpha = 1): void {
    if (points.length < 6) return;
    const parts = [`${n(points[0])} ${n(this.flip(points[1]))} m`];
    for (let i = 2; i + 1 < points.length; i += 2) parts.push(`${n(points[i])} ${n(this.flip(points[i + 1]))} l`);
    parts.push('h');
    this.filled(parts.join(' '), colour, alpha);
  }

  text(text: string, x: number, y: number, fontKey: PrintFontKey, size: number, colour: Rgb): void {
    const use = this.resources.font(fontKey);
    if (!use) return;
    let glyphs = '';
    for (const ch of text) {
      const id = use.font.glyphId(ch.codePointAt(0)!);
      if (!use.glyphs.has(id)) use.glyphs.set(id, ch);
      glyphs += hex(id, 4);
    }
    this.setFill(colour);
    this.ops.push(`BT /${fontKey} ${n(size)} Tf 1 0 0 1 ${n(x)} ${n(this.flip(y))} Tm <${glyphs}> Tj ET\n`);
  }

  symbol(symbolIndex: number, x: number, y: number, size: number, colour: Rgb): void {
    if (!(size > 0) || !Number.isInteger(symbolIndex) || symbolIndex < 0) return;
    const chunk = Math.floor(symbolIndex / 256);
    const code = symbolIndex % 256;
    this.resources.symbolChunk(chunk).codes.add(code);
    this.setFill(colour);
    this.ops.push(`BT /SY${chunk} ${n(size)} Tf 1 0 0 1 ${n(x)} ${n(this.flip(y + size))} Tm <${hex(code, 2)}> Tj ET\n`);
  }

  hiddenText(text: string, x: number, y: number, size: number): void {
    this.resources.hiddenText = true;
    this.ops.push(`q BT 3 Tr /QLH ${n(size)} Tf 1 0 0 1 ${n(x)} ${n(this.flip(y))} Tm ${pdfLiteralString(text)} Tj ET Q\n`);
  }

  cellsImage(x: number, y: number, w: number, h: number, cols: number, rows: number, rgb: Uint8Array): void {
    if (!(w > 0 && h > 0 && cols > 0 && rows > 0) || !Number.isInteger(cols) || !Number.isInteger(rows)) return;
    if (rgb.length < cols * rows * 3) return;
    const picture = this.resources.picture(rgb, () => ({ cols, rows, rgb: rgb.subarray(0, cols * rows * 3), alpha: null, smooth: false }));
    this.place(picture, x, y, w, h, '');
  }

  image(x: number, y: number, w: number, h: number, pixelWidth: number, pixelHeight: number, rgba: Uint8Array, alpha = 1): void {
    if (!(w > 0 && h > 0 && pixelWidth > 0 && pixelHeight > 0 && alpha > 0)) return;
    if (!Number.isInteger(pixelWidth) || !Number.isInteger(pixelHeight) || rgba.length < pixelWidth * pixelHeight * 4) return;
    const picture = this.resources.picture(rgba, () => splitAlpha(rgba, pixelWidth, pixelHeight));
    this.place(picture, x, y, w, h, alpha < 1 ? `/${this.resources.alphaState(alpha)} gs ` : '');
  }

  private place(picture: Picture, x: number, y: number, w: number, h: number, state: string): void {
    this.ops.push(`q ${state}${n(w)} 0 0 ${n(h)} ${n(x)} ${n(this.flip(y + h))} cm /${picture.name} Do Q\n`);
  }
}

function splitAlpha(rgba: Uint8Array, cols: number, rows: number): Omit<Picture, 'name' | 'objectNumber'> {
  const count = cols * rows;
  const rgb = new Uint8Array(count * 3);
  const alpha = new Uint8Array(count);
  for (let i = 0; i < count; i++) {
    rgb[i * 3] = rgba[i * 4];
    rgb[i * 3 + 1] = rgba[i * 4 + 1];
    rgb[i * 3 + 2] = rgba[i * 4 + 2];
    alpha[i] = rgba[i * 4 + 3];
  }
  return { cols, rows, rgb, alpha, smooth: true };
}
