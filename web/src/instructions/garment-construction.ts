/**
 * Which construction of its own a garment piece is worked in, checked
 * against its planned rows when the plan is made, and the lines each one
 * writes. A piece whose rows do not fit its recipe raises instead of being
 * written partly one way and partly another.
 */
import { checkCardiganBand, cardiganBandLines } from './garment-band';
import { bustScheduleLines, checkBust, passSide, type BustInfo } from './garment-bust';
import { invalidOption } from './errors';
import type { GarmentSettingsChoice } from './garment-hat';
import { ponchoRecipeOf, type Construction } from './garment-mode';
import { checkFrontNeck, frontNeckLines } from './garment-neck';
import { checkPoncho, ponchoLines } from './garment-poncho';
import { attachedRibLines, checkAttachedRib, checkJoinedRib, joinedRibLines } from './garment-ribs';
import { checkRounds, roundLines } from './garment-rounds';
import { colorsInRows, runsText, type ConstructionWriter, type GarmentLine } from './garment-rows';
import type { EffectiveSettings, InstructionPlan } from './plan';

const present = (record: Record<string, unknown>, key: string) => Object.hasOwn(record, key) && record[key] !== undefined && record[key] !== null;

export const hasJoinedRib = (record: Record<string, unknown> | null): boolean => record !== null && present(record, 'ribJoinAdvances');

export type JoinedRibChoice = GarmentSettingsChoice;

/** A joined rib is only written in garment wording; raises with the reason otherwise. */
export function checkJoinedRibSettings(c: JoinedRibChoice): void {
  const s = c.settings;
  const ok =
    c.mode !== 'standard' &&
    c.locale.startsWith('en') &&
    c.stitch === 'sc' &&
    c.cellStitches === 1 &&
    c.cellRows === 1 &&
    s.rowOrder === 'alternating' &&
    s.rowNumbering !== 'topDown' &&
    s.workDirection !== 'sideToSide';
  if (!ok) throw invalidOption('Joined hat rib requires single crochet, one stitch per cell, in its original alternating row order and English garment mode.');
}

/**
 * The construction of a garment-worded piece, or null for ordinary rows.
 * `directionRecorded`: the record says how the piece is worn, which is what
 * lets an edited chart carry colourwork through a construction.
 */
export function planConstruction(plan: InstructionPlan, record: Record<string, unknown> | null, directionRecorded: boolean): Construction | null {
  if (!record) return null;
  if (present(record, 'ribJoinAdvances')) return checkJoinedRib(plan, record.ribJoinAdvances);
  if (present(record, 'ribAttachment')) return checkAttachedRib(plan, record.ribAttachment);
  if (present(record, 'cardiganBand')) return checkCardiganBand(plan, record.cardiganBand, directionRecorded);
  if (present(record, 'frontNeckAttachment')) return checkFrontNeck(plan, record.frontNeckAttachment);
  const poncho = ponchoRecipeOf(record);
  if (poncho) return checkPoncho(plan, poncho.type, poncho.foundationStitches);
  if (record.worked === 'round' || present(record, 'roundOpening') || present(record, 'roundEyelets')) return checkRounds(plan, record, directionRecorded);
  return null;
}

/** The bust short rows of a front or of its chart of passes, checked against the plan. */
export function planBust(plan: InstructionPlan, record: Record<string, unknown> | null): BustInfo | null {
  if (!record || !present(record, 'bustShaping')) return null;
  return checkBust(plan, record.bustShaping, record.plainRows === true);
}

/** Whether a poncho chart was coloured by hand without a recorded direction: its recipe has no colourwork. */
export function ponchoColorworkRefused(plan: InstructionPlan, record: Record<string, unknown> | null, directionRecorded: boolean): boolean {
  if (!ponchoRecipeOf(record) || directionRecorded) return false;
  const keys = new Set<number>();
  for (const r of plan.rows) for (const run of r.runs) keys.add(run.key);
  return keys.size > 1;
}

export const PONCHO_COLORWORK_REFUSAL = 'Poncho colourwork is not drafted; use standard chart wording for an edited colourwork chart.';

/** A chart of bust passes: each pass, its colours when it has several, then the check. */
function bustPassLines(plan: InstructionPlan, w: ConstructionWriter): GarmentLine[] {
  const { t, words, info } = w.ctx;
  const bust = info.bust!;
  const count = (n: number) => (w.ctx.showTotal ? t(w.ctx.totalStyle === 'number' ? 'count.number' : 'count.total', { n }) : '');
  const lines = bustScheduleLines(bust, t, words, count, false);
  const several = colorsInRows(plan) > 1;
  const out: GarmentLine[] = [];
  plan.rows.forEach((row, i) => {
    const prefix = t('bust.prefix', { n: i + 1, side: passSide(bust, i + 1) });
    out.push({ text: lines[i]!, rows: { start: i, end: i, prefix } });
    if (several) out.push({ text: t('tail.colors', { runs: runsText(row.runs, w.ctx) }) });
  });
  out.push({ text: lines[lines.length - 1]! });
  return out;
}

/** The rows section of a construction. */
export function constructionLines(plan: InstructionPlan, w: ConstructionWriter, c: Construction): GarmentLine[] {
  switch (c.kind) {
    case 'joinedRib':
      return joinedRibLines(plan, w, c.advances);
    case 'attachedRib':
      return attachedRibLines(plan, w, c.advances);
    case 'rounds':
      return roundLines(plan, w, c);
    case 'cardiganBand':
      return cardiganBandLines(plan, w, c);
    case 'frontNeck':
      return frontNeckLines(plan, w, c);
    case 'poncho':
      return ponchoLines(plan, w, c);
    case 'bustPasses':
      return bustPassLines(plan, w);
  }
}
