// The outline font adapter: a parsed font file turned into the few facts and
// the one layout operation lettering needs. Font measuring derives the same
// facts, so they are computed here only.
import type opentype from 'opentype.js';
import { FAMILY_NAME_KEYS, firstName, parseFontFile } from './fontFile';

export { FontFileError } from './fontFile';

export interface PixelGrid {
  unitsPerCell: number;
  capCells: number;
}

export type OutlineCommand =
  | { type: 'M' | 'L'; x: number; y: number }
  | { type: 'Q'; x1: number; y1: number; x: number; y: number }
  | { type: 'C'; x1: number; y1: number; x2: number; y2: number; x: number; y: number };

export interface OutlineLine {
  /** Every outline command, in font units of the regular face, y growing downward. */
  commands: OutlineCommand[];
  advance: number;
  /** 0, the middle of each gap between glyphs, and the total advance. */
  carets: number[];
}

export interface LayoutOptions {
  bold?: boolean;
  extraAdvance?: number;
}

export interface OutlineFace {
  id: string;
  family: string;
  unitsPerEm: number;
  capHeight: number;
  descenderDepth: number;
  grid: PixelGrid | null;
  hasRealBold: boolean;
  hasChar(char: string): boolean;
  layoutLine(text: string, options?: LayoutOptions): OutlineLine;
}

export interface OpenOutlineOptions {
  id: string;
  family?: string;
  boldBytes?: Uint8Array | null;
  /** The shipped catalogue's measured values; other fonts leave them out. */
  capHeight?: number;
  grid?: PixelGrid | null;
}

type Font = opentype.Font;
type Coords = Record<string, number> | undefined;
interface Axis {
  tag: string;
  minValue: number;
  defaultValue: number;
  maxValue: number;
}

const CAP_LETTERS = [...'HIEFTZXKLN'];
const DESCENDER_LETTERS = [...'gjpqy'];
const GRID_CHARS = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'];
const REGULAR_WEIGHT = 400;
const BOLD_WEIGHT = 700;

function axesOf(font: Font): Axis[] {
  const fvar = (font.tables as { fvar?: { axes?: Axis[] } }).fvar;
  return fvar?.axes ?? [];
}

/** The weight axis at `weight` (clamped into its range), every other axis at its default. */
function coordsAt(font: Font, weight: number): Coords {
  const axes = axesOf(font);
  if (axes.length === 0) return undefined;
  const coords: Record<string, number> = {};
  for (const axis of axes) {
    coords[axis.tag] = axis.tag === 'wght' ? Math.min(axis.maxValue, Math.max(axis.minValue, weight)) : axis.defaultValue;
  }
  return coords;
}

function glyphFor(font: Font, char: string): opentype.Glyph | null {
  const index = font.charToGlyphIndex(char);
  return index > 0 ? font.glyphs.get(index) : null;
}

/** The glyph's commands at the font's own size: font units, y growing downward. */
function glyphCommands(font: Font, glyph: opentype.Glyph, coords: Coords, x = 0, size = font.unitsPerEm): OutlineCommand[] {
  // An absent variation must stay absent: passing undefined would hide the font's defaults.
  const options = coords ? { hinting: false, variation: coords } : { hinting: false };
  const path = glyph.getPath(x, 0, size, options as opentype.RenderOptions, font);
  return (path.commands as OutlineCommand[]).filter((c) => c.type !== ('Z' as string));
}

/** The vertical extent of the drawn outline: curves count by their true extremes, not their control points. */
function bounds(commands: OutlineCommand[]): { minY: number; maxY: number } | null {
  let minY = Infinity;
  let maxY = -Infinity;
  const add = (y: number) => {
    minY = Math.min(minY, y);
    maxY = Math.max(maxY, y);
  };
  let from = 0;
  for (const c of commands) {
    if (c.type === 'Q') {
      // B'(t) = 0 at t = (p0 − p1) / (p0 − 2p1 + p2).
      const d = from - 2 * c.y1 + c.y;
      const t = d === 0 ? -1 : (from - c.y1) / d;
      if (t > 0 && t < 1) add((1 - t) * (1 - t) * from + 2 * (1 - t) * t * c.y1 + t * t * c.y);
    } else if (c.type === 'C') {
      for (const t of cubicTurns(from, c.y1, c.y2, c.y)) {
        const u = 1 - t;
        add(u * u * u * from + 3 * u * u * t * c.y1 + 3 * u * t * t * c.y2 + t * t * t * c.y);
      }
    }
    add(c.y);
    from = c.y;
  }
  return minY === Infinity ? null : { minY, maxY };
}

/** Where a cubic's derivative is zero inside (0, 1). */
function cubicTurns(p0: number, p1: number, p2: number, p3: number): number[] {
  const a = -p0 + 3 * p1 - 3 * p2 + p3;
  const b = 2 * (p0 - 2 * p1 + p2);
  const c = p1 - p0;
  const roots: number[] = [];
  if (Math.abs(a) < 1e-12) {
    if (b !== 0) roots.push(-c / b);
  } else {
    const disc = b * b - 4 * a * c;
    if (disc >= 0) {
      const root = Math.sqrt(disc);
      roots.push((-b + root) / (2 * a), (-b - root) / (2 * a));
    }
  }
  return roots.filter((t) => t > 0 && t < 1);
}

function measureCapHeight(font: Font, coords: Coords): number {
  const tops: number[] = [];
  for (const ch of CAP_LETTERS) {
    const glyph = glyphFor(font, ch);
    const box = glyph && bounds(glyphCommands(font, glyph, coords));
    // y grows downward, so the top edge above the baseline is the negated minimum.
    if (box && -box.minY > 0) tops.push(-box.minY);
  }
  if (tops.length > 0) {
    tops.sort((a, b) => a - b);
    return tops[Math.floor((tops.length - 1) / 2)];
  }
  const os2CapHeight = (font.tables.os2 as { sCapHeight?: number } | undefined)?.sCapHeight ?? 0;
  if (os2CapHeight > 0) return os2CapHeight;
  return Math.max(1, Math.round(font.ascender * 0.7));
}

function measureDescender(font: Font, coords: Coords): number {
  let found = false;
  let deepest = 0;
  for (const ch of DESCENDER_LETTERS) {
    const glyph = glyphFor(font, ch);
    if (!glyph) continue;
    found = true;
    const box = bounds(glyphCommands(font, glyph, coords));
    if (box) deepest = Math.max(deepest, box.maxY);
  }
  return found ? deepest : Math.max(0, -font.descender * 0.8);
}

/** A pixel font's cell grid: every capital and digit point on multiples of cap height ÷ cells. */
export function findPixelGrid(font: Font, capHeight: number, coords: Coords): PixelGrid | null {
  const values: number[] = [];
  for (const ch of GRID_CHARS) {
    const glyph = glyphFor(font, ch);
    if (!glyph) continue;
    for (const c of glyphCommands(font, glyph, coords)) {
      if (c.type === 'Q' || c.type === 'C') return null;
      values.push(c.x, c.y);
    }
  }
  if (values.length / 2 < 4) return null;
  for (let cells = 3; cells <= 48; cells++) {
    const unit = capHeight / cells;
    const tolerance = Math.max(0.51, unit * 0.05);
    const onGrid = values.every((v) => Math.abs(v - Math.round(v / unit) * unit) <= tolerance);
    if (onGrid) return { unitsPerCell: unit, capCells: cells };
  }
  return null;
}

export function openOutlineFont(bytes: Uint8Array, options: OpenOutlineOptions): OutlineFace {
  const regular = parseFontFile(bytes);
  const bold = options.boldBytes ? parseFontFile(options.boldBytes) : null;
  const unitsPerEm = regular.unitsPerEm;
  const regularCoords = coordsAt(regular, REGULAR_WEIGHT);
  const boldFont = bold ?? regular;
  const boldCoords = coordsAt(boldFont, BOLD_WEIGHT);

  const capHeight = options.capHeight ?? measureCapHeight(regular, regularCoords);
  const grid = options.grid !== undefined ? options.grid : findPixelGrid(regular, capHeight, regularCoords);
  const weightAxis = axesOf(regular).find((a) => a.tag === 'wght');

  return {
    id: options.id,
    family: options.family ?? firstName(regular, FAMILY_NAME_KEYS, 'Font'),
    unitsPerEm,
    capHeight,
    descenderDepth: measureDescender(regular, regularCoords),
    grid,
    hasRealBold: bold !== null || (weightAxis !== undefined && weightAxis.maxValue >= 600),
    hasChar: (char) => char === '\n' || regular.charToGlyphIndex(char) > 0,
    layoutLine(text, layout = {}) {
      const font = layout.bold ? boldFont : regular;
      const coords = layout.bold ? boldCoords : regularCoords;
      // Outlines come out in the regular face's units whichever file draws them.
      const scale = unitsPerEm / font.unitsPerEm;
      const extra = layout.extraAdvance ?? 0;
      const commands: OutlineCommand[] = [];
      const carets = [0];
      let pen = 0;
      let previous: opentype.Glyph | null = null;
      for (const char of text) {
        const glyph = font.charToGlyph(char);
        if (previous) {
          let kerning = 0;
          try {
            kerning = font.getKerningValue(previous, glyph) * scale;
          } catch {
            kerning = 0;
          }
          const gap = kerning + extra;
          carets.push(pen + gap / 2);
          pen += gap;
        }
        commands.push(...glyphCommands(font, glyph, coords, pen, unitsPerEm));
        pen += (glyph.advanceWidth ?? 0) * scale;
        previous = glyph;
      }
      if (previous === null) return { commands, advance: 0, carets: [0, 0] };
      carets.push(pen);
      return { commands, advance: pen, carets };
    },
  };
}
