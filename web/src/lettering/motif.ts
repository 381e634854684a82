/**
 * Motifs as stamps: matching a motif's colours to the chart palette, turning
 * its cells into palette keys, and making a motif from chart cells.
 */
import { trimStamp, type Stamp } from '../core';
import type { MotifRecord, MotifSwatch } from '../motifs';

export interface PaletteColour { key: number; rgb: { r: number; g: number; b: number }; name?: string }

const MISSING_GREY = Object.freeze({ r: 158, g: 158, b: 158 });

/** For each swatch, the key of the first palette entry of exactly its colour (else 0, its index listed in `missing`). */
export function matchMotifSwatches(motif: Pick<MotifRecord, 'swatches'>, palette: readonly PaletteColour[]): { keys: number[]; missing: number[] } {
  const keys: number[] = [];
  const missing: number[] = [];
  motif.swatches.forEach((s, i) => {
    const hit = palette.find((p) => p.rgb.r === s.rgb.r && p.rgb.g === s.rgb.g && p.rgb.b === s.rgb.b);
    keys.push(hit ? hit.key : 0);
    if (!hit) missing.push(i);
  });
  return { keys, missing };
}

/** The motif's cells as palette keys, trimmed to its stitches. */
export function motifStamp(motif: Pick<MotifRecord, 'cols' | 'rows' | 'cells'>, keys: readonly number[]): { stamp: Stamp; col: number; row: number } {
  const cells = new Uint16Array(motif.cols * motif.rows);
  for (let i = 0; i < cells.length; i++) {
    const n = motif.cells[i] ?? 0;
    cells[i] = n > 0 ? (keys[n - 1] ?? 0) : 0;
  }
  return trimStamp({ cols: motif.cols, rows: motif.rows, cells });
}

export interface MotifMeta { id: string; name: string; category?: string; tags?: string[]; now: string }

/** A motif item from a stamp of palette keys: swatches in order of first appearance. */
export function motifFromStamp(stamp: Stamp, palette: readonly PaletteColour[], meta: MotifMeta): MotifRecord {
  const index = new Map<number, number>();
  const swatches: MotifSwatch[] = [];
  const cells: number[] = [];
  for (let i = 0; i < stamp.cols * stamp.rows; i++) {
    const key = stamp.cells[i] ?? 0;
    if (key === 0) {
      cells.push(0);
      continue;
    }
    let n = index.get(key);
    if (n === undefined) {
      const entry = palette.find((p) => p.key === key);
      swatches.push({ name: entry?.name ?? '', rgb: { ...(entry?.rgb ?? MISSING_GREY) } });
      n = swatches.length;
      index.set(key, n);
    }
    cells.push(n);
  }
  return {
    id: meta.id, kind: 'motif', name: meta.name, category: meta.category ?? '', tags: [...(meta.tags ?? [])],
    createdAt: meta.now, updatedAt: meta.now, builtIn: false, cols: stamp.cols, rows: stamp.rows, swatches, cells,
  };
}

export type LibraryKind = 'all' | 'motif' | 'alphabet' | 'border';

export interface FilterableItem { kind?: unknown; name?: unknown; category?: unknown; tags?: unknown }

/** Items of the kind (unless "all") and category whose name, category and tags contain the query, ignoring case. */
export function filterLibrary<T extends FilterableItem>(items: readonly T[], kind: LibraryKind, query: string, category?: string | null): T[] {
  const q = query.trim().toLowerCase();
  return items.filter((item) => {
    if (kind !== 'all' && item.kind !== kind) return false;
    if (category && item.category !== category) return false;
    if (!q) return true;
    const tags = Array.isArray(item.tags) ? item.tags.filter((t) => typeof t === 'string') : [];
    return [item.name, item.category, ...tags].filter((v) => typeof v === 'string').join(' ').toLowerCase().includes(q);
  });
}
