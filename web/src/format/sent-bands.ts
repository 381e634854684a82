// The packed bands of open charts that the serialisation worker already
// holds. A recovery copy after a stroke sends the worker only the bands the
// stroke painted (copied once into one buffer that is moved, not copied
// again); every other band goes as its number, and the worker finds its own
// copy of it. A band's number names the same squares forever (its keeper
// never reuses one), so a number either finds the right band or finds none:
// then the job fails with BANDS_MISSING and the client sends it again whole.
// Both sides keep the bands of the last job of each chart, for as many
// charts as HELD_CHARTS, dropping the chart used longest ago first; once a
// job went, the page lets go of its own copy of the bands the worker holds
// (only their numbers stay), so a chart's squares are kept packed once, in
// the worker, and not twice.
// A chart's assets and carried entries (the time-lapse journal among them)
// go the same way: an entry the worker holds from the chart's last job goes
// as its number, and one grown from such an entry (the journal after a few
// more steps) as that number and the bytes past what they share. Like a
// packed band, an entry's bytes are never changed in place once handed to a
// job (a changed entry is a new array), so its number always names the same bytes.

import {
  bandsCopy,
  bytesIdentity,
  grownFrom,
  isPacked,
  type KeptBands,
  keptBandsOf,
  mapPackedLists,
  PACKED,
  type PackedBand,
  type PackedCells,
  type PackedCellsKeeper,
} from '../core';
import { mapRequestPatterns, type SerializeRequest } from './serialize-request';

export const HELD_CHARTS = 8;

/** The code of a job that named a band the worker does not hold. */
export const BANDS_MISSING = 'BANDS_MISSING';

/**
 * Thrown by `outgoing` when a band the worker does not hold was let go by the
 * page and written since: the request is to be made whole first (`filledSnapshot`).
 */
export class BandsGone extends Error {
  override readonly name = 'BandsGone';
}

/** A packed list as sent: a band the worker holds goes as null and is found by its number. */
interface SentList {
  [PACKED]: 1;
  length: number;
  bands: (PackedBand | null)[];
  sent: { chart: number; ids: number[] };
}

const SENT_BYTES = 'quillora.sentBytes';

/**
 * An entry's bytes as sent: `bytes` alone (the whole entry), `base` with
 * `keep` (the first `keep` bytes of an entry the worker holds, then `bytes`),
 * or only `id` (an entry the worker holds).
 */
interface SentBytes {
  [SENT_BYTES]: 1;
  chart: number;
  id: number;
  base?: number;
  keep?: number;
  bytes?: Uint8Array;
}

function isSentBytes(v: unknown): v is SentBytes {
  const s = v as Partial<SentBytes> | null;
  return (
    typeof s === 'object' &&
    s !== null &&
    s[SENT_BYTES] === 1 &&
    Number.isInteger(s.chart) &&
    Number.isInteger(s.id) &&
    (s.bytes === undefined || s.bytes instanceof Uint8Array) &&
    (s.base === undefined || (Number.isInteger(s.base) && Number.isInteger(s.keep) && s.keep! >= 0))
  );
}

type Entries = ReadonlyMap<string, Uint8Array>;

/** The request with its assets and carried entries each put through `change`; the rest shared. */
function mapEntries(request: SerializeRequest, change: (bytes: Uint8Array) => unknown): SerializeRequest {
  const map = (entries: Entries | undefined) => entries && (new Map([...entries].map(([name, bytes]) => [name, change(bytes)])) as Entries);
  const assets = map(request.assets);
  const extraEntries = map(request.extraEntries);
  return { ...request, ...(assets ? { assets } : {}), ...(extraEntries ? { extraEntries } : {}) };
}

function isSentList(p: PackedCells): p is PackedCells & SentList {
  const sent = (p as Partial<SentList>).sent;
  return typeof sent === 'object' && sent !== null && Number.isInteger(sent.chart) && Array.isArray(sent.ids) && sent.ids.length === p.bands.length;
}

/** Puts a chart's bands last (used most lately), dropping the chart used longest ago past the limit. */
function hold<T>(held: Map<number, T>, chart: number, bands: T): void {
  held.delete(chart);
  held.set(chart, bands);
  while (held.size > HELD_CHARTS) held.delete(held.keys().next().value!);
}

/** The page's side: which bands the worker holds, chart by chart. */
export class SentBands {
  // A number for each chart's keeper, for as long as the keeper lives.
  private readonly charts = new WeakMap<PackedCellsKeeper, number>();
  private nextChart = 1;
  private held = new Map<number, Set<number>>();
  // A number for each entry's contents the worker was sent, and the numbers it holds, chart by chart.
  private readonly entryIds = new WeakMap<object, number>();
  private nextEntry = 1;
  private heldEntries = new Map<number, Set<number>>();

  /**
   * The request as it goes to the worker, the buffer to move with it, and
   * `sent`, to call once the message went. `whole`: send every band.
   */
  outgoing(request: SerializeRequest, whole = false): { request: SerializeRequest; transfer: ArrayBuffer[]; sent: () => void } {
    const fresh: PackedBand[] = [];
    const freshAt: { list: SentList; at: number }[] = [];
    const inJob = new Map<number, Set<number>>();
    // Every kept list of the job: once it went, the worker holds all its bands.
    const lists: KeptBands[] = [];
    const send = (p: PackedCells): unknown => {
      const kept = keptBandsOf(p);
      if (!kept) return p;
      let chart = this.charts.get(kept.keeper);
      if (chart === undefined) {
        chart = this.nextChart++;
        this.charts.set(kept.keeper, chart);
      }
      const held = whole ? undefined : this.held.get(chart);
      const ids = inJob.get(chart) ?? new Set<number>();
      inJob.set(chart, ids);
      const list: SentList = { [PACKED]: 1, length: p.length, bands: [], sent: { chart, ids: [...kept.ids] } };
      lists.push(kept);
      p.bands.forEach((band, i) => {
        const id = kept.ids[i]!;
        ids.add(id);
        if (!held?.has(id)) {
          // A band the page let go is packed again from the chart's list, unless written since.
          const found = band ?? kept.keeper.refill(kept.cells, i, id);
          if (!found) throw new BandsGone('A chart part the serialiser lost was written since it was taken.');
          freshAt.push({ list, at: i });
          fresh.push(found);
        }
        list.bands.push(null);
      });
      return list;
    };
    let out = mapRequestPatterns(request, (pattern) => mapPackedLists(pattern, send));
    const transfer: ArrayBuffer[] = [];
    if (fresh.length > 0) {
      const copy = bandsCopy(fresh);
      copy.bands.forEach((band, k) => (freshAt[k]!.list.bands[freshAt[k]!.at] = band));
      transfer.push(copy.buffer);
    }
    // The entries ride with the chart of the request's own squares; a chart without kept bands sends them whole.
    const own = isPacked(request.pattern?.cells) ? keptBandsOf(request.pattern.cells) : undefined;
    const chart = own && this.charts.get(own.keeper);
    const entriesInJob = new Set<number>();
    if (chart !== undefined) out = mapEntries(out, (bytes) => this.entryOut(chart, bytes, whole, entriesInJob, transfer));
    const sent = () => {
      inJob.forEach((ids, chart) => hold(this.held, chart, ids));
      // As the worker does: a job without entries leaves what it holds of the chart as it was.
      if (chart !== undefined && entriesInJob.size > 0) hold(this.heldEntries, chart, entriesInJob);
      for (const kept of lists) kept.keeper.release(kept.cells, kept.ids);
    };
    return { request: out, transfer, sent };
  }

  /** One entry as it goes to the worker: its number alone, the rest past bytes the worker holds, or whole. */
  private entryOut(chart: number, bytes: Uint8Array, whole: boolean, inJob: Set<number>, transfer: ArrayBuffer[]): SentBytes {
    const held = whole ? undefined : this.heldEntries.get(chart);
    const identity = bytesIdentity(bytes);
    let id = this.entryIds.get(identity);
    if (id !== undefined && held?.has(id)) {
      inJob.add(id);
      return { [SENT_BYTES]: 1, chart, id };
    }
    if (id === undefined) {
      id = this.nextEntry++;
      this.entryIds.set(identity, id);
    }
    inJob.add(id);
    // The nearest of the arrays these grew from that the worker holds.
    let from: { identity: object; keep: number } | undefined;
    let base: number | undefined;
    for (const a of grownFrom(bytes)) {
      base = this.entryIds.get(a.identity);
      if (base !== undefined && held?.has(base)) {
        from = a;
        break;
      }
    }
    if (from && base !== undefined) {
      // Only the bytes past the shared ones are copied, and that copy is moved.
      const rest = bytes.slice(from.keep);
      transfer.push(rest.buffer);
      return { [SENT_BYTES]: 1, chart, id, base, keep: from.keep, bytes: rest };
    }
    // A view into a larger buffer (an entry read out of its file, a journal with room to grow) would carry
    // all of that buffer: its own bytes are copied once, and that copy is moved.
    if (bytes.byteLength === bytes.buffer.byteLength) return { [SENT_BYTES]: 1, chart, id, bytes };
    const own = bytes.slice();
    transfer.push(own.buffer);
    return { [SENT_BYTES]: 1, chart, id, bytes: own };
  }

  /** Forgets what the worker holds (after it said a band was missing). */
  clear(): void {
    this.held.clear();
    this.heldEntries.clear();
  }
}

/** The worker's side: the bands it was sent, chart by chart. */
export class HeldBands {
  private held = new Map<number, Map<number, PackedBand>>();
  private entries = new Map<number, Map<number, Uint8Array>>();

  /**
   * The request with every band in place, keeping the job's bands for the
   * next; throws BANDS_MISSING, forgetting all it held, when a band named is
   * not held.
   */
  incoming(request: SerializeRequest): SerializeRequest {
    const inJob = new Map<number, Map<number, PackedBand>>();
    const take = (p: PackedCells): unknown => {
      if (!isSentList(p)) return p;
      const { chart, ids } = p.sent;
      const before = this.held.get(chart);
      const kept = inJob.get(chart) ?? new Map<number, PackedBand>();
      inJob.set(chart, kept);
      const bands = p.bands.map((band, i) => {
        const id = ids[i]!;
        // A band kept is copied out of the moved buffer, so that buffer is let go whole.
        const found = band ? { values: band.values.slice(), counts: band.counts?.slice() ?? null } : (kept.get(id) ?? before?.get(id));
        if (!found) throw Object.assign(new Error('The serialiser was sent a chart part it no longer holds.'), { code: BANDS_MISSING });
        kept.set(id, found);
        return found;
      });
      return { [PACKED]: 1, length: p.length, bands } satisfies PackedCells;
    };
    const entriesInJob = new Map<number, Map<number, Uint8Array>>();
    const takeEntry = (v: unknown): Uint8Array => {
      if (!isSentBytes(v)) {
        if (v instanceof Uint8Array) return v;
        throw Object.assign(new Error('The serialiser was sent a chart entry it cannot read.'), { code: 'SERIALIZE_FAILED' });
      }
      const before = this.entries.get(v.chart);
      const kept = entriesInJob.get(v.chart) ?? new Map<number, Uint8Array>();
      entriesInJob.set(v.chart, kept);
      const heldAs = (id: number) => kept.get(id) ?? before?.get(id);
      let found: Uint8Array | undefined;
      if (v.base !== undefined) {
        const base = heldAs(v.base);
        if (base && v.keep! <= base.byteLength) {
          const rest = v.bytes ?? new Uint8Array(0);
          found = new Uint8Array(v.keep! + rest.byteLength);
          found.set(base.subarray(0, v.keep));
          found.set(rest, v.keep);
        }
      } else found = v.bytes ?? heldAs(v.id);
      if (!found) throw Object.assign(new Error('The serialiser was sent a chart part it no longer holds.'), { code: BANDS_MISSING });
      kept.set(v.id, found);
      return found;
    };
    try {
      const out = mapEntries(
        mapRequestPatterns(request, (pattern) => mapPackedLists(pattern, take)),
        takeEntry,
      );
      inJob.forEach((bands, chart) => hold(this.held, chart, bands));
      entriesInJob.forEach((entries, chart) => hold(this.entries, chart, entries));
      return out;
    } catch (err) {
      this.held.clear();
      this.entries.clear();
      throw err;
    }
  }
}
