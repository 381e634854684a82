/** The scarves' validation: measurements, gauge, fringe, proportion and chart size, then the usual-range warnings. */
import { CATALOGUE } from '../catalogue';
import type { IssueList } from '../issues';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { roundTo } from '../numeric';
import { SCARF_DESIGN, SCARF_FRINGES, SCARF_RANGES, type ScarfKind } from '../sizes';
import { beginValidation, checkFitAndStitch, geometryStage } from '../jacket/validate';
import { SCARF_FIELDS, scarfGeometry, scarfMeasurements, type ScarfGeometry } from './geometry';

const MAX_NARROW = 36;
const MAX_OTHER = 120;
const NARROW_FIELDS: ReadonlySet<string> = new Set(['width', 'head']);
const GAUGE_RANGE = { sLo: 8, sHi: 40, rLo: 8, rHi: 48 };
const GRID = { minStitches: 13, minRows: 45, max: 1000 };
const HEIGHT_RATIO: Readonly<Record<ScarfKind, readonly [number, number]>> = { scarf: [0.75, 1.15], wrap: [0.75, 1.15], infinity: [0.7, 1.1] };
const CHILD_MAX_LENGTH = 44;
const MIN_AGE = 4;

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export const scarfGeometryOf = (kind: ScarfKind) => (input: GarmentInput): ScarfGeometry => scarfGeometry(kind, input);

export function validateScarf(kind: ScarfKind) {
  const entry = CATALOGUE.find((c) => c.id === kind)!;
  return (raw: unknown, wording?: GarmentWording): ValidationAnswer => {
    const begun = beginValidation(raw, wording, (size) => typeof size === 'string' && Object.hasOwn(SCARF_DESIGN[kind], size));
    if (!('list' in begun)) return begun;
    const { list, input } = begun;
    checkFitAndStitch(list, entry, input);
    const m = scarfMeasurements(kind, input);
    for (const f of SCARF_FIELDS) {
      const v = m[f];
      const max = NARROW_FIELDS.has(f) ? MAX_NARROW : MAX_OTHER;
      if (!finite(v) || v <= 0 || v > max) list.error({ code: 'absurd', fields: [f], params: { value: finite(v) ? v : String(v), max } });
    }
    if (input.gauge !== undefined) {
      const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
      if (!finite(s) || !finite(r) || s < GAUGE_RANGE.sLo || s > GAUGE_RANGE.sHi || r < GAUGE_RANGE.rLo || r > GAUGE_RANGE.rHi) {
        list.error({ code: 'gaugeRange', fields: ['gauge'], params: { ...GAUGE_RANGE } });
      }
    }
    const options = SCARF_FRINGES[kind][input.size]!;
    if (!options.includes(m.fringe as number)) list.error({ code: 'scarfFringe', fields: ['fringe'], params: { options: options.join(', ') } });
    if (list.errors.length > 0) return list.answer();
    const width = m.width as number;
    const length = m.length as number;
    if (length <= 2 * width) list.error({ code: 'scarfProportion', fields: ['length', 'width'] });
    const geo = scarfGeometry(kind, input);
    if (geo.stitches < GRID.minStitches || geo.rows < GRID.minRows || geo.stitches > GRID.max || geo.rows > GRID.max) {
      list.error({ code: 'scarfGrid', fields: ['width', 'length', 'gauge'] });
    }
    if (list.errors.length > 0) return list.answer();
    return geometryStage(list, () => warnings(list, kind, input.size, geo));
  };
}

function warnings(list: IssueList, kind: ScarfKind, size: string, geo: ScarfGeometry): void {
  const [widthRange, lengthRange] = SCARF_RANGES[kind][size]!;
  const { width, length, height, head, age } = geo.m;
  for (const [f, v, [lo, hi]] of [['width', width, widthRange], ['length', length, lengthRange]] as const) {
    if (v < lo || v > hi) list.warn({ code: 'unlikelyAbsolute', fields: [f], params: { value: v, lo, hi } });
  }
  const [lo, hi] = HEIGHT_RATIO[kind];
  const ratio = length / height;
  if (ratio < lo || ratio > hi) list.warn({ code: 'scarfHeight', fields: ['length', 'height'], params: { ratio: roundTo(ratio, 2), lo, hi } });
  if (size === 'child' && length > CHILD_MAX_LENGTH) list.warn({ code: 'scarfChildLength', fields: ['length'] });
  if (age < MIN_AGE) list.warn({ code: 'scarfUnderFour', fields: ['age'] });
  if (kind === 'infinity' && length / 2 < head) list.warn({ code: 'scarfHead', fields: ['length', 'head'], params: { clearance: roundTo(length / 2 - head, 2), head } });
}
