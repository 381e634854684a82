/**
 * Cell lists packed as runs for the file writer (values and counts in typed
 * arrays: a layer of large areas packs into a few kilobytes), band by band
 * of squares, and the packed bands an open chart keeps between saves: a band
 * nobody wrote since it was last packed is not read again, so a recovery copy
 * after a stroke packs only the bands the stroke painted.
 */
import type { Pattern } from './model';
import { isEmptyRect, type Rect } from './rect';

/** Marks packed cells (a plain key: it must survive the copy into the worker). */
export const PACKED = 'quillora.packedCells';

/** Squares per band: small enough that a stroke repacks little, large enough that a band's arrays cost nothing. */
export const PACKED_BAND_SQUARES = 1 << 16;

/**
 * One band as runs: run k is counts[k] squares of values[k]. A band that
 * would pack into more bytes than it has is kept as its values alone
 * (counts null: one value a square).
 */
export interface PackedBand {
  values: Uint16Array;
  counts: Uint32Array | null;
}

/**
 * A cell list of `length` squares as its bands, in order. A list an open
 * chart keeps may have a band as null: the serialisation worker holds that
 * band and the page let its copy go (see `PackedCellsKeeper.release`); such a
 * list is made whole again with `filledPacked` before anything reads it here.
 */
export interface PackedCells {
  [PACKED]: 1;
  length: number;
  bands: (PackedBand | null)[];
}

/** A packed list with every band in place. */
export interface WholePackedCells extends PackedCells {
  bands: PackedBand[];
}

/** Packs squares [from, to) in one pass; a band of short runs is copied whole as soon as runs cost more than squares. */
function packBand(cells: Uint16Array, from: number, to: number): PackedBand {
  const n = to - from;
  // Six bytes a run against two a square: past a third as many runs as squares a plain copy is smaller.
  const most = Math.floor(n / 3);
  // Kept by the snapshot (and by the chart's packed bands): one value and one count per run, grown as the runs come.
  let size = Math.min(Math.max(16, n >> 6), most + 1);
  let values = new Uint16Array(size);
  let counts = new Uint32Array(size);
  let k = 0;
  let i = from;
  while (i < to) {
    const v = cells[i]!;
    let j = i + 1;
    while (j < to && cells[j] === v) j++;
    if (k === size) {
      if (k > most) return { values: cells.slice(from, to), counts: null };
      size = Math.min(size * 2, most + 1);
      const moreValues = new Uint16Array(size);
      moreValues.set(values);
      values = moreValues;
      const moreCounts = new Uint32Array(size);
      moreCounts.set(counts);
      counts = moreCounts;
    }
    values[k] = v;
    counts[k++] = j - i;
    i = j;
  }
  if (k > most) return { values: cells.slice(from, to), counts: null };
  return k === size ? { values, counts } : { values: values.slice(0, k), counts: counts.slice(0, k) };
}

const bandCount = (length: number) => Math.ceil(length / PACKED_BAND_SQUARES);

/**
 * From this many bands written since the last save or copy, an open chart's
 * bands are packed ahead of it (`PackedCellsKeeper.packAhead`); fewer (a
 * stroke's one or two, which the next stroke may write again) are left to
 * the copy, which packs them in well under a millisecond.
 */
export const PACK_AHEAD_LEAST = 8;

/** Packs band `b` of a list (squares b × PACKED_BAND_SQUARES onward), in arrays of its own. */
export function packBandAt(cells: Uint16Array, b: number): PackedBand {
  return packBand(cells, b * PACKED_BAND_SQUARES, Math.min(cells.length, (b + 1) * PACKED_BAND_SQUARES));
}

/** Packs a whole list into bands of its own. */
export function packCells(cells: Uint16Array): WholePackedCells {
  const bands: PackedBand[] = [];
  for (let b = 0; b < bandCount(cells.length); b++) bands.push(packBandAt(cells, b));
  return { [PACKED]: 1, length: cells.length, bands };
}

/**
 * A copy of packed bands in one buffer of their own (the copies are views of
 * it), to hand over to a worker: moving one buffer costs nothing, where
 * copying many small arrays into a message costs far more than copying
 * their bytes once.
 */
export function bandsCopy(given: readonly PackedBand[]): { bands: PackedBand[]; buffer: ArrayBuffer } {
  let bytes = 0;
  for (const band of given) {
    bytes += band.values.byteLength;
    bytes = (bytes + 3) & ~3;
    if (band.counts) bytes += band.counts.byteLength;
  }
  // Handed over with a job: every band's values and counts, one after another.
  const buffer = new ArrayBuffer(bytes);
  const bands: PackedBand[] = [];
  let at = 0;
  for (const band of given) {
    const values = new Uint16Array(buffer, at, band.values.length);
    values.set(band.values);
    at = (at + band.values.byteLength + 3) & ~3;
    let counts: Uint32Array | null = null;
    if (band.counts) {
      counts = new Uint32Array(buffer, at, band.counts.length);
      counts.set(band.counts);
      at += band.counts.byteLength;
    }
    bands.push({ values, counts });
  }
  return { bands, buffer };
}

/** The buffers a packed list's bands hold. */
export function packedBuffers(p: PackedCells): ArrayBuffer[] {
  const out: ArrayBuffer[] = [];
  for (const band of p.bands) {
    if (!band) continue;
    out.push(band.values.buffer as ArrayBuffer);
    if (band.counts) out.push(band.counts.buffer as ArrayBuffer);
  }
  return out;
}

export function isPacked(v: unknown): v is PackedCells {
  return typeof v === 'object' && v !== null && (v as Partial<PackedCells>)[PACKED] === 1 && Array.isArray((v as Partial<PackedCells>).bands);
}

/** The whole list again; squares past what the bands hold stay 0, bands past the length are cut. */
export function unpackCells(p: PackedCells): Uint16Array {
  const out = new Uint16Array(p.length);
  let at = 0;
  for (const band of p.bands) {
    if (at >= out.length) break;
    if (!band) throw new Error('A packed cell list was read without a band the serialiser holds.');
    if (band.counts === null) {
      const values = band.values.subarray(0, out.length - at);
      out.set(values, at);
      at += values.length;
      continue;
    }
    for (let k = 0; k < band.values.length && at < out.length; k++) {
      const end = Math.min(out.length, at + band.counts[k]!);
      if (band.values[k] !== 0) out.fill(band.values[k]!, at, end);
      at = end;
    }
  }
  return out;
}

/** Where a kept list's bands come from: its keeper and each band's number there (never reused by that keeper). */
export interface KeptBands {
  keeper: PackedCellsKeeper;
  /** The live list the bands were packed from (a band not written since is packed from it again when needed). */
  cells: Uint16Array;
  ids: readonly number[];
}

const KEPT = Symbol('quillora.keptBands');

/**
 * The list with every band in place (a band the page let go packed again
 * from its live list); undefined when one of them was written since.
 */
export function filledPacked(p: PackedCells): PackedCells | undefined {
  if (p.bands.every((band) => band !== null)) return p;
  const kept = keptBandsOf(p);
  if (!kept) return undefined;
  const bands: PackedBand[] = [];
  for (let b = 0; b < p.bands.length; b++) {
    const band = p.bands[b] ?? kept.keeper.refill(kept.cells, b, kept.ids[b]!);
    if (!band) return undefined;
    bands.push(band);
  }
  const out: PackedCells = { [PACKED]: 1, length: p.length, bands };
  Object.defineProperty(out, KEPT, { value: kept, enumerable: false });
  return out;
}

/** The keeper and band numbers of a list a keeper packed (not carried by copies of it). */
export function keptBandsOf(p: PackedCells): KeptBands | undefined {
  return (p as { [KEPT]?: KeptBands })[KEPT];
}

/**
 * The packed bands of one open chart's cell lists (the flattened chart and
 * its layers), by list. The chart's document forgets the bands an edit, undo
 * or redo may have written; a list of the grid's size is never written
 * otherwise while the chart is open. A band, once packed, is never changed:
 * a written band is packed again into new arrays under a new number, so a
 * snapshot may hold the bands themselves, and a worker that was sent a band
 * may be asked for it again by its number alone. Once the worker holds a
 * band, the keeper lets its own copy go and keeps only the number (null in
 * place of the band): the band's squares are still those of the live list
 * until it is written, so a band asked for again is packed from the list.
 */
export class PackedCellsKeeper {
  // Held until written or dropped: each list's bands (undefined where a band was written since,
  // null where the worker holds it and the page let it go) and their numbers.
  private packed = new WeakMap<Uint16Array, { bands: (PackedBand | null | undefined)[]; ids: number[] }>();
  private nextId = 1;
  private packs = 0;

  /** Bands this keeper packed so far, of any list: what a save or recovery copy read of the squares. */
  get bandsPacked(): number {
    return this.packs;
  }

  private keptOf(cells: Uint16Array): { bands: (PackedBand | null | undefined)[]; ids: number[] } {
    let kept = this.packed.get(cells);
    const count = bandCount(cells.length);
    if (!kept || kept.bands.length !== count) {
      kept = { bands: new Array<PackedBand | undefined>(count), ids: new Array<number>(count).fill(0) };
      this.packed.set(cells, kept);
    }
    return kept;
  }

  /** How many bands of a list a snapshot taken now would pack (written since last packed, or never packed). */
  bandsDue(cells: Uint16Array): number {
    const kept = this.packed.get(cells);
    const count = bandCount(cells.length);
    if (!kept || kept.bands.length !== count) return count;
    let due = 0;
    for (let b = 0; b < count; b++) if (kept.bands[b] === undefined) due++;
    return due;
  }

  /**
   * Packs the list's due bands one at a time while `more()` answers true, so
   * that a big change (a fill, a paste) is packed in tasks of its own before
   * the next save or recovery copy instead of inside it; the bands are the
   * same as that snapshot would pack. Answers whether none is left due.
   */
  packAhead(cells: Uint16Array, more: () => boolean): boolean {
    const kept = this.keptOf(cells);
    for (let b = 0; b < kept.bands.length; b++) {
      if (kept.bands[b] !== undefined) continue;
      if (!more()) return false;
      this.packs++;
      kept.bands[b] = packBandAt(cells, b);
      kept.ids[b] = this.nextId++;
    }
    return true;
  }

  /** The list packed, packing now only the bands written since (or never packed). */
  packedOf(cells: Uint16Array): PackedCells {
    const kept = this.keptOf(cells);
    this.packAhead(cells, () => true);
    const out: PackedCells = { [PACKED]: 1, length: cells.length, bands: kept.bands.slice() as (PackedBand | null)[] };
    Object.defineProperty(out, KEPT, { value: { keeper: this, cells, ids: kept.ids.slice() } satisfies KeptBands, enumerable: false });
    return out;
  }

  /** Lets go of the page's copy of the bands numbered `ids` of a list (the worker holds them now); bands written since are left alone. */
  release(cells: Uint16Array, ids: readonly number[]): void {
    const kept = this.packed.get(cells);
    if (!kept) return;
    for (let b = 0; b < kept.bands.length && b < ids.length; b++) {
      if (kept.bands[b] && kept.ids[b] === ids[b]) kept.bands[b] = null;
    }
  }

  /**
   * Band `b` of a list as it was numbered `id`, packed again from the list;
   * undefined when the band was written since (its squares as numbered are gone).
   */
  refill(cells: Uint16Array, b: number, id: number): PackedBand | undefined {
    const kept = this.packed.get(cells);
    if (!kept || kept.ids[b] !== id || kept.bands[b] === undefined) return undefined;
    if (kept.bands[b]) return kept.bands[b];
    this.packs++;
    return packBandAt(cells, b);
  }

  /** Forgets the bands of a list under a rectangle of a grid `cols` wide, or all of them (no rectangle). */
  forget(cells: Uint16Array | undefined, cols?: number, rect?: Rect): void {
    if (!cells) return;
    const kept = this.packed.get(cells);
    if (!kept) return;
    if (cols === undefined || rect === undefined) {
      this.packed.delete(cells);
      return;
    }
    if (isEmptyRect(rect)) return;
    const { bands } = kept;
    const from = Math.max(0, rect.row * cols + rect.col);
    const to = Math.min(cells.length, (rect.row + rect.rows - 1) * cols + rect.col + rect.cols);
    for (let b = Math.floor(from / PACKED_BAND_SQUARES); b * PACKED_BAND_SQUARES < to && b < bands.length; b++) bands[b] = undefined;
  }

  forgetAll(): void {
    this.packed = new WeakMap();
  }
}

const KEEPER = Symbol('quillora.packedCells');

/** Gives the chart record a keeper of packed bands (hidden from its stored form and from copies); answers it. */
export function keepPackedCells(pattern: Pattern): PackedCellsKeeper {
  const held = packedCellsKeeperOf(pattern);
  if (held) return held;
  const keeper = new PackedCellsKeeper();
  if (Object.isExtensible(pattern)) Object.defineProperty(pattern, KEEPER, { value: keeper, enumerable: false });
  return keeper;
}

/** The chart record's keeper, when a document looks after one for it. */
export function packedCellsKeeperOf(pattern: Pattern): PackedCellsKeeper | undefined {
  return (pattern as { [KEEPER]?: PackedCellsKeeper })[KEEPER];
}
