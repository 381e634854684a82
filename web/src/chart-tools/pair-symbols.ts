/**
 * Two symbols that tell a hard pair of colours apart on paper: free of every
 * other colour's symbol and its look-alikes, of different families, not
 * alike themselves, and as far apart in ink as the set allows. The darker
 * colour takes the denser symbol, so the printed chart keeps its light and
 * dark where the colours had it.
 */
import { lightness } from '../core/color';
import type { Rgb } from '../core/model';
import { CHART_SYMBOLS, looksAlike, type ChartSymbol } from '../render/symbols';

/** The everyday symbols are tried first; the rest of the set only when they hold no pair. */
const FIRST_SYMBOLS = 30;

export interface PairSymbolColor {
  key: number;
  rgb: Rgb;
  symbolId: string;
}

/** The new symbol of each colour of the pair, or null when no two free symbols look different enough. */
export function pairSymbols(palette: readonly PairSymbolColor[], a: number, b: number): Map<number, string> | null {
  const ca = palette.find((e) => e.key === a);
  const cb = palette.find((e) => e.key === b);
  if (!ca || !cb || a === b) return null;
  const taken = palette.filter((e) => e.key !== a && e.key !== b && e.symbolId).map((e) => e.symbolId);
  const free = (s: ChartSymbol) => !taken.some((id) => looksAlike(id, s.id));
  const best = bestPair(CHART_SYMBOLS.slice(0, FIRST_SYMBOLS).filter(free)) ?? bestPair(CHART_SYMBOLS.filter(free));
  if (!best) return null;
  const [dense, light] = best[0].density >= best[1].density ? best : [best[1], best[0]];
  const aDarker = lightness(ca.rgb) <= lightness(cb.rgb);
  return new Map([[a, aDarker ? dense.id : light.id], [b, aDarker ? light.id : dense.id]]);
}

/** The two of different families, not alike, with the largest gap in ink; the first such pair in set order on a tie. */
function bestPair(symbols: readonly ChartSymbol[]): [ChartSymbol, ChartSymbol] | null {
  let best: [ChartSymbol, ChartSymbol] | null = null;
  let gap = -1;
  for (let i = 0; i < symbols.length; i++) {
    for (let j = i + 1; j < symbols.length; j++) {
      const s = symbols[i]!, t = symbols[j]!;
      if (s.family === t.family || looksAlike(s.id, t.id)) continue;
      const d = Math.abs(s.density - t.density);
      if (d > gap) { gap = d; best = [s, t]; }
    }
  }
  return best;
}
