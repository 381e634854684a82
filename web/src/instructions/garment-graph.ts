/**
 * Graph notes of a garment piece: what to know to work it from the chart
 * alone. The header and notes of the written version, then how the piece
 * starts and what its construction asks for, the rows that shape it, and the
 * closing line.
 */
import type { GarmentInfo } from './garment-mode';
import { stitchWords } from './garment-rows';
import { garmentHeaderLines, garmentInfoOf, garmentNoteLines } from './garment-text';
import { garmentRowTexts, type GarmentTexts } from './garment-texts';
import type { InstructionPlan } from './plan';
import type { Wording } from './wording';

type Words = Record<string, string>;

/** How the piece starts and what its construction asks for. */
function constructionLines(plan: InstructionPlan, info: GarmentInfo, t: GarmentTexts, w: Words): string[] {
  const c = info.construction;
  const first = plan.rows[0];
  if (c?.kind === 'poncho') {
    if (c.type === 'ponchoCircle') return [t('poncho.foundationRing', { ...w, n: c.foundationStitches }), t('graph.ponchoRound', w), t('graph.ponchoIncrease', w)];
    if (c.type === 'ponchoPanel') return [t('lead.foundation', { ...w, chains: c.foundationStitches }), t('graph.ponchoFlat', w)];
    if (c.type === 'ponchoBand') return [t('poncho.bandFoundation', { ...w, chains: (first?.total ?? 0) + 1 }), t('graph.ponchoBand', w)];
    return [t('graph.edging', w)];
  }
  if (c?.kind === 'cardiganBand') {
    const [left, vLeft, neckA, neckB, vRight, right] = c.sections as [number, number, number, number, number, number];
    const band = t('band.row1', { ...w, left, vLeft, neck: neckA + neckB, vRight, right, total: first?.total ?? 0 });
    return [band, t('graph.cardiganBand', { ...w, holes: c.holeStarts.map((s) => s + 1).join(', '), size: c.holeStitches })];
  }
  if (c?.kind === 'joinedRib') return [t('graph.ribFoundation', { ...w, chains: (first?.total ?? 0) + 1 }), t('graph.ribJoins', { ...w, schedule: c.advances.join(', ') })];
  if (c?.kind === 'attachedRib') return [t('pantsRib.foundation', { ...w, chains: (first?.total ?? 0) + 1 }), t('graph.ankleJoins', { ...w, schedule: c.advances.join(', ') })];
  if (c?.kind === 'rounds') {
    const n = first?.total ?? 0;
    const pickup = c.opening ? t(`round.pickup.${c.opening}`, { ...w, n }) : t('round.pickup', { ...w, n });
    return [pickup, t('graph.spiralPickedUp', w), ...(c.eyelets ? [t('graph.eyelets', { ...w, first: c.eyelets[0], second: c.eyelets[1], middle: n - 6 })] : [])];
  }
  if (info.hat) {
    if (info.worked === 'rounds') return [t('graph.spiral', w)];
    if (info.worked === 'attachedRows') return [t('graph.attached', w)];
    return [t('graph.edging', w)];
  }
  if (c?.kind === 'bustPasses') return [];
  const lead = first?.lead;
  return lead?.kind === 'foundation' ? [t('lead.foundation', { ...w, chains: lead.chains })] : [];
}

/** One line per row that changes its count at an edge, then how the shaping is worked. */
function shapingLines(plan: InstructionPlan, info: GarmentInfo, t: GarmentTexts, w: Words): string[] {
  if (info.construction || info.hat) return [];
  const out: string[] = [];
  for (const row of plan.rows) {
    const s = row.shaping;
    if (!s) continue;
    const items: string[] = [];
    const say = (key: string, n: number) => {
      if (n > 0) items.push(n === 1 ? t(`${key}One`) : t(key, { n }));
    };
    say('graph.startIncrease', s.startInc);
    say('graph.startDecrease', s.startDec);
    say('graph.endIncrease', s.endInc);
    say('graph.endDecrease', s.endDec);
    if (items.length) out.push(t('graph.row', { n: row.number, items: items.join(', ') }));
  }
  return out.length ? [...out, t('graph.garmentShaping', w)] : [];
}

/** The graph notes of a garment plan written in English. */
export function garmentGraphNotes(plan: InstructionPlan, wording: Wording): string[] {
  const info = garmentInfoOf(plan)!;
  const t = garmentRowTexts(plan.header.settings.terms === 'UK' ? 'UK' : 'US');
  const terms = wording.termsFor(plan.header.settings.terms);
  const w = stitchWords(terms.abbr, terms.name, plan.header.stitch);
  const rounds = info.worked === 'round' || info.worked === 'rounds' || (info.construction?.kind === 'poncho' && info.construction.type === 'ponchoCircle');
  const out = [...(rounds ? [t('graph.roundWorked', w)] : []), ...garmentHeaderLines(plan, wording), ...garmentNoteLines(plan, wording)];
  out.push(...constructionLines(plan, info, t, w));
  if (info.construction?.kind === 'frontNeck') out.push(t('graph.frontNeckJoins', { ...w, front: t(info.construction.front === 'left' ? 'frontNeck.left' : 'frontNeck.right') }));
  if (info.backLoopFromRow !== undefined) out.push(t('graph.backLoop', { ...w, row: info.backLoopFromRow }));
  out.push(...shapingLines(plan, info, t, w), t('graph.finish', w));
  return out.filter((l) => l.trim() !== '');
}
