import { describe, expect, it } from 'vitest';
import { garmentIllustration, type GarmentIllustration } from '../../../src/garment';
import { toLayers } from '../../../src/garment/illustration/layers';
import { markElements } from '../../../src/garment/illustration/measure-marks';
import { jacketScene } from '../../../src/garment/illustration/jacket-scene';
import { figureMarks } from '../../../src/pattern-maker/figure-marks';
import { wizardEntry } from '../../../src/pattern-maker/entries';
import { buildRequest } from '../../../src/pattern-maker/request';
import { createState } from '../../../src/pattern-maker/state';

const layersOf = (engineId: string) => {
  const request = buildRequest(createState(engineId));
  const picture = engineId === 'varsity-jacket-mens' ? jacketScene(request, 'front')! : (garmentIllustration(engineId, request) as GarmentIllustration);
  return toLayers(engineId, picture);
};

describe('the measuring figure', () => {
  it.each([
    ['pullover-sweater-mens', [1, 2, 3, 5, 6]],
    ['varsity-jacket-mens', [1, 2, 3, 4, 6, 7]],
    ['beanie-hat', [1]],
    ['skirt-womens', []],
  ])('%s marks numbers %j, inside the picture', (engineId, numbers) => {
    const layers = layersOf(engineId);
    const marks = figureMarks(wizardEntry(engineId)!, layers);
    expect(marks.map((m) => m.n)).toEqual(numbers);
    const { minX, maxX, minY, maxY } = layers.bounds;
    for (const { mark } of marks) {
      for (const [x, y] of [...mark.pts, mark.chip]) {
        expect(x).toBeGreaterThanOrEqual(minX - 0.5);
        expect(x).toBeLessThanOrEqual(maxX + 0.5);
        expect(y).toBeGreaterThanOrEqual(minY - 0.5);
        expect(y).toBeLessThanOrEqual(maxY + 0.5);
      }
    }
  });

  it('draws the selected mark in the accent, thicker, and shrinks marks on small pictures', () => {
    const marks = figureMarks(wizardEntry('pullover-sweater-mens')!, layersOf('pullover-sweater-mens'));
    const lines = (selected: number | null, width: number) => markElements(marks, selected, width).filter((e) => e.attrs['data-mark'] !== undefined);
    const big = lines(1, 700);
    expect(big.map((e) => [e.attrs['data-mark'], e.attrs.stroke, e.attrs['stroke-width']])[0]).toEqual([1, 'var(--color-accent)', 3]);
    expect(big[1]!.attrs['stroke-width']).toBe(1.5);
    expect(lines(null, 350)[1]!.attrs['stroke-width']).toBe(3);
    expect(lines(null, 10)[1]!.attrs['stroke-width']).toBe(6);
    expect(markElements(marks, null, 700).filter((e) => e.tag === 'text').map((e) => e.text)).toEqual(['1', '2', '3', '5', '6']);
  });
});
