/**
 * A snapshot of an open chart for the file writer, cheap to make: each cell
 * list (the flattened chart and each stitch layer) goes as packed runs; the
 * text is made in the serialisation worker. A chart open in a document
 * shares the packed bands of squares nobody wrote since the last snapshot
 * (the document forgets the bands an edit may write), so only written bands
 * are read again; the snapshot holds those bands themselves, which are never
 * changed, and the serialiser client sends the worker only the bands it was
 * not sent before. Lists of a chart without a document are packed into
 * buffers the snapshot owns, handed over (moved rather than copied); a job
 * redone on this thread after that takes a fresh snapshot (`remakeSnapshot`).
 * The rest is shared with the chart, except the metadata a writer stamps.
 */
import { LayerStack, type Layer } from './layers';
import { liveSourceOf, plainJson } from './live-record';
import type { Extensions, Pattern } from './model';
import { filledPacked, isPacked, packCells, packedBuffers, packedCellsKeeperOf, unpackCells, type PackedCells } from './packed-cells';

/** Marks the stand-in for a live layer stack inside a snapshot's extension records. */
const LAYERS_SNAPSHOT = 'quillora.layersSnapshot';
const REMAKE = Symbol('quillora.remakeSnapshot');
const HAND_OVER = Symbol('quillora.handOver');

interface LayersSnapshot {
  [LAYERS_SNAPSHOT]: 1;
  cols: number;
  rows: number;
  lastNumber: number;
  nextId: number;
  layers: Layer[];
}

const defineOwn = (target: object, key: string, value: unknown) =>
  Object.defineProperty(target, key, { value, enumerable: true, writable: true, configurable: true });

/**
 * A snapshot with each of its packed cell lists (the flattened chart's and
 * each stitch layer's) put through `change`, the rest shared. Anything that
 * is not a snapshot is answered as it is.
 */
export function mapPackedLists(pattern: Pattern, change: (cells: PackedCells) => unknown): Pattern {
  if (!isPacked(pattern?.cells)) return pattern;
  const extensions: Extensions = {};
  for (const key of Object.keys(pattern.extensions)) {
    const value = pattern.extensions[key];
    const s = value as Partial<LayersSnapshot> | null;
    const layers = typeof s === 'object' && s !== null && s[LAYERS_SNAPSHOT] === 1 && Array.isArray(s.layers) ? s.layers : null;
    defineOwn(extensions, key, layers ? { ...s, layers: layers.map((l) => (l.kind === 'stitch' && isPacked(l.cells) ? { ...l, cells: change(l.cells) } : l)) } : value);
  }
  return { ...pattern, cells: change(pattern.cells) as Uint16Array, extensions };
}

/**
 * A snapshot as the file writer reads it: its packed cell lists made whole
 * again (done by the worker). Anything else is answered as it is.
 */
export function unpackedSnapshot(pattern: Pattern): Pattern {
  return mapPackedLists(pattern, unpackCells);
}

export function snapshotPattern(pattern: Pattern): Pattern {
  // The snapshot's own buffers, handed over to the worker with the job.
  const buffers: ArrayBuffer[] = [];
  const keeper = packedCellsKeeperOf(pattern);
  const own = (cells: Uint16Array): Uint16Array => {
    let packed: PackedCells;
    if (keeper) {
      // The keeper's own bands, never changed once packed: shared, not copied.
      packed = keeper.packedOf(cells);
    } else {
      packed = packCells(cells);
      buffers.push(...packedBuffers(packed));
    }
    // Carried where the cells stand; the worker unpacks them before writing.
    return packed as unknown as Uint16Array;
  };
  const extensions: Extensions = {};
  for (const key of Object.keys(pattern.extensions)) {
    const value = pattern.extensions[key];
    const live = liveSourceOf(value);
    if (live instanceof LayerStack) defineOwn(extensions, key, layersSnapshot(live, own));
    else defineOwn(extensions, key, live ? plainJson(value) : value);
  }
  const out = { ...pattern, meta: structuredClone(pattern.meta), cells: own(pattern.cells), extensions } as Pattern;
  // Not enumerable and keyed by symbols: a copy into the worker leaves them behind.
  Object.defineProperty(out, REMAKE, { value: () => snapshotPattern(pattern), enumerable: false });
  Object.defineProperty(out, HAND_OVER, { value: buffers, enumerable: false });
  return out;
}

/** The cell lists a snapshot of the chart packs: the flattened chart's, then each stitch layer's. */
function cellLists(pattern: Pattern): Uint16Array[] {
  const lists = [pattern.cells];
  for (const value of Object.values(pattern.extensions)) {
    const live = liveSourceOf(value);
    if (live instanceof LayerStack) for (const l of live.layers) if (l.kind === 'stitch') lists.push(l.cells);
  }
  return lists;
}

/** How many bands the next snapshot of an open chart would pack; 0 for a chart no document looks after. */
export function bandsDueOf(pattern: Pattern): number {
  const keeper = packedCellsKeeperOf(pattern);
  return keeper ? cellLists(pattern).reduce((sum, cells) => sum + keeper.bandsDue(cells), 0) : 0;
}

/**
 * Packs an open chart's due bands while `more()` answers true (see
 * `PackedCellsKeeper.packAhead`); answers whether none is left due.
 */
export function packAheadOf(pattern: Pattern, more: () => boolean): boolean {
  const keeper = packedCellsKeeperOf(pattern);
  return !keeper || cellLists(pattern).every((cells) => keeper.packAhead(cells, more));
}

/**
 * The snapshot with every band in place: a band the page let go once the
 * worker held it is packed again from the chart's list, which still holds
 * it unless written since; undefined when one was (the snapshot is then
 * taken again with `remakeSnapshot`). Anything that is not a snapshot is
 * answered as it is.
 */
export function filledSnapshot(pattern: Pattern): Pattern | undefined {
  let stale = false;
  const out = mapPackedLists(pattern, (p) => filledPacked(p) ?? ((stale = true), p));
  if (stale) return undefined;
  if (out === pattern) return pattern;
  for (const key of [REMAKE, HAND_OVER]) {
    const value = (pattern as unknown as Record<symbol, unknown>)[key];
    if (value !== undefined) Object.defineProperty(out, key, { value, enumerable: false });
  }
  return out;
}

/** The buffers a snapshot owns and may hand over with a job (none for anything else). */
export function handOverOf(pattern: Pattern): ArrayBuffer[] {
  if (typeof pattern !== 'object' || pattern === null) return [];
  return (pattern as { [HAND_OVER]?: ArrayBuffer[] })[HAND_OVER] ?? [];
}

/**
 * The snapshot taken again from its chart as it stands now, keeping the
 * snapshot's own metadata (a writer may have stamped it); null for anything
 * that is not a snapshot.
 */
export function remakeSnapshot(snapshot: Pattern): Pattern | null {
  const remake = (snapshot as { [REMAKE]?: () => Pattern })[REMAKE];
  if (!remake) return null;
  const fresh = remake();
  fresh.meta = structuredClone(snapshot.meta);
  return fresh;
}

function layersSnapshot(stack: LayerStack, own: (cells: Uint16Array) => Uint16Array): LayersSnapshot {
  return {
    [LAYERS_SNAPSHOT]: 1,
    cols: stack.cols,
    rows: stack.rows,
    lastNumber: stack.lastNumber,
    nextId: stack.nextId,
    // Layer records are replaced on change, never altered in place, except for stitch cells.
    layers: stack.layers.map((l) => (l.kind === 'stitch' ? { ...l, cells: own(l.cells) } : { ...l })),
  };
}

/**
 * The layer stack a snapshot stands for, or undefined. Only a snapshot has
 * its cells as typed arrays of the grid's size, so a stored record that
 * happens to carry the marker is never taken for one.
 */
export function layersOfSnapshot(value: unknown): LayerStack | undefined {
  if (typeof value !== 'object' || value === null || (value as Partial<LayersSnapshot>)[LAYERS_SNAPSHOT] !== 1) return undefined;
  const s = value as LayersSnapshot;
  if (!Number.isInteger(s.cols) || !Number.isInteger(s.rows) || !Array.isArray(s.layers)) return undefined;
  const squares = s.cols * s.rows;
  for (const l of s.layers) {
    if (typeof l !== 'object' || l === null) return undefined;
    if (l.kind === 'stitch' && !(l.cells instanceof Uint16Array && l.cells.length === squares)) return undefined;
    if (l.kind === 'text' && !(l.text?.render?.stamp?.cells instanceof Uint16Array)) return undefined;
  }
  return new LayerStack(s.cols, s.rows, s.layers, s.lastNumber, s.nextId);
}
