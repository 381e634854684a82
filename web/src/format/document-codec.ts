// pattern.json: the chart document as JSON text and back. Writing is strict;
// reading repairs what it safely can (with a warning each time) and refuses
// what it cannot verify. Nothing the file holds is lost on a round trip.

import { CRAFT_IDS, chartLimits, layersOfSnapshot, liveSourceOf, newChartId, unpackedSnapshot, validateGridSize, type Pattern } from '../core';
import { FormatError, type FormatErrorCode } from './format-error';
import {
  FABRIC_KEYS,
  GAUGE_KEYS,
  GRID_KEYS,
  INSTRUCTION_KEYS,
  META_KEYS,
  PALETTE_ENTRY_KEYS,
  TOP_LEVEL_KEYS,
  duplicateKeyError,
  scanFields,
} from './json-fields';
import { exceedsJsonDepth } from './json-depth';
import { keepFileOrder, knownRecordOut } from './key-order';
import { hasIntegerLikeKey, parseOrderedJson } from './ordered-json';
import { OrderedObject, defineOwn, isPlainRecord, jsonBytes, orderedEntries, own, recordOf } from './json-text';
import { Rle1Section, RleRowsSection, withRleSections } from './rle-bytes';
import { RleError, decodeRleRow } from './rle-rows';
import type { SkippedSection } from './zip-reader';

export const CURRENT_FORMAT_VERSION = 1;
export const UNKNOWN_TOP_LEVEL = '$unknownTopLevel';
const MAX_NOTES = 262_144;
const NOTES_SCAN = 4_194_304;
const MAX_TEXT = 268_435_456;
const PATTERN_MAKER = 'quillora.patternMaker';
const FILET_YARN_KEY = 'quillora.filetYarnKey';
/** Deeper values could not be written back (the writer and copies recurse), so such a chart is not editable. */
export const MAX_EDITABLE_DEPTH = 512;
const OWN_EXTENSION = 'quillora.';

/** One function per version step: takes the document of version v, answers that of v + 1. */
export type Migration = (doc: Record<string, unknown>) => unknown;
export interface ParseOptions {
  migrations?: Readonly<Record<number, Migration>>;
}

export interface ParsedPattern {
  pattern: Pattern;
  readOnly: boolean;
  hasDroppedEntries: boolean;
  fileFormatVersion: number;
  warnings: string[];
  skippedSections: SkippedSection[];
}

/** An offending value as messages show it. */
export function describeValue(v: unknown): string {
  if (v === null) return 'null';
  if (Array.isArray(v)) return 'an array';
  if (typeof v === 'object') return 'an object';
  if (typeof v === 'string') return JSON.stringify(v.slice(0, 200));
  return String(v).slice(0, 200);
}

// ---------------------------------------------------------------------------
// Writing

/** The text of pattern.json. */
export function patternToJson(pattern: Pattern): string {
  return new TextDecoder().decode(patternJsonBytes(pattern));
}

/**
 * pattern.json as UTF-8 bytes, built in one buffer: the chart's rows and the
 * run-length lists of the layers and marks are written straight into it.
 */
export function patternJsonBytes(given: Pattern): Uint8Array {
  const pattern = unpackedSnapshot(given);
  if (pattern.formatVersion > CURRENT_FORMAT_VERSION) {
    throw new FormatError(
      'NEWER_VERSION_READ_ONLY',
      `This pattern uses format ${pattern.formatVersion} (newer than 1); saving would lose data.`,
    );
  }
  const notes = pattern.meta?.notes;
  if (typeof notes === 'string' && notes.length > MAX_NOTES) {
    throw new FormatError('INVALID_PATTERN', 'Notes exceed the persisted limit of 262144 characters.');
  }
  const { cols, rows } = pattern.grid;
  if (pattern.cells.length !== cols * rows) {
    throw new FormatError('INVALID_PATTERN', `cells.length ${pattern.cells.length} ≠ ${cols}×${rows}.`);
  }

  let parked: unknown;
  const extensions: [string, unknown][] = [];
  for (const key of Object.keys(pattern.extensions)) {
    const value = own(pattern.extensions, key);
    if (key === UNKNOWN_TOP_LEVEL) parked = value;
    else if (key === PATTERN_MAKER) extensions.push([key, patternMakerForFile(value)]);
    else {
      // An open chart's live records, or the stand-ins of a snapshot of one, are encoded straight from their cells.
      const live = liveSourceOf(value) ?? layersOfSnapshot(value);
      extensions.push([key, live ? (live.encodeRecord(rle1Bytes) ?? {}) : withRleSections(value)]);
    }
  }

  const top: [string, unknown][] = [
    ['formatVersion', CURRENT_FORMAT_VERSION],
    ['id', pattern.id],
    ['meta', knownRecordOut(pattern.meta, META_KEYS, 'meta', pattern)],
    ['craft', pattern.craft],
    ['grid', knownRecordOut(pattern.grid, GRID_KEYS, 'grid', pattern)],
  ];
  if (pattern.gauge) top.push(['gauge', knownRecordOut(pattern.gauge, GAUGE_KEYS, 'gauge', pattern)]);
  if (pattern.fabric) top.push(['fabric', knownRecordOut(pattern.fabric, FABRIC_KEYS, 'fabric', pattern)]);
  top.push(
    ['palette', pattern.palette.map((e) => knownRecordOut(e, PALETTE_ENTRY_KEYS, `palette#${e.key}`, pattern))],
    [
      'cells',
      new OrderedObject([
        ['encoding', 'rle'],
        ['rows', new RleRowsSection(pattern.cells, cols, rows)],
      ]),
    ],
    ['instructions', knownRecordOut(pattern.instructions, INSTRUCTION_KEYS, 'instructions', pattern)],
    ['units', pattern.units],
    ['extensions', new OrderedObject(extensions)],
  );
  const known = new Set<string>(TOP_LEVEL_KEYS);
  const parkedEntries =
    parked instanceof Map ? [...parked.entries()] : isPlainRecord(parked) ? orderedEntries(parked, []) : [];
  for (const [key, value] of parkedEntries) if (!known.has(key)) top.push([key, value]);
  return jsonBytes(new OrderedObject(top), '\n');
}

const rle1Bytes = (values: ArrayLike<number>) => Rle1Section.ofValues(values);

/** "legacy" is how an old record reads in memory; it is never written back. */
function patternMakerForFile(value: unknown): unknown {
  if (isPlainRecord(value) && own(value, 'version') === 1 && own(value, 'chartOrientation') === 'legacy') {
    return recordOf(orderedEntries(value, [], ['chartOrientation']));
  }
  return value;
}

// ---------------------------------------------------------------------------
// Reading

class Check {
  readonly warnings: string[] = [];
  hasDroppedEntries = false;
  constructor(private readonly failCode: FormatErrorCode) {}
  fail(path: string, text: string): never {
    throw new FormatError(this.failCode, `${path}: ${text}`);
  }
  warn(path: string, text: string): void {
    this.warnings.push(`${path}: ${text}`);
  }
}

export function parsePatternJson(text: string, options: ParseOptions = {}): ParsedPattern {
  if (text.length > MAX_TEXT) throw new FormatError('TOO_LARGE', 'The pattern text exceeds the safe import size limit.');
  if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
  let doc: unknown;
  try {
    doc = JSON.parse(text);
  } catch (err) {
    throw new FormatError('INVALID_JSON', `pattern.json is not valid JSON: ${(err as Error).message}`);
  }
  if (!isPlainRecord(doc)) throw new FormatError('INVALID_PATTERN', 'pattern.json must contain a JSON object.');
  const version = own(doc, 'formatVersion');
  if (typeof version !== 'number' || !Number.isInteger(version) || version < 0) {
    throw new FormatError(
      'INVALID_PATTERN',
      `formatVersion must be a non-negative integer (got ${describeValue(version)}).`,
    );
  }
  const newer = version > CURRENT_FORMAT_VERSION;
  const check = new Check(newer ? 'UNSUPPORTED_VERSION' : 'INVALID_PATTERN');
  if (newer) {
    check.warnings.push(
      `File format ${version} is newer than this app supports (${CURRENT_FORMAT_VERSION}); opened read-only.`,
    );
  }
  const tooDeep = exceedsJsonDepth(doc, MAX_EDITABLE_DEPTH);
  if (tooDeep) {
    check.warnings.push(`Some data in this chart is nested more than ${MAX_EDITABLE_DEPTH} levels deep; opened read-only so that saving cannot lose it.`);
  }
  // Unknown values keep their keys in file order; a migrated document no longer matches the text.
  const ordered = !tooDeep && version >= CURRENT_FORMAT_VERSION && hasIntegerLikeKey(text) ? parseOrderedJson(text) : null;
  if (version < CURRENT_FORMAT_VERSION) doc = migrate(doc, version, options.migrations ?? {}, check);
  const scan = scanFields(text);
  const pattern = checkDocument(
    doc as Record<string, unknown>,
    newer ? version : CURRENT_FORMAT_VERSION,
    scan.topLevelKeys,
    check,
    ordered instanceof Map ? ordered : null,
  );
  if (scan.duplicate !== null) throw duplicateKeyError(scan.duplicate);
  if (ordered instanceof Map) keepFileOrder(pattern, ordered);
  for (const s of scan.sections) check.warnings.push(`skipped: ${s.type} at offset ${s.offset}, ${s.size} bytes`);
  return {
    pattern,
    readOnly: newer || tooDeep || check.hasDroppedEntries,
    hasDroppedEntries: check.hasDroppedEntries,
    fileFormatVersion: version,
    warnings: check.warnings,
    skippedSections: scan.sections,
  };
}

function migrate(
  doc: Record<string, unknown>,
  from: number,
  migrations: Readonly<Record<number, Migration>>,
  check: Check,
): Record<string, unknown> {
  let current = doc;
  for (let v = from; v < CURRENT_FORMAT_VERSION; v++) {
    const step = Object.hasOwn(migrations, v) ? migrations[v] : undefined;
    if (typeof step !== 'function') {
      throw new FormatError('MIGRATION_MISSING', `No migration from format version ${v} to ${v + 1}.`);
    }
    let next: unknown;
    try {
      next = step(current);
    } catch (err) {
      throw new FormatError('MIGRATION_FAILED', `Migration ${v} → ${v + 1} failed.`, { cause: err });
    }
    if (!isPlainRecord(next)) {
      throw new FormatError('MIGRATION_FAILED', `Migration ${v} → ${v + 1} did not return an object.`);
    }
    defineOwn(next, 'formatVersion', v + 1);
    current = next;
  }
  check.warnings.push(`Upgraded file from format ${from} to ${CURRENT_FORMAT_VERSION}.`);
  return current;
}

const isRgb = (v: unknown): boolean =>
  isPlainRecord(v) &&
  ['r', 'g', 'b'].every((k) => {
    const c = own(v, k);
    return typeof c === 'number' && Number.isInteger(c) && c >= 0 && c <= 255;
  });
const isPositiveFinite = (v: unknown): boolean => typeof v === 'number' && Number.isFinite(v) && v > 0;
const isKey = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= chartLimits.maxKey;

const INSTRUCTION_CHOICES: Record<string, { values: readonly unknown[]; fallback: unknown }> = {
  startCorner: { values: ['bottomRight', 'bottomLeft', 'topRight', 'topLeft'], fallback: 'bottomRight' },
  leftHanded: { values: [true, false], fallback: false },
  rowOrder: { values: ['alternating', 'leftToRight', 'rightToLeft'], fallback: 'alternating' },
  rowNumbering: { values: ['bottomUp', 'topDown'], fallback: 'bottomUp' },
  colorNaming: { values: ['letters', 'names', 'full'], fallback: 'letters' },
  terms: { values: ['US', 'UK'], fallback: 'US' },
  c2cTile: { values: ['dc', 'hdc', 'sc'], fallback: 'dc' },
};
const OPTIONAL_INSTRUCTIONS: Record<string, { values: readonly unknown[]; after: string }> = {
  rowStitch: { values: ['sc', 'hdc', 'dc', 'tr'], after: 'using sc' },
  workDirection: { values: ['rows', 'sideToSide'], after: 'not answered' },
  stitchesTurned: { values: [true, false], after: 'not answered' },
};

/** The value as read in file order, when it holds objects and such a reading exists. */
function inFileOrder(value: unknown, ordered: unknown): unknown {
  return typeof value === 'object' && value !== null && typeof ordered === 'object' && ordered !== null ? ordered : value;
}

function checkDocument(
  doc: Record<string, unknown>,
  formatVersion: number,
  topKeys: string[],
  check: Check,
  ordered: Map<string, unknown> | null,
): Pattern {
  // id
  let id = own(doc, 'id');
  if (typeof id !== 'string' || id === '') {
    id = newChartId();
    check.warn('id', 'missing; generated a new id');
  }

  // craft
  const craft = own(doc, 'craft');
  if (typeof craft !== 'string' || !(CRAFT_IDS as readonly string[]).includes(craft)) {
    throw new FormatError(
      'UNSUPPORTED_CRAFT',
      `This pattern uses a craft (${describeValue(craft)}) that this version of the app does not support yet.`,
    );
  }

  // grid
  const gridIn = own(doc, 'grid');
  if (!isPlainRecord(gridIn)) check.fail('grid', 'missing');
  const cols = own(gridIn, 'cols');
  const rows = own(gridIn, 'rows');
  try {
    validateGridSize(cols, rows);
  } catch (err) {
    check.fail('grid', (err as Error).message);
  }
  if (!isPositiveFinite(own(gridIn, 'cellAspect'))) check.fail('grid.cellAspect', 'must be a finite number > 0');
  const offset = own(gridIn, 'offset');
  const gridOmit: string[] = [];
  if (offset !== 'columns' && offset !== 'rows') {
    gridOmit.push('offset');
    if (offset !== undefined && offset !== 'none') {
      check.warn('grid.offset', `unknown value ${describeValue(offset)}; treated as an unstaggered grid`);
    }
  }
  const grid = recordOf(orderedEntries(gridIn, GRID_KEYS, gridOmit)) as unknown as Pattern['grid'];
  const nCols = cols as number;
  const nRows = rows as number;

  // extensions, then the unknown top-level keys parked inside them
  let extensionsIn = own(doc, 'extensions');
  if (extensionsIn !== undefined && !isPlainRecord(extensionsIn)) {
    check.warn('extensions', 'not an object; ignored');
    extensionsIn = undefined;
  }
  const extensions = recordOf(orderedEntries(extensionsIn ?? {}, []));
  if (Object.hasOwn(extensions, UNKNOWN_TOP_LEVEL)) {
    delete extensions[UNKNOWN_TOP_LEVEL];
    check.warn('extensions', `reserved key ${UNKNOWN_TOP_LEVEL} replaced`);
  }
  const orderedExtensions = ordered?.get('extensions');
  if (orderedExtensions instanceof Map) {
    for (const key of Object.keys(extensions)) {
      if (!key.startsWith(OWN_EXTENSION)) defineOwn(extensions, key, inFileOrder(own(extensions, key), orderedExtensions.get(key)));
    }
  }
  const known = new Set<string>(TOP_LEVEL_KEYS);
  const parked = new Map<string, unknown>();
  for (const key of topKeys) if (!known.has(key) && Object.hasOwn(doc, key)) parked.set(key, inFileOrder(own(doc, key), ordered?.get(key)));
  // keys a migration added are not in the text's key list
  for (const key of Object.keys(doc)) if (!known.has(key) && !parked.has(key)) parked.set(key, own(doc, key));
  if (parked.size > 0) extensions[UNKNOWN_TOP_LEVEL] = parked;

  const meta = checkMeta(own(doc, 'meta'), check);
  const palette = checkPalette(own(doc, 'palette'), check);
  const cells = checkCells(own(doc, 'cells'), nCols, nRows, check);
  const instructions = checkInstructions(own(doc, 'instructions'), check);

  let units = own(doc, 'units');
  if (units !== 'imperial' && units !== 'metric') {
    if (units !== undefined) check.warn('units', `invalid ${describeValue(units)}; using imperial`);
    units = 'imperial';
  }

  if (Object.hasOwn(extensions, FILET_YARN_KEY)) {
    const key = extensions[FILET_YARN_KEY];
    if (!isKey(key) || !palette.some((e) => e.key === key)) {
      delete extensions[FILET_YARN_KEY];
      check.warn(`extensions.${FILET_YARN_KEY}`, 'invalid palette key; ignored');
    }
  }
  if (craft === 'filet') {
    for (const entry of palette) {
      const yarn = own(entry, 'yarn');
      if (isPlainRecord(yarn)) {
        delete yarn.skeinsNeeded;
        delete yarn.skeinsNeededOverride;
      }
    }
  }

  const gaugeIn = own(doc, 'gauge');
  let gauge: Record<string, unknown> | undefined;
  if (gaugeIn !== undefined) {
    if (isPlainRecord(gaugeIn) && GAUGE_KEYS.slice(0, 4).every((k) => isPositiveFinite(own(gaugeIn, k)))) {
      gauge = recordOf(orderedEntries(gaugeIn, GAUGE_KEYS));
    } else {
      check.warn('gauge', 'invalid; ignored');
    }
  }
  const fabricIn = own(doc, 'fabric');
  let fabric: Record<string, unknown> | undefined;
  if (fabricIn !== undefined) {
    if (isPlainRecord(fabricIn) && isPositiveFinite(own(fabricIn, 'count')) && isRgb(own(fabricIn, 'color'))) {
      fabric = recordOf(orderedEntries(fabricIn, FABRIC_KEYS));
    } else {
      check.warn('fabric', 'invalid; ignored');
    }
  }

  const maker = own(extensions, PATTERN_MAKER);
  if (isPlainRecord(maker) && own(maker, 'version') === 1 && own(maker, 'chartOrientation') === undefined) {
    extensions[PATTERN_MAKER] = recordOf([...orderedEntries(maker, []), ['chartOrientation', 'legacy']]);
  }

  checkCellKeys(cells, palette, check);

  const pattern: Record<string, unknown> = {
    formatVersion,
    id,
    meta,
    craft,
    grid,
  };
  if (gauge) pattern.gauge = gauge;
  if (fabric) pattern.fabric = fabric;
  pattern.palette = palette;
  pattern.cells = cells;
  pattern.instructions = instructions;
  pattern.units = units;
  pattern.extensions = extensions;
  return pattern as unknown as Pattern;
}

const META_TEXTS = ['title', 'designer', 'copyright', 'notes', 'createdAt', 'updatedAt'] as const;
const CONTROL_CHARS = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F]/g;

function checkMeta(metaIn: unknown, check: Check): Pattern['meta'] {
  let source: Record<string, unknown> = {};
  if (isPlainRecord(metaIn)) source = metaIn;
  else check.warn('meta', 'missing; using empty metadata');
  const entries = orderedEntries(source, META_KEYS);
  const out = new Map<string, unknown>(entries);
  for (const k of META_TEXTS) {
    if (typeof out.get(k) !== 'string') {
      if (Object.hasOwn(source, k)) check.warn(`meta.${k}`, 'not a string; cleared');
      out.set(k, '');
    }
  }
  for (const k of ['hook', 'notions']) {
    if (out.has(k) && typeof out.get(k) !== 'string') {
      check.warn(`meta.${k}`, 'not a string; cleared');
      out.delete(k);
    }
  }
  const notes = out.get('notes') as string;
  const cleaned = notes.slice(0, NOTES_SCAN).replace(CONTROL_CHARS, '').slice(0, MAX_NOTES);
  if (notes.length > MAX_NOTES) {
    check.hasDroppedEntries = true;
    check.warn('meta.notes', `capped at ${MAX_NOTES} characters; opened view-only`);
  }
  out.set('notes', cleaned);
  return recordOf(orderedEntries(recordOf(out), META_KEYS)) as Pattern['meta'];
}

function checkPalette(paletteIn: unknown, check: Check): Pattern['palette'] {
  if (!Array.isArray(paletteIn)) check.fail('palette', 'must be an array');
  if (paletteIn.length > chartLimits.maxPaletteEntries) check.fail('palette', 'more than 65534 entries');
  const seen = new Set<number>();
  return paletteIn.map((entryIn: unknown, i: number) => {
    const at = `palette[${i}]`;
    if (!isPlainRecord(entryIn)) check.fail(at, 'must be an object');
    const key = own(entryIn, 'key');
    if (!isKey(key)) check.fail(`${at}.key`, 'must be an integer 1..65535');
    if (seen.has(key)) check.fail(`${at}.key`, `duplicate key ${key}`);
    seen.add(key);
    if (!isRgb(own(entryIn, 'rgb'))) check.fail(`${at}.rgb`, 'must be {r,g,b} integers 0..255');
    const entry = recordOf(orderedEntries(entryIn, PALETTE_ENTRY_KEYS));
    for (const k of ['name', 'abbrev', 'symbolId']) {
      if (typeof entry[k] !== 'string') {
        check.warn(`${at}.${k}`, 'not a string; cleared');
        entry[k] = '';
      }
    }
    const order = entry.order;
    if (typeof order !== 'number' || !Number.isFinite(order)) {
      check.warn(`${at}.order`, 'missing; using array position');
      entry.order = i;
    }
    const yarn = own(entry, 'yarn');
    if (isPlainRecord(yarn) && Object.hasOwn(yarn, 'strands')) {
      const strands = yarn.strands;
      if (!(typeof strands === 'number' && Number.isInteger(strands) && strands > 0)) {
        check.warn(
          `${at}.yarn.strands`,
          'The thread strand count must be a positive whole number. Its automatic amount is unavailable until corrected.',
        );
      }
    }
    return recordOf(orderedEntries(entry, PALETTE_ENTRY_KEYS)) as unknown as Pattern['palette'][number];
  });
}

function checkCells(cellsIn: unknown, cols: number, rows: number, check: Check): Uint16Array {
  if (!isPlainRecord(cellsIn)) check.fail('cells', 'missing');
  const encoding = own(cellsIn, 'encoding');
  if (encoding !== 'rle') check.fail('cells.encoding', `unsupported encoding ${describeValue(encoding)}`);
  const rowTexts = own(cellsIn, 'rows');
  if (!Array.isArray(rowTexts)) check.fail('cells.rows', 'must be an array of strings');
  if (rowTexts.length !== rows) check.fail('cells.rows', `has ${rowTexts.length} rows, grid says ${rows}`);
  // The read chart's flattened cells, kept by the open chart.
  const cells = new Uint16Array(cols * rows);
  for (let r = 0; r < rows; r++) {
    const row: unknown = rowTexts[r];
    if (typeof row !== 'string') check.fail(`cells.rows[${r}]`, 'must be a string');
    try {
      decodeRleRow(row, cells, r * cols, cols);
    } catch (err) {
      if (!(err instanceof RleError)) throw err;
      check.fail(`cells.rows[${r}]`, `${err.message} (at character ${err.position})`);
    }
  }
  return cells;
}

function checkInstructions(instructionsIn: unknown, check: Check): Pattern['instructions'] {
  let source: Record<string, unknown>;
  if (isPlainRecord(instructionsIn)) {
    source = instructionsIn;
  } else {
    check.warn('instructions', 'missing; using defaults');
    source = {};
  }
  const out = new Map<string, unknown>(orderedEntries(source, INSTRUCTION_KEYS));
  for (const [k, { values, fallback }] of Object.entries(INSTRUCTION_CHOICES)) {
    const v = out.get(k);
    if (!values.includes(v)) {
      if (out.has(k)) check.warn(`instructions.${k}`, `invalid ${describeValue(v)}; using default`);
      out.set(k, fallback);
    }
  }
  for (const [k, { values, after }] of Object.entries(OPTIONAL_INSTRUCTIONS)) {
    if (out.has(k) && !values.includes(out.get(k))) {
      check.warn(`instructions.${k}`, `invalid ${describeValue(out.get(k))}; ${after}`);
      out.delete(k);
    }
  }
  return recordOf(orderedEntries(recordOf(out), INSTRUCTION_KEYS)) as unknown as Pattern['instructions'];
}

function checkCellKeys(cells: Uint16Array, palette: Pattern['palette'], check: Check): void {
  const present = new Uint8Array(65536);
  present[0] = 1;
  for (const e of palette) present[e.key] = 1;
  const missing: number[] = [];
  const noted = new Uint8Array(65536);
  for (let i = 0; i < cells.length && missing.length < 10; i++) {
    const v = cells[i];
    if (!present[v] && !noted[v]) {
      noted[v] = 1;
      missing.push(v);
    }
  }
  if (missing.length > 0) {
    check.fail('cells', `The chart cannot be verified because it uses missing palette colours: ${missing.join(', ')}`);
  }
}
