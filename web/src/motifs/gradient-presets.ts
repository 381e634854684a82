/**
 * The gradient presets offered with the gradient tool, in family order.
 * Each row: family, id, name, type, steps, blend, stops as location:r,g,b.
 */
import { FALLBACK_GRADIENT, type GradientBlend, type GradientRecord, type GradientType } from '../core';

export const GRADIENT_FAMILIES = [
  'redsPinks', 'orangesPeaches', 'yellows', 'greens', 'blues', 'purples', 'neutralsEarth', 'pastels', 'brights', 'sunsetsSkies', 'seasonal',
] as const;
export type GradientFamily = (typeof GRADIENT_FAMILIES)[number];

export interface GradientPreset extends GradientRecord {
  presetId: string;
  family: GradientFamily;
}

type Row = [GradientFamily, string, string, GradientType, number, GradientBlend, string];

const ROWS: readonly Row[] = [
  ['redsPinks', 'cherry-blossom', 'Cherry Blossom', 'linear', 5, 'bands', '0:255,222,226 1:214,58,90'],
  ['redsPinks', 'garnet-ember', 'Garnet Ember', 'linear', 5, 'bands', '0:120,18,28 1:201,58,58'],
  ['redsPinks', 'rose-quartz-glow', 'Rose Quartz Glow', 'radial', 5, 'bands', '0:255,235,238 0.5:245,168,184 1:198,88,120'],
  ['redsPinks', 'raspberry-punch', 'Raspberry Punch', 'diamond', 6, 'bands', '0:162,20,60 0.5:230,90,120 1:255,180,190'],
  ['redsPinks', 'crimson-tide', 'Crimson Tide', 'angle', 5, 'bands', '0:90,10,20 1:180,30,45'],
  ['orangesPeaches', 'peach-sorbet', 'Peach Sorbet', 'linear', 5, 'bands', '0:255,229,204 0.5:255,170,120 1:230,110,70'],
  ['orangesPeaches', 'tiger-lily', 'Tiger Lily', 'linear', 5, 'bands', '0:255,140,40 1:200,70,20'],
  ['orangesPeaches', 'apricot-glow', 'Apricot Glow', 'radial', 5, 'bands', '0:255,200,150 1:255,140,80'],
  ['orangesPeaches', 'copper-canyon', 'Copper Canyon', 'linear', 5, 'bands', '0:200,90,40 1:120,50,25'],
  ['orangesPeaches', 'marmalade-drift', 'Marmalade Drift', 'diamond', 6, 'bands', '0:255,160,60 0.5:220,100,30 1:150,60,20'],
  ['yellows', 'lemon-drop', 'Lemon Drop', 'linear', 5, 'bands', '0:255,250,205 1:255,220,80'],
  ['yellows', 'honeycomb', 'Honeycomb', 'linear', 5, 'bands', '0:255,220,100 1:210,150,30'],
  ['yellows', 'golden-wheat', 'Golden Wheat', 'linear', 5, 'bands', '0:245,222,160 0.5:200,165,70 1:150,110,40'],
  ['yellows', 'buttercup-sun', 'Buttercup Sun', 'radial', 4, 'bands', '0:255,240,150 1:255,200,50'],
  ['greens', 'fern-forest', 'Fern Forest', 'linear', 5, 'bands', '0:200,230,180 0.5:60,120,60 1:20,60,30'],
  ['greens', 'mint-julep', 'Mint Julep', 'linear', 5, 'bands', '0:215,245,220 1:120,200,150'],
  ['greens', 'emerald-deep', 'Emerald Deep', 'linear', 5, 'bands', '0:40,130,90 1:10,60,45'],
  ['greens', 'moss-and-sage', 'Moss & Sage', 'linear', 5, 'bands', '0:150,170,120 1:90,110,70'],
  ['greens', 'seafoam-drift', 'Seafoam Drift', 'radial', 6, 'bands', '0:200,240,220 0.5:100,190,170 1:40,130,120'],
  ['blues', 'sky-fade', 'Sky Fade', 'linear', 5, 'bands', '0:210,235,255 0.5:90,160,220 1:30,80,150'],
  ['blues', 'midnight-harbor', 'Midnight Harbor', 'linear', 5, 'bands', '0:60,90,140 1:15,30,60'],
  ['blues', 'denim-wash', 'Denim Wash', 'reflected', 5, 'bands', '0:130,160,200 1:70,100,150'],
  ['blues', 'glacier-blue', 'Glacier Blue', 'radial', 5, 'bands', '0:225,245,250 1:150,210,230'],
  ['blues', 'deep-lagoon', 'Deep Lagoon', 'angle', 5, 'bands', '0:40,150,160 1:10,70,90'],
  ['purples', 'lavender-mist', 'Lavender Mist', 'linear', 5, 'bands', '0:235,225,250 1:170,140,220'],
  ['purples', 'violet-dusk', 'Violet Dusk', 'reflected', 5, 'bands', '0:130,80,170 1:60,30,90'],
  ['purples', 'plum-wine', 'Plum Wine', 'linear', 5, 'bands', '0:110,40,90 1:60,15,50'],
  ['purples', 'orchid-bloom', 'Orchid Bloom', 'diamond', 6, 'bands', '0:230,180,230 0.5:160,80,170 1:100,40,120'],
  ['neutralsEarth', 'clay-and-cream', 'Clay & Cream', 'linear', 5, 'bands', '0:245,235,220 0.5:180,140,100 1:110,80,55'],
  ['neutralsEarth', 'stone-slate', 'Stone & Slate', 'linear', 5, 'bands', '0:200,195,185 1:110,105,100'],
  ['neutralsEarth', 'driftwood', 'Driftwood', 'linear', 5, 'bands', '0:215,195,165 1:140,110,80'],
  ['neutralsEarth', 'espresso-oat', 'Espresso & Oat', 'linear', 5, 'bands', '0:225,205,175 1:90,60,40'],
  ['pastels', 'cotton-candy-sky', 'Cotton Candy Sky', 'linear', 5, 'dither', '0:255,220,235 1:200,225,255'],
  ['pastels', 'sherbet-swirl', 'Sherbet Swirl', 'linear', 6, 'dither', '0:255,235,210 0.5:220,245,220 1:215,225,250'],
  ['pastels', 'baby-bloom', 'Baby Bloom', 'radial', 5, 'dither', '0:230,245,255 1:255,230,240'],
  ['pastels', 'macaron-mint', 'Macaron Mint', 'linear', 5, 'bands', '0:225,250,235 1:245,235,255'],
  ['pastels', 'powder-puff', 'Powder Puff', 'diamond', 6, 'dither', '0:255,240,245 0.5:235,230,250 1:225,245,250'],
  ['brights', 'neon-citrus', 'Neon Citrus', 'linear', 5, 'bands', '0:255,240,0 1:255,90,0'],
  ['brights', 'electric-tropics', 'Electric Tropics', 'linear', 5, 'bands', '0:0,220,180 1:0,140,255'],
  ['brights', 'pop-magenta', 'Pop Magenta', 'linear', 5, 'bands', '0:255,0,140 1:130,0,200'],
  ['brights', 'arcade-lime', 'Arcade Lime', 'angle', 5, 'bands', '0:180,255,40 1:30,200,80'],
  ['sunsetsSkies', 'sunset-coral', 'Sunset Coral', 'linear', 6, 'dither', '0:255,200,120 0.5:255,110,90 1:150,60,120'],
  ['sunsetsSkies', 'dusk-over-water', 'Dusk Over Water', 'linear', 6, 'dither', '0:255,170,110 0.5:130,90,160 1:40,50,110'],
  ['sunsetsSkies', 'golden-hour', 'Golden Hour', 'radial', 5, 'bands', '0:255,225,150 1:255,150,80'],
  ['sunsetsSkies', 'twilight-horizon', 'Twilight Horizon', 'linear', 6, 'dither', '0:100,80,150 0.5:40,40,90 1:15,15,40'],
  ['sunsetsSkies', 'desert-sundown', 'Desert Sundown', 'diamond', 5, 'bands', '0:255,190,110 0.5:220,100,90 1:90,50,90'],
  ['seasonal', 'autumn-harvest', 'Autumn Harvest', 'linear', 5, 'bands', '0:230,150,60 0.5:160,70,30 1:90,40,20'],
  ['seasonal', 'winter-frost', 'Winter Frost', 'linear', 5, 'dither', '0:230,245,255 0.5:150,190,220 1:70,110,150'],
  ['seasonal', 'spring-meadow', 'Spring Meadow', 'linear', 5, 'bands', '0:220,245,200 0.5:150,210,130 1:90,160,90'],
  ['seasonal', 'summer-citrus-grove', 'Summer Citrus Grove', 'linear', 5, 'bands', '0:255,240,150 0.5:200,220,90 1:90,160,70'],
];

function presetOf([family, presetId, name, type, steps, blend, stops]: Row): GradientPreset {
  return Object.freeze({
    presetId, name, family, type, steps, blend,
    stops: stops.split(' ').map((s) => {
      const [at, rgb] = s.split(':') as [string, string];
      const [r, g, b] = rgb.split(',').map(Number) as [number, number, number];
      return { location: Number(at), color: { r, g, b } };
    }),
  });
}

/** The fifty presets, grouped by family in the families' order. */
export const gradientPresets: readonly GradientPreset[] = Object.freeze(ROWS.map(presetOf));

export function gradientPresetsByFamily(): Map<GradientFamily, GradientPreset[]> {
  const out = new Map<GradientFamily, GradientPreset[]>(GRADIENT_FAMILIES.map((f) => [f, []]));
  for (const p of gradientPresets) out.get(p.family)!.push(p);
  return out;
}

/** A fresh copy of the gradient tool's starting draft: the first preset. */
export function defaultGradientDraft(): GradientRecord {
  return structuredClone(gradientPresets[0] ?? FALLBACK_GRADIENT) as GradientRecord;
}
