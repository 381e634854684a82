// The graphic pack reader: a strict reader of the small JSON files of ready
// drawn stitch graphics. It refuses anything outside the format's limits with
// a sentence that names where the fault is, and never repairs or throws.
import type { Rgb } from '../core';
import { isStoreId, ownField as own, isPlainObject } from './fields';

export const GraphicPackLimits = Object.freeze({
  maxBytes: 8_388_608,
  maxGraphics: 12,
  maxSizes: 4,
  maxDimension: 200,
  maxPalette: 16,
  maxSimplePalette: 5,
  maxName: 80,
  maxId: 64,
  maxSlots: 24,
  maxSlotChars: 40,
});

export const GRAPHIC_PACK_FORMAT = 'quillora.graphic-pack';
export const EMPTY_CELL = 255;

export type GraphicPackCode = 'NOT_A_PACK' | 'TOO_LARGE' | 'NOT_TEXT' | 'INVALID_JSON' | 'INVALID_PACK' | 'NEWER_VERSION';

export interface PackColour {
  hex: string;
  name: string;
  rgb: Rgb;
}

export interface PackDrawing {
  palette: PackColour[];
  /** cols × rows bytes, row by row from the top left; 255 is an empty cell. */
  cells: Uint8Array;
}

export interface PackSize {
  cols: number;
  rows: number;
  full: PackDrawing;
  simple: PackDrawing;
}

export interface PackTextSlot {
  id: string;
  label: string;
  sizeIndex: number;
  x: number;
  y: number;
  w: number;
  h: number;
  maxChars: number;
  align: 'center' | 'left';
}

export interface PackGraphic {
  id: string;
  name: string;
  kind: 'art' | 'logo';
  sizes: PackSize[];
  logo?: { slots: PackTextSlot[] };
}

export interface GraphicPack {
  format: typeof GRAPHIC_PACK_FORMAT;
  version: 1;
  packId: string;
  name: string;
  graphics: PackGraphic[];
}

export type GraphicPackResult =
  | { ok: true; pack: GraphicPack }
  | { ok: false; code: GraphicPackCode; reason: string };

const MESSAGES = {
  tooLarge: 'This graphics pack is larger than 8 MB.',
  notAPack: 'This file is not a Quillora graphics pack.',
  empty: 'This graphics pack file is empty.',
  notText: 'This graphics pack file is damaged (it is not readable text).',
  badJson: 'This graphics pack file is damaged (it could not be read).',
  noVersion: 'This graphics pack has no readable version.',
  newer: 'This graphics pack needs a newer version of Quillora. Update Quillora to use it.',
  unchecked: 'This graphics pack file could not be checked.',
} as const;

/** A broken rule inside the pack, carrying its user-facing sentence. */
class PackFault {
  constructor(readonly reason: string) {}
}

const fail = (reason: string): never => {
  throw new PackFault(reason);
};

const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

function text(place: string, value: unknown, field: string): string {
  if (typeof value !== 'string') return fail(`${place} has no ${field}.`);
  const trimmed = value.trim();
  if (trimmed === '') return fail(`${place} has an empty ${field}.`);
  let count = 0;
  for (let i = 0; i < trimmed.length; i++) {
    const c = trimmed.charCodeAt(i);
    if (c < 32 || c === 127) return fail(`${place}: the ${field} has characters that can't be shown.`);
    if (c >= 0xd800 && c <= 0xdbff) {
      const next = trimmed.charCodeAt(i + 1);
      if (!(next >= 0xdc00 && next <= 0xdfff)) return fail(`${place}: the ${field} has characters that can't be shown.`);
      i++;
    } else if (c >= 0xdc00 && c <= 0xdfff) {
      return fail(`${place}: the ${field} has characters that can't be shown.`);
    }
    count++;
  }
  if (count > GraphicPackLimits.maxName) {
    return fail(`${place}: the ${field} is longer than ${GraphicPackLimits.maxName} characters.`);
  }
  return trimmed;
}

function id(place: string, value: unknown): string {
  return isStoreId(value) ? value : fail(`${place} has a missing or badly formed id.`);
}

function whole(place: string, value: unknown, key: string, min: number, max: number): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value < min || value > max) {
    return fail(`${place}: "${key}" must be a whole number from ${min} to ${max}.`);
  }
  return value;
}

function list(place: string, value: unknown, field: string, max: number): unknown[] {
  if (!Array.isArray(value)) return fail(`${place} has no list of ${field}.`);
  if (value.length === 0) return fail(`${place} has no ${field}.`);
  if (value.length > max) return fail(`${place} has ${value.length} ${field}; the most allowed is ${max}.`);
  return value;
}

const HEX = /^#[0-9a-fA-F]{6}$/;

function colour(place: string, value: unknown): PackColour {
  if (!isPlainObject(value)) return fail(`${place} is not a colour.`);
  const hexText = own(value, 'hex');
  if (typeof hexText !== 'string' || !HEX.test(hexText)) return fail(`${place} is not a #rrggbb colour.`);
  const hex = hexText.toLowerCase();
  const name = text(place, own(value, 'name'), 'name');
  const n = Number.parseInt(hex.slice(1), 16);
  return { hex, name, rgb: { r: (n >> 16) & 255, g: (n >> 8) & 255, b: n & 255 } };
}

const B64 = (() => {
  const table = new Int16Array(128).fill(-1);
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  for (let i = 0; i < alphabet.length; i++) table[alphabet.charCodeAt(i)] = i;
  return table;
})();

/** Two Base64 characters (7-bit codes side by side) → their 12 bits, or -1. */
const PAIRS = (() => {
  const table = new Int16Array(128 * 128).fill(-1);
  for (let a = 0; a < 128; a++) {
    if (B64[a]! < 0) continue;
    for (let b = 0; b < 128; b++) if (B64[b]! >= 0) table[(a << 7) | b] = (B64[a]! << 6) | B64[b]!;
  }
  return table;
})();

/** Standard padded Base64 of exactly `count` bytes, in its one canonical spelling; null otherwise. */
export function decodeCells(textValue: string, count: number): Uint8Array | null {
  if (textValue.length % 4 !== 0) return null;
  const pad = textValue.endsWith('==') ? 2 : textValue.endsWith('=') ? 1 : 0;
  const body = textValue.length - pad;
  const bytes = (body * 6) >> 3;
  if (bytes !== count) return null;
  const out = new Uint8Array(count);
  const quads = Math.floor(body / 4);
  let at = 0;
  // Whole groups of four characters first, two characters per table look-up,
  // then the padded tail.
  for (let i = 0; i < quads * 4; i += 4) {
    const c0 = textValue.charCodeAt(i);
    const c1 = textValue.charCodeAt(i + 1);
    const c2 = textValue.charCodeAt(i + 2);
    const c3 = textValue.charCodeAt(i + 3);
    if ((c0 | c1 | c2 | c3) > 127) return null;
    const high = PAIRS[(c0 << 7) | c1]!;
    const low = PAIRS[(c2 << 7) | c3]!;
    if ((high | low) < 0) return null;
    out[at++] = high >> 4;
    out[at++] = ((high & 15) << 4) | (low >> 8);
    out[at++] = low & 255;
  }
  const rest = body - quads * 4;
  if (rest === 1) return null;
  if (rest > 1) {
    const a = value64(textValue.charCodeAt(quads * 4));
    const b = value64(textValue.charCodeAt(quads * 4 + 1));
    const c = rest === 3 ? value64(textValue.charCodeAt(quads * 4 + 2)) : 0;
    if ((a | b | c) < 0) return null;
    // The bits below the last whole byte must be zero: one spelling per grid.
    if (rest === 2 ? (b & 15) !== 0 : (c & 3) !== 0) return null;
    out[at++] = (a << 2) | (b >> 4);
    if (rest === 3) out[at++] = ((b & 15) << 4) | (c >> 2);
  }
  return out;
}

function value64(code: number): number {
  return code < 128 ? B64[code]! : -1;
}

function drawing(place: string, value: unknown, cols: number, rows: number, maxPalette: number): PackDrawing {
  if (!isPlainObject(value)) return fail(`${place} is missing.`);
  const entries = list(place, own(value, 'palette'), 'colours', maxPalette);
  const palette = entries.map((c, k) => colour(`${place}, colour ${k + 1}`, c));
  const cellsText = own(value, 'cells');
  if (typeof cellsText !== 'string' || cellsText === '') return fail(`${place} has no stitches.`);
  const count = cols * rows;
  if (cellsText.length !== 4 * Math.ceil(count / 3)) {
    return fail(`${place}: the stitch grid is the wrong length for ${cols} × ${rows}.`);
  }
  const cells = decodeCells(cellsText, count);
  if (cells === null) return fail(`${place}: the stitch grid is damaged.`);
  let stitched = false;
  for (let i = 0; i < cells.length; i++) {
    const index = cells[i]!;
    if (index === EMPTY_CELL) continue;
    if (index >= palette.length) {
      return fail(`${place}: a stitch uses colour ${index + 1}, but there are only ${palette.length} colours.`);
    }
    stitched = true;
  }
  if (!stitched) return fail(`${place} has no stitches.`);
  return { palette, cells };
}

function size(place: string, value: unknown): PackSize {
  if (!isPlainObject(value)) return fail(`${place} is not a size.`);
  const L = GraphicPackLimits;
  const cols = whole(place, own(value, 'cols'), 'cols', 1, L.maxDimension);
  const rows = whole(place, own(value, 'rows'), 'rows', 1, L.maxDimension);
  const full = drawing(`${place}, full colours`, own(value, 'full'), cols, rows, L.maxPalette);
  const simple = drawing(`${place}, simple colours`, own(value, 'simple'), cols, rows, L.maxSimplePalette);
  return { cols, rows, full, simple };
}

function slot(place: string, value: unknown, sizes: PackSize[]): PackTextSlot {
  if (!isPlainObject(value)) return fail(`${place} is not a text slot.`);
  const slotId = id(place, own(value, 'id'));
  const label = text(place, own(value, 'label'), 'label');
  const sizeIndex = whole(place, own(value, 'sizeIndex'), 'sizeIndex', 0, sizes.length - 1);
  const { cols, rows } = sizes[sizeIndex]!;
  const x = whole(place, own(value, 'x'), 'x', 0, cols - 1);
  const y = whole(place, own(value, 'y'), 'y', 0, rows - 1);
  const w = whole(place, own(value, 'w'), 'w', 1, cols - x);
  const h = whole(place, own(value, 'h'), 'h', 1, rows - y);
  const maxChars = whole(place, own(value, 'maxChars'), 'maxChars', 1, GraphicPackLimits.maxSlotChars);
  const align = own(value, 'align');
  if (align !== 'center' && align !== 'left') return fail(`${place}: "align" must be "center" or "left".`);
  return { id: slotId, label, sizeIndex, x, y, w, h, maxChars, align };
}

function graphic(n: number, value: unknown): PackGraphic {
  if (!isPlainObject(value)) return fail(`Graphic ${n} is not a graphic.`);
  const graphicId = id(`Graphic ${n}`, own(value, 'id'));
  const name = text(`Graphic ${n}`, own(value, 'name'), 'name');
  const place = `Graphic ${n} (“${name}”)`;
  const kind = own(value, 'kind');
  if (kind !== 'art' && kind !== 'logo') return fail(`${place}: "kind" must be "art" or "logo".`);
  const sizes = list(place, own(value, 'sizes'), 'sizes', GraphicPackLimits.maxSizes).map((s, k) =>
    size(`${place}, size ${k + 1}`, s),
  );
  const logo = own(value, 'logo');
  if (kind === 'art') {
    if (logo !== undefined) return fail(`${place} has text slots but is not a logo.`);
    return { id: graphicId, name, kind, sizes };
  }
  if (!isPlainObject(logo)) return fail(`${place} is a logo but has no text slots.`);
  const slots = list(place, own(logo, 'slots'), 'text slots', GraphicPackLimits.maxSlots).map((s, k) =>
    slot(`${place}, text slot ${k + 1}`, s, sizes),
  );
  if (new Set(slots.map((s) => s.id)).size !== slots.length) fail(`${place} has two text slots with the same id.`);
  return { id: graphicId, name, kind, sizes, logo: { slots } };
}

function pack(value: Record<string, unknown>): GraphicPack {
  const packId = id('The pack', own(value, 'packId'));
  const name = text('The pack', own(value, 'name'), 'name');
  const graphics = list('The pack', own(value, 'graphics'), 'graphics', GraphicPackLimits.maxGraphics).map((g, k) =>
    graphic(k + 1, g),
  );
  if (new Set(graphics.map((g) => g.id)).size !== graphics.length) fail('The pack has two graphics with the same id.');
  return { format: GRAPHIC_PACK_FORMAT, version: 1, packId, name, graphics };
}

const refused = (code: GraphicPackCode, reason: string): GraphicPackResult => ({ ok: false, code, reason });

/** Reads a graphic pack from its text or bytes; never throws. */
export function parseGraphicPack(input: unknown): GraphicPackResult {
  try {
    let source: string;
    if (typeof input === 'string') {
      if (input.length > GraphicPackLimits.maxBytes) return refused('TOO_LARGE', MESSAGES.tooLarge);
      source = input;
    } else if (input instanceof Uint8Array) {
      if (input.byteLength > GraphicPackLimits.maxBytes) return refused('TOO_LARGE', MESSAGES.tooLarge);
      if (input.byteLength === 0) return refused('NOT_A_PACK', MESSAGES.empty);
      try {
        source = strictUtf8.decode(input);
      } catch {
        return refused('NOT_TEXT', MESSAGES.notText);
      }
    } else {
      return refused('NOT_A_PACK', MESSAGES.notAPack);
    }
    if (source.charCodeAt(0) === 0xfeff) source = source.slice(1);
    let parsed: unknown;
    try {
      parsed = JSON.parse(source);
    } catch {
      return refused('INVALID_JSON', MESSAGES.badJson);
    }
    if (!isPlainObject(parsed) || own(parsed, 'format') !== GRAPHIC_PACK_FORMAT) {
      return refused('NOT_A_PACK', MESSAGES.notAPack);
    }
    const version = own(parsed, 'version');
    if (typeof version !== 'number' || !Number.isInteger(version) || version < 1) {
      return refused('NOT_A_PACK', MESSAGES.noVersion);
    }
    if (version > 1) return refused('NEWER_VERSION', MESSAGES.newer);
    return { ok: true, pack: pack(parsed) };
  } catch (error) {
    if (error instanceof PackFault) return refused('INVALID_PACK', error.reason);
    return refused('INVALID_PACK', MESSAGES.unchecked);
  }
}
