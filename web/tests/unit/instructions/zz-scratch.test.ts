import { it } from 'vitest';
import { draftGarment, garmentTemplate } from '../../../src/garment';
import { generateInstructions, PATTERN_MAKER_KEY } from '../../../src/instructions';
it('x', () => {
  const template = garmentTemplate('fit-flare-dress-womens')!;
  for (const size of ['XS', 'M']) for (const o of [{ cup: 'C' }, { cup: 'D', dressRevision: 2 }]) {
    const d = draftGarment(template, { size, measurements: template.prefill(size), ...o } as never, {}, { exportMetadata: true });
    for (const p of d.patterns.pieces) {
      for (const [name, chart] of [['full', p.pattern], ['passes', p.bust?.pattern]] as const) {
        if (!chart) continue;
        const rec = chart.extensions[PATTERN_MAKER_KEY] as any;
        if (!rec.bustShaping) continue;
        try { generateInstructions(chart); console.log(size, JSON.stringify(o), name, 'ok'); } catch (e) { console.log(size, JSON.stringify(o), name, (e as any).detail, JSON.stringify(rec.bustShaping.detour), chart.grid.cols); }
      }
    }
  }
});
