/** The scarves' numbers: odd stitch and row counts, charted zones and the fringe. */
import type { GarmentGauge, GarmentInput } from '../model';
import { roundTo } from '../numeric';
import { SCARF_DESIGN, rowOf, scarfDefaults, type ScarfKind } from '../sizes';

export const SCARF_IDS: readonly ScarfKind[] = ['scarf', 'infinity', 'wrap'];
export const SCARF_FIELDS = ['width', 'length', 'height', 'head', 'age'] as const;
/** Stitches between fringe tassels. */
const TASSEL_STEP = 3;
/** Strands folded into each tassel. */
const TASSEL_STRANDS = 3;

/** The odd count nearest below or at x: 14.0 and 15.9 give 15, 16.0 gives 17. */
export const oddCount = (x: number): number => Math.max(1, 2 * Math.floor(x / 2) + 1);

export interface ScarfZone {
  id: string;
  kind: 'border' | 'charted';
  first: number;
  last: number;
  rotation: 0 | 180 | null;
}

export function scarfZones(kind: ScarfKind, rows: number): ScarfZone[] {
  if (kind === 'infinity') {
    return [
      { id: 'seam-start', kind: 'border', first: 1, last: 2, rotation: null },
      { id: 'body', kind: 'charted', first: 3, last: rows - 2, rotation: null },
      { id: 'seam-finish', kind: 'border', first: rows - 1, last: rows, rotation: null },
    ];
  }
  return [
    { id: 'edge-start', kind: 'border', first: 1, last: 10, rotation: null },
    { id: 'end-text-start', kind: 'charted', first: 11, last: 21, rotation: 0 },
    { id: 'body', kind: 'charted', first: 22, last: rows - 21, rotation: null },
    { id: 'end-text-finish', kind: 'charted', first: rows - 20, last: rows - 10, rotation: 180 },
    { id: 'edge-finish', kind: 'border', first: rows - 9, last: rows, rotation: null },
  ];
}

export interface ScarfFringe {
  length: number;
  positions: number[];
  cutStrand: number;
  yards: number;
}

/** Tassels at the centre stitch and every third stitch out to each side. */
export function scarfFringe(width: number, fringe: number): ScarfFringe {
  const centre = (width + 1) / 2;
  const k = Math.floor((width - 1) / 6);
  const positions: number[] = [];
  for (let i = -k; i <= k; i++) positions.push(centre + TASSEL_STEP * i);
  const cutStrand = 2 * fringe + 2;
  return { length: fringe, positions, cutStrand, yards: roundTo((2 * positions.length * TASSEL_STRANDS * cutStrand) / 36, 1) };
}

export interface ScarfGeometry {
  kind: ScarfKind;
  gauge: { stitchesPer4in: number; rowsPer4in: number; ribRowsPer4in: number; spi: number; rpi: number };
  m: Record<(typeof SCARF_FIELDS)[number], number>;
  fringe: ScarfFringe | null;
  stitches: number;
  rows: number;
  zones: ScarfZone[];
  fin: Record<string, number>;
}

/** The size's design sizes and facts, each replaced by a typed value. */
export function scarfMeasurements(kind: ScarfKind, input: GarmentInput): Record<string, unknown> {
  const out: Record<string, unknown> = scarfDefaults(kind, input.size);
  const typed = input.measurements ?? {};
  for (const f of [...SCARF_FIELDS, 'fringe']) if (Object.hasOwn(typed, f)) out[f] = typed[f];
  return out;
}

export const scarfGauge = (kind: ScarfKind, input: GarmentInput): GarmentGauge =>
  input.gauge ?? (kind === 'wrap' ? { stitchesPer4in: 12, rowsPer4in: 15 } : { stitchesPer4in: 14, rowsPer4in: 16 });

export function scarfGeometry(kind: ScarfKind, input: GarmentInput): ScarfGeometry {
  rowOf(SCARF_DESIGN[kind], input.size);
  const m = scarfMeasurements(kind, input) as Record<string, number>;
  const g = scarfGauge(kind, input);
  const spi = g.stitchesPer4in / 4;
  const rpi = g.rowsPer4in / 4;
  const stitches = oddCount(m.width! * spi);
  const rows = oddCount(m.length! * rpi);
  const fringeLength = kind === 'infinity' ? 0 : m.fringe!;
  const fringe = kind === 'infinity' ? null : scarfFringe(stitches, fringeLength);
  const two = (x: number) => roundTo(x, 2);
  const length = two(rows / rpi);
  const fin: Record<string, number> = {
    A: two(stitches / spi), B: length, F: two(8 / g.stitchesPer4in), G: two((kind === 'infinity' ? 8 : 40) / g.rowsPer4in),
    ...(kind === 'infinity' ? { E: length } : { C: two(fringeLength), D: two(rows / rpi + 2 * fringeLength), H: two(44 / g.rowsPer4in) }),
  };
  return {
    kind, gauge: { stitchesPer4in: g.stitchesPer4in, rowsPer4in: g.rowsPer4in, ribRowsPer4in: g.rowsPer4in, spi, rpi },
    m: { width: m.width!, length: m.length!, height: m.height!, head: m.head!, age: m.age! }, fringe, stitches, rows, zones: scarfZones(kind, rows), fin,
  };
}
