// One pass over the raw text of pattern.json: every key the format does not
// know (with its UTF-8 byte offset and length), the file order of the
// top-level keys, and known keys that appear twice where that matters.

import { RGB_FIELD_ORDER, FABRIC_FIELD_ORDER, GAUGE_FIELD_ORDER, GRID_FIELD_ORDER, PATTERN_FIELD_ORDER } from '../core';
import { FormatError } from './format-error';
import type { SkippedSection } from './zip-reader';

export interface ObjectShape {
  kind: 'object';
  known: ReadonlySet<string>;
  /** A known key appearing twice makes the chart unverifiable. */
  uniqueKeys: boolean;
  children: Readonly<Record<string, Shape>>;
}
export interface ArrayShape {
  kind: 'array';
  element: Shape;
}
export type Shape = ObjectShape | ArrayShape;

const object = (keys: readonly string[], uniqueKeys: boolean, children: Record<string, Shape> = {}): ObjectShape => ({
  kind: 'object',
  known: new Set(keys),
  uniqueKeys,
  children,
});
const arrayOf = (element: Shape): ArrayShape => ({ kind: 'array', element });

export const TOP_LEVEL_KEYS = PATTERN_FIELD_ORDER;
// Stored key orders of pattern.json. For meta, palette entries and instructions
// they differ from the order the chart core builds these records in.
export const META_KEYS = ['title', 'designer', 'copyright', 'notes', 'hook', 'notions', 'createdAt', 'updatedAt'] as const;
export const GRID_KEYS = GRID_FIELD_ORDER;
export const GAUGE_KEYS = GAUGE_FIELD_ORDER;
export const FABRIC_KEYS = FABRIC_FIELD_ORDER;
export const PALETTE_ENTRY_KEYS = [
  'key',
  'name',
  'abbrev',
  'rgb',
  'variegated',
  'symbolId',
  'thread',
  'yarn',
  'substitutes',
  'printSymbolColor',
  'order',
] as const;
export const INSTRUCTION_KEYS = [
  'startCorner',
  'leftHanded',
  'rowOrder',
  'rowNumbering',
  'colorNaming',
  'terms',
  'c2cTile',
  'rowStitch',
  'workDirection',
  'stitchesTurned',
] as const;
const YARN_KEYS = [
  'brand',
  'line',
  'colorName',
  'colorCode',
  'weight',
  'fiber',
  'yardsPerSkein',
  'gramsPerSkein',
  'skeinsNeeded',
  'skeinsNeededOverride',
  'hook',
  'note',
  'shopUrl',
  'lots',
  'lineId',
  'strands',
  'beadSize',
  'beadFinish',
];
const FORMAT_KEYS = [
  'preset',
  'colorLabel',
  'runStyle',
  'rowPrefix',
  'showSide',
  'showDirection',
  'directionStyle',
  'showTotal',
  'totalStyle',
  'endMarker',
  'runSeparator',
  'blankLineBetweenRows',
  'header',
  'headerText',
  'showTitle',
  'showColorKey',
  'keyShowsYarn',
  'yarnKey',
  'phaseLabels',
  'cornerNotes',
  'showNotes',
];

const COLOUR = object(RGB_FIELD_ORDER, true);
const YARN = object(YARN_KEYS, false);
const PALETTE_ENTRY = object([...PALETTE_ENTRY_KEYS, 'nameAuto'], true, {
  rgb: COLOUR,
  printSymbolColor: COLOUR,
  variegated: arrayOf(COLOUR),
  thread: object(['brand', 'code', 'name'], false),
  yarn: YARN,
  substitutes: arrayOf(YARN),
});
/** The known records of pattern.json, their known keys and the known records inside them. */
export const PATTERN_SHAPE = object(TOP_LEVEL_KEYS, true, {
  meta: object(META_KEYS, false),
  grid: object(GRID_KEYS, true),
  gauge: object(GAUGE_KEYS, false),
  fabric: object(FABRIC_KEYS, false, { color: COLOUR }),
  palette: arrayOf(PALETTE_ENTRY),
  cells: object(['encoding', 'rows'], true),
  instructions: object([...INSTRUCTION_KEYS, 'knitConstruction', 'format'], false, {
    format: object(FORMAT_KEYS, false),
  }),
});

const MAX_SECTIONS = 4096;
const MAX_PATH = 200;

export interface FieldScan {
  sections: SkippedSection[];
  /** Every top-level key in file order, first appearance only. */
  topLevelKeys: string[];
  /** Path of the first known key that appears twice where it must not. */
  duplicate: string | null;
}

class Scanner {
  i = 0;
  byte = 0;
  readonly sections: SkippedSection[] = [];
  extra = 0;
  readonly topLevelKeys: string[] = [];
  duplicate: string | null = null;
  constructor(private readonly text: string) {}

  private ws(): void {
    const t = this.text;
    for (;;) {
      const c = t.charCodeAt(this.i);
      if (c === 32 || c === 10 || c === 13 || c === 9) {
        this.i++;
        this.byte++;
      } else return;
    }
  }

  /** Skips a string starting at its opening quote; answers its decoded text when asked. */
  private string(decode: boolean): string {
    const t = this.text;
    const n = t.length;
    const from = this.i;
    let i = this.i + 1;
    let byte = this.byte + 1;
    let escaped = false;
    while (i < n) {
      const c = t.charCodeAt(i);
      if (c === 34) break;
      if (c === 92) {
        escaped = true;
        i += 2;
        byte += 2;
        continue;
      }
      i++;
      if (c < 0x80) byte += 1;
      else if (c < 0x800) byte += 2;
      else if (c >= 0xd800 && c <= 0xdbff && i < n && (t.charCodeAt(i) & 0xfc00) === 0xdc00) {
        i++;
        byte += 4;
      } else byte += 3;
    }
    this.i = Math.min(i + 1, n);
    this.byte = byte + 1;
    if (!decode) return '';
    const raw = t.slice(from + 1, i);
    if (!escaped) return raw;
    try {
      return JSON.parse(t.slice(from, i + 1)) as string;
    } catch {
      return raw;
    }
  }

  private skipValue(): void {
    const t = this.text;
    const n = t.length;
    let depth = 0;
    do {
      this.ws();
      if (this.i >= n) return;
      const c = t.charCodeAt(this.i);
      if (c === 34) this.string(false);
      else if (c === 123 || c === 91) {
        depth++;
        this.i++;
        this.byte++;
      } else if (c === 125 || c === 93) {
        depth--;
        this.i++;
        this.byte++;
      } else if (c === 44 || c === 58) {
        if (depth === 0) return;
        this.i++;
        this.byte++;
      } else {
        // number or literal: ASCII up to the next delimiter
        do {
          this.i++;
          this.byte++;
          const d = t.charCodeAt(this.i);
          if (d === 44 || d === 125 || d === 93 || d === 32 || d === 10 || d === 13 || d === 9 || d === 58) break;
        } while (this.i < n);
      }
    } while (depth > 0);
  }

  private note(path: string, offset: number): void {
    if (this.sections.length < MAX_SECTIONS) {
      this.sections.push({ type: `JSON field ${path.slice(0, MAX_PATH)} (preserved)`, offset, size: this.byte - offset });
    } else {
      this.extra++;
    }
  }

  value(shape: Shape | undefined, path: string, top: boolean): void {
    this.ws();
    const c = this.text.charCodeAt(this.i);
    if (shape?.kind === 'object' && c === 123) this.object(shape, path, top);
    else if (shape?.kind === 'array' && c === 91) this.array(shape, path);
    else this.skipValue();
  }

  /** Walks the members of the object or array whose opening bracket is at the cursor. */
  private members(close: number, member: () => void): void {
    const t = this.text;
    const n = t.length;
    this.i++;
    this.byte++;
    for (;;) {
      this.ws();
      if (this.i >= n) return;
      const c = t.charCodeAt(this.i);
      if (c === close || c === 44) {
        this.i++;
        this.byte++;
        if (c === close) return;
        continue;
      }
      const before = this.i;
      member();
      // not valid JSON here; step over it so the walk always ends
      if (this.i === before) {
        this.i++;
        this.byte++;
      }
    }
  }

  private object(shape: ObjectShape, path: string, top: boolean): void {
    const t = this.text;
    const seen = shape.uniqueKeys ? new Set<string>() : null;
    const topSeen = top ? new Set<string>() : null;
    this.members(125, () => {
      if (t.charCodeAt(this.i) !== 34) return;
      const keyByte = this.byte;
      const key = this.string(true);
      if (topSeen && !topSeen.has(key)) {
        topSeen.add(key);
        this.topLevelKeys.push(key);
      }
      this.ws();
      if (t.charCodeAt(this.i) === 58) {
        this.i++;
        this.byte++;
      }
      const keyPath = path ? `${path}.${key}` : key;
      if (shape.known.has(key)) {
        if (seen) {
          if (seen.has(key) && this.duplicate === null) this.duplicate = keyPath;
          seen.add(key);
        }
        this.value(shape.children[key], keyPath, false);
      } else {
        this.skipValue();
        this.note(keyPath, keyByte);
      }
    });
  }

  private array(shape: ArrayShape, path: string): void {
    let index = 0;
    this.members(93, () => this.value(shape.element, `${path}.${index++}`, false));
  }

  finish(): FieldScan {
    if (this.extra > 0) {
      this.sections.push({
        type: `${this.extra} additional unknown JSON fields (preserved; diagnostics capped)`,
        offset: 0,
        size: this.byte,
      });
    }
    return { sections: this.sections, topLevelKeys: this.topLevelKeys, duplicate: this.duplicate };
  }

  scanAll(): void {
    this.value(PATTERN_SHAPE, '', true);
    // count the bytes of whatever follows, so a capped section covers the whole text
    const t = this.text;
    while (this.i < t.length) {
      const c = t.charCodeAt(this.i++);
      this.byte += c < 0x80 ? 1 : c < 0x800 ? 2 : c >= 0xd800 && c <= 0xdbff ? 2 : c >= 0xdc00 && c <= 0xdfff ? 2 : 3;
    }
  }
}

export function scanFields(text: string): FieldScan {
  const s = new Scanner(text);
  s.scanAll();
  return s.finish();
}

export function duplicateKeyError(path: string): FormatError {
  return new FormatError('INVALID_PATTERN', `The chart cannot be verified because ${path} appears twice.`);
}

/** Every key pattern.json holds that this version does not know, as skipped sections. */
export function scanUnknownFields(text: string): SkippedSection[] {
  const scan = scanFields(text);
  if (scan.duplicate !== null) throw duplicateKeyError(scan.duplicate);
  return scan.sections;
}
