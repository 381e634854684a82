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

import {
  bandsCopy,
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
    const out = mapRequestPatterns(request, (pattern) => mapPackedLists(pattern, send));
    const transfer: ArrayBuffer[] = [];
    if (fresh.length > 0) {
      const copy = bandsCopy(fresh);
      copy.bands.forEach((band, k) => (freshAt[k]!.list.bands[freshAt[k]!.at] = band));
      transfer.push(copy.buffer);
    }
    const sent = () => {
      inJob.forEach((ids, chart) => hold(this.held, chart, ids));
      for (const kept of lists) kept.keeper.release(kept.cells, kept.ids);
    };
    return { request: out, transfer, sent };
  }

  /** Forgets what the worker holds (after it said a band was missing). */
  clear(): void {
    this.held.clear();
  }
}

/** The worker's side: the bands it was sent, chart by chart. */
export class HeldBands {
  private held = new Map<number, Map<number, PackedBand>>();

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
    try {
      const out = mapRequestPatterns(request, (pattern) => mapPackedLists(pattern, take));
      inJob.forEach((bands, chart) => hold(this.held, chart, bands));
      return out;
    } catch (err) {
      this.held.clear();
      throw err;
    }
  }
}
