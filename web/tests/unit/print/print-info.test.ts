import { describe, expect, it } from 'vitest';
import { createPattern, type CraftId, type Pattern } from '../../../src/core';
import { printInfo } from '../../../src/print/print-info';
import { documentWording, englishPrintTranslator } from '../../../src/print/print-wording';

const en = englishPrintTranslator();
function pattern(craft: CraftId, cols: number, rows: number, change: (p: Pattern) => void = () => {}): Pattern {
  const p = createPattern({ craft, cols, rows });
  change(p);
  return p;
}

describe('pattern info texts for print', () => {
  it.each<[string, Pattern, Partial<ReturnType<typeof printInfo>>]>([
    ['cross stitch on 14-count', pattern('crossStitch', 140, 70, (p) => { p.fabric = { count: 14, color: { r: 255, g: 255, b: 255 } }; }),
      { sizeText: '140 × 70 stitches', finishedText: '10.0 × 5.0 in', gaugeText: '14-count fabric', material: 'thread', tool: 'Needle', cellNoun: 'stitch', kicker: 'Cross-stitch pattern' }],
    ['metric cross stitch', pattern('crossStitch', 140, 70, (p) => { p.units = 'metric'; p.fabric = { count: 14, color: { r: 0, g: 0, b: 0 } }; }),
      { finishedText: '25.4 × 12.7 cm' }],
    ['graphghan by its gauge', pattern('graphghan', 40, 36, (p) => { p.gauge = { stitchesPer4in: 16, rowsPer4in: 18, cellStitches: 1, cellRows: 1 }; }),
      { finishedText: '10 × 8 in', gaugeText: '16 stitches × 18 rows per 4 in', kicker: 'Graphghan pattern · US terms', material: 'yarn', countHeader: 'Stitches' }],
    ['metric gauge per 10 cm', pattern('graphghan', 40, 36, (p) => { p.units = 'metric'; p.gauge = { stitchesPer4in: 16, rowsPer4in: 18, cellStitches: 1, cellRows: 1 }; }),
      { gaugeText: '15.7 stitches × 17.7 rows per 10 cm', finishedText: '25 × 20 cm' }],
    ['C2C tiles', pattern('c2c', 20, 20, (p) => { p.instructions.terms = 'UK'; p.gauge = { stitchesPer4in: 12, rowsPer4in: 12, cellStitches: 3, cellRows: 3 }; }),
      { gaugeText: '4 × 4 tiles per 4 in', kicker: 'C2C pattern · UK terms', totalText: '400 tiles', cellNoun: 'tile' }],
    ['beads per inch', pattern('beadLoom', 30, 10, (p) => { p.gauge = { stitchesPer4in: 40, rowsPer4in: 36, cellStitches: 1, cellRows: 1 }; }),
      { gaugeText: '10 × 9 per inch', material: 'thread', cellNoun: 'bead' }],
    ['worked side to side', pattern('graphghan', 40, 36, (p) => { p.instructions.workDirection = 'sideToSide'; p.gauge = { stitchesPer4in: 16, rowsPer4in: 18, cellStitches: 1, cellRows: 1 }; }),
      { finishedText: '8.9 × 9.0 in' }],
  ])('%s', (_, chart, expected) => {
    expect(printInfo(en, chart)).toMatchObject(expected);
  });

  it('capitalises the one yarn weight all colours share, and leaves it out otherwise', () => {
    const one = pattern('tapestry', 4, 4, (p) => { p.palette = p.palette.slice(0, 2).map((e) => ({ ...e, yarn: { weight: 'worsted' } })); });
    expect(printInfo(en, one).yarnText).toBe('Worsted');
    const two = pattern('tapestry', 4, 4, (p) => { p.palette = p.palette.slice(0, 2).map((e, i) => ({ ...e, yarn: { weight: i ? 'dk' : 'worsted' } })); });
    expect(printInfo(en, two).yarnText).toBe('');
  });

  it('writes a translated pattern in its language and names the language in the kicker', () => {
    const chart = pattern('crossStitch', 1400, 70, (p) => { p.fabric = { count: 14, color: { r: 0, g: 0, b: 0 } }; p.meta.title = 'Zorro'; });
    const { info } = documentWording(en, chart, { lang: 'es', region: 'ES' });
    expect(info).toMatchObject({ sizeText: '1400 × 70 puntos', finishedText: '100,0 × 5,0 in', kicker: 'Patrón de Punto de cruz · Español (España)', title: 'Zorro' });
  });
});
