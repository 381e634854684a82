/**
 * Dye-lot advice: whether the skeins the user owns of a colour come from one
 * lot that covers the chart, and how many more to buy from which lot.
 */
import { resolveMessage, type MessageVars } from '../strings';

export type DyeLotStatus = 'notNeeded' | 'noneOwned' | 'unknownLots' | 'singleLot' | 'splitLots' | 'short';

export interface DyeLotAdvice {
  colorName: string;
  skeinsNeeded: number;
  lots: { lot: string; skeins: number }[];
  unknownLotSkeins: number;
  totalOwned: number;
  status: DyeLotStatus;
  buyMore: number;
  bestLot?: string;
  message: string;
}

export type DyeLotMessage =
  | 'dyeLotNotNeeded' | 'dyeLotNoneOwned' | 'dyeLotSingle' | 'dyeLotUnknown'
  | 'dyeLotHoldingFirst' | 'dyeLotHolding' | 'dyeLotHoldingUnknown' | 'dyeLotBuyMore';

/** The wording's dye-lot messages: a message key and its values → the text. */
export type DyeLotWording = (key: DyeLotMessage, vars: MessageVars) => string;

const EN_DYE_LOT_TEXTS: Readonly<Record<DyeLotMessage, string>> = {
  dyeLotNotNeeded: '{color}: not used in this chart.',
  dyeLotNoneOwned: '{color}: you need {needed, plural, one {# skein} other {# skeins}}. Buy {needed, plural, one {it} other {them all}} from one dye lot if you can.',
  dyeLotSingle: '{color}: lot {lot} covers it — you have {owned, plural, one {# skein} other {# skeins}} and need {needed}.',
  dyeLotUnknown: '{color}: you have {owned, plural, one {# skein} other {# skeins}} (need {needed}) but no lot numbers are recorded — check the labels match.',
  dyeLotHoldingFirst: '{skeins, plural, one {# skein} other {# skeins}} in lot {lot}',
  dyeLotHolding: '{skeins} in lot {lot}',
  dyeLotHoldingUnknown: '{n} with no lot number',
  dyeLotBuyMore: "{color}: you have {holdings} — buy {buy} more from lot {bestLot} if you can{enough, select, yes {, or plan the lot change where it won't show} other {}}.",
};

export const EN_DYE_LOT_WORDING: DyeLotWording = (key, vars) =>
  resolveMessage(EN_DYE_LOT_TEXTS[key], vars, { locale: 'en', builtins: {} });

const lotOrder = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

export function dyeLotAdvice(
  input: { colorName: string; skeinsNeeded: number; owned: readonly { lot: string; skeins: number }[] },
  wording: DyeLotWording = EN_DYE_LOT_WORDING,
): DyeLotAdvice {
  if (!Number.isFinite(input.skeinsNeeded)) throw new RangeError(`skeins needed must be a number (got ${input.skeinsNeeded}).`);
  const need = Math.max(0, Math.ceil(input.skeinsNeeded));
  const byLot = new Map<string, number>();
  let unlabelled = 0;
  for (const o of input.owned) {
    if (!(Number.isFinite(o.skeins) && o.skeins > 0)) continue;
    const lot = typeof o.lot === 'string' ? o.lot.trim() : '';
    if (lot === '') unlabelled += o.skeins;
    else byLot.set(lot, (byLot.get(lot) ?? 0) + o.skeins);
  }
  const lots = [...byLot].map(([lot, skeins]) => ({ lot, skeins })).sort((a, b) => b.skeins - a.skeins || lotOrder.compare(a.lot, b.lot));
  const totalOwned = lots.reduce((n, l) => n + l.skeins, 0) + unlabelled;
  const color = input.colorName;
  const base = { colorName: color, skeinsNeeded: need, lots, unknownLotSkeins: unlabelled, totalOwned };
  if (need === 0) return { ...base, status: 'notNeeded', buyMore: 0, message: wording('dyeLotNotNeeded', { color }) };
  if (totalOwned === 0) return { ...base, status: 'noneOwned', buyMore: need, message: wording('dyeLotNoneOwned', { color, needed: need }) };
  if (lots.length === 0) {
    return { ...base, status: 'unknownLots', buyMore: Math.max(0, need - unlabelled), message: wording('dyeLotUnknown', { color, owned: totalOwned, needed: need }) };
  }
  const best = lots[0]!;
  if (best.skeins >= need) {
    return { ...base, status: 'singleLot', buyMore: 0, bestLot: best.lot, message: wording('dyeLotSingle', { color, lot: best.lot, owned: best.skeins, needed: need }) };
  }
  const buy = need - best.skeins;
  const enough = totalOwned >= need;
  const holdings = [
    ...lots.map((l, i) => wording(i === 0 ? 'dyeLotHoldingFirst' : 'dyeLotHolding', { skeins: l.skeins, lot: l.lot })),
    ...(unlabelled > 0 ? [wording('dyeLotHoldingUnknown', { n: unlabelled })] : []),
  ].join(', ');
  return {
    ...base, status: enough ? 'splitLots' : 'short', buyMore: buy, bestLot: best.lot,
    message: wording('dyeLotBuyMore', { color, holdings, buy, bestLot: best.lot, enough: enough ? 'yes' : 'no' }),
  };
}
