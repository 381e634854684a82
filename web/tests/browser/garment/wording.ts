// The garment charts whose wording is compared between the page and a module worker.
import { draftGarment, garmentTemplate, type GarmentInput } from '../../../src/garment';
import type { ChartInput, generateInstructions as Generate, graphNotes as Graph, instructionsText as Text } from '../../../src/instructions';

const REQUESTS: [string, GarmentInput, string[]][] = [
  ['varsity-jacket-mens', { size: 'M' }, ['front_left', 'front_right']],
  ['varsity-jacket-womens', { size: 'M', cup: 'D' }, ['front_left']],
  ['beanie-hat', { size: 'M', crown: 'domed', brim: 'folded' }, ['hat_body', 'hat_brim']],
  ['earflap-hat', { size: 'L' }, ['hat_earflap', 'hat_edging']],
  ['poncho-circular-womens', { size: 'M' }, ['circle_body', 'neck_band']],
  ['lounge-pants-adult', { size: 'M', drawstring: true }, ['casing', 'cuff']],
  ['cardigan-mens', { size: 'M' }, ['front_neck_band']],
];

/** The charts, bust-pass charts included, with a name for each. */
export function wordingCharts(): { name: string; chart: ChartInput }[] {
  return REQUESTS.flatMap(([id, input, pieces]) => {
    const { patterns } = draftGarment(garmentTemplate(id)!, input, {}, { now: new Date(0), idFor: (p) => p });
    return patterns.pieces
      .filter((p) => pieces.includes(p.piece.id))
      .flatMap((p) => [{ name: `${id} ${p.piece.id}`, chart: p.pattern }, ...(p.bust ? [{ name: `${id} ${p.piece.id} bust passes`, chart: p.bust.pattern }] : [])]);
  });
}

/** The plan, text and graph notes of a chart as JSON, or the refusal. */
export function writtenAnswer(chart: ChartInput, generate: typeof Generate, text: typeof Text, graph: typeof Graph): string {
  try {
    const plan = generate(chart);
    return JSON.stringify({ plan, text: text(plan, undefined, { includeMakingEssentials: true }), graph: graph(plan) });
  } catch (e) {
    return JSON.stringify({ error: e instanceof Error ? `${e.name}: ${e.message}` : String(e) });
  }
}
