// The skein and gauge tools' tuning from the remote configuration
// (`skeinMatch`, `gaugePhoto`): a value outside its range takes its default.

export interface SkeinSettings {
  paperTargetL: number;
  brightenerB: number;
  brightenerAllowB: number;
  shadowL: number;
  clippedPercent: number;
  unevenDeltaE: number;
  trimPercent: number;
  variegatedDeltaE: number;
}

export interface GaugeSettings {
  minCountStrength: number;
  lowConfidenceStrength: number;
  minRulerStrength: number;
  suggestCounts: boolean;
  tiltPercent: number;
  smallSwatchIn: number;
}

type Range = readonly [number, number, number];

const SKEIN: Record<keyof SkeinSettings, Range> = {
  paperTargetL: [92, 50, 100],
  brightenerB: [-3, -30, 0],
  brightenerAllowB: [0, -15, 0],
  shadowL: [45, 0, 100],
  clippedPercent: [25, 0, 100],
  unevenDeltaE: [6, 0, 100],
  trimPercent: [15, 0, 45],
  variegatedDeltaE: [15, 1, 100],
};

const GAUGE: Record<Exclude<keyof GaugeSettings, 'suggestCounts'>, Range> = {
  minCountStrength: [0.12, 0, 1],
  lowConfidenceStrength: [0.45, 0, 1],
  minRulerStrength: [0.25, 0, 1],
  tiltPercent: [8, 0, 50],
  smallSwatchIn: [2, 0, 12],
};

function pick<K extends string>(table: Record<K, Range>, raw: unknown): Record<K, number> {
  const source = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  const out = {} as Record<K, number>;
  for (const key of Object.keys(table) as K[]) {
    const [fallback, lo, hi] = table[key];
    const v = Object.hasOwn(source, key) ? source[key] : undefined;
    out[key] = typeof v === 'number' && Number.isFinite(v) && v >= lo && v <= hi ? v : fallback;
  }
  return out;
}

export function skeinSettings(raw: unknown): SkeinSettings {
  return pick(SKEIN, raw);
}

export function gaugeSettings(raw: unknown): GaugeSettings {
  const source = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  return { ...pick(GAUGE, raw), suggestCounts: Object.hasOwn(source, 'suggestCounts') && source.suggestCounts === true };
}
