// Known records (meta, grid, palette entries and the records inside them...)
// live in memory as plain objects, which list integer-like keys ("2", "10")
// before all others. A file that holds such keys among a known record's keys
// gets them back in its own order: the reader notes the order of each record
// where it differs (in the chart's `fileKeyOrder`, plain data that survives
// the copy to and from the serialiser's worker), and values under unknown
// keys are kept as read in file order, as unknown extension values are.

import type { Pattern } from '../core';
import { PATTERN_SHAPE, type ObjectShape, type Shape } from './json-fields';
import { OrderedObject, defineOwn, isPlainRecord, orderedEntries, own } from './json-text';

type KeyOrders = Record<string, readonly string[]>;

/** Keys a plain object lists before all others: canonical array indices. */
export function isIntegerLikeKey(key: string): boolean {
  return /^(?:0|[1-9][0-9]{0,9})$/.test(key) && Number(key) <= 4_294_967_294;
}

/** Whether a value read in file order holds, at any depth, an object with an integer-like key. */
function holdsIntegerLikeKey(value: unknown): boolean {
  const pending: unknown[] = [value];
  while (pending.length > 0) {
    const v = pending.pop();
    if (v instanceof Map) {
      for (const [k, inner] of v) {
        if (isIntegerLikeKey(k)) return true;
        pending.push(inner);
      }
    } else if (Array.isArray(v)) {
      pending.push(...v);
    }
  }
  return false;
}

/** Where a known record sits; palette entries go by their colour key, which edits keep. */
function childPlace(place: string, key: string, value: unknown, index: number): string {
  if (place === 'palette') return `palette#${String(own(value as object, 'key'))}`;
  return place === '' ? key : `${place}.${key === '' ? String(index) : key}`;
}

/**
 * Notes the file order of every known record of a chart just read whose keys
 * a plain object lists in another order, and puts the file-order reading in
 * place of values under unknown keys that hold integer-like keys.
 */
export function keepFileOrder(pattern: Pattern, ordered: Map<string, unknown>): void {
  const orders: KeyOrders = {};
  const visit = (record: unknown, inFile: unknown, shape: ObjectShape, place: string): void => {
    if (!isPlainRecord(record) || !(inFile instanceof Map)) return;
    if (place !== '') {
      const fileKeys = [...inFile.keys()].filter((k) => Object.hasOwn(record, k));
      const fileSet = new Set(fileKeys);
      const held = Object.keys(record).filter((k) => fileSet.has(k));
      if (held.some((k, i) => k !== fileKeys[i])) defineOwn(orders, place, fileKeys);
    }
    for (const [key, value] of Object.entries(record)) {
      const child: Shape | undefined = Object.hasOwn(shape.children, key) ? shape.children[key] : undefined;
      const childInFile = inFile.get(key);
      if (!shape.known.has(key)) {
        if (place !== '' && typeof value === 'object' && value !== null && holdsIntegerLikeKey(childInFile)) defineOwn(record, key, childInFile);
      } else if (child?.kind === 'object') {
        visit(value, childInFile, child, childPlace(place, key, value, 0));
      } else if (child?.kind === 'array' && child.element.kind === 'object' && Array.isArray(value) && Array.isArray(childInFile)) {
        const listPlace = childPlace(place, key, value, 0);
        value.forEach((element, i) => visit(element, childInFile[i], child.element as ObjectShape, childPlace(listPlace, '', element, i)));
      }
    }
  };
  // The top level's own unknown keys are parked by the reader; only the records below it are walked here.
  visit(pattern, ordered, PATTERN_SHAPE, '');
  if (Object.keys(orders).length > 0) pattern.fileKeyOrder = orders;
}

/**
 * A known record for the writer: the listed keys first in their order, then
 * the others in the file's order when one was noted, else as the chart holds
 * them; the known records inside it likewise.
 */
export function knownRecordOut(record: object, listed: readonly string[], place: string, pattern: Pattern, omit: readonly string[] = []): OrderedObject {
  const orders = pattern.fileKeyOrder;
  const shape = shapeAt(place);
  const fileOrder = orders && Object.hasOwn(orders, place) ? orders[place] : undefined;
  const entries = orderedEntries(record, listed, omit, fileOrder);
  if (!orders || !shape) return new OrderedObject(entries);
  const out = entries.map(([key, value]): [string, unknown] => {
    const child: Shape | undefined = Object.hasOwn(shape.children, key) ? shape.children[key] : undefined;
    if (child?.kind === 'object' && isPlainRecord(value)) return [key, nestedOut(value, childPlace(place, key, value, 0), pattern)];
    if (child?.kind === 'array' && Array.isArray(value)) {
      const listPlace = childPlace(place, key, value, 0);
      return [key, value.map((element: unknown, i) => (isPlainRecord(element) ? nestedOut(element, childPlace(listPlace, '', element, i), pattern) : element))];
    }
    return [key, value];
  });
  return new OrderedObject(out);
}

/** A record inside a known record: written as the chart holds it unless a file order was noted for it or below it. */
function nestedOut(record: Record<string, unknown>, place: string, pattern: Pattern): unknown {
  const orders = pattern.fileKeyOrder!;
  const prefix = `${place}.`;
  if (!Object.keys(orders).some((p) => p === place || p.startsWith(prefix))) return record;
  return knownRecordOut(record, [], place, pattern);
}

/** The shape of the known record at a place ("palette#5.yarn", "substitutes.0"...). */
function shapeAt(place: string): ObjectShape | undefined {
  let shape: Shape = PATTERN_SHAPE;
  for (const part of place.split('.')) {
    if (shape.kind === 'array') {
      shape = shape.element;
      continue;
    }
    const key = part.startsWith('palette#') ? 'palette' : part;
    if (!Object.hasOwn(shape.children, key)) return undefined;
    shape = shape.children[key]!;
    if (key === 'palette' && shape.kind === 'array') shape = shape.element;
  }
  return shape.kind === 'object' ? shape : undefined;
}
