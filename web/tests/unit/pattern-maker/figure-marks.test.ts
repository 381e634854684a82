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
    ['scarf', [1, 2]],
    ['infinity', [1, 2]],
    ['poncho-two-rectangle-womens', [1, 2, 3, 4, 5]],
    ['poncho-circular-mens', [1, 2, 3, 4, 5]],
    ['lounge-pants-adult', [1, 2, 3, 4, 5, 6, 7]],
    ['overalls-kids', [1, 2, 3, 4]],
    ['skirt-womens', [1, 2, 3]],
    ['fit-flare-dress-womens', [1, 2, 3, 4, 5, 6, 7, 8]],
    ['zip-hood-hoodie', [1, 2, 4, 5, 6, 7]],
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

  it('measures the leg on the right leg, from the fork down, and the rise down the centre', () => {
    const layers = layersOf('lounge-pants-adult');
    const byField = Object.fromEntries(figureMarks(wizardEntry('lounge-pants-adult')!, layers).map(({ n, mark }) => [wizardEntry('lounge-pants-adult')!.numbers.find((x) => x.n === n)!.field, mark]));
    const fork = layers.landmarks!.find((l) => l.id === 'fork')!.y;
    expect(byField.rise!.pts.map(([x]) => x)).toEqual([0, 0]);
    expect(byField.rise!.pts[1]![1]).toBe(fork);
    for (const field of ['inseam', 'thigh', 'knee', 'ankle']) for (const [x] of byField[field]!.pts) expect(x, field).toBeGreaterThanOrEqual(0);
    // The inseam runs down the inside of the leg, the thigh across it below the fork.
    expect(byField.inseam!.pts[0]![1]).toBeLessThan(fork);
    expect(byField.inseam!.pts[1]![1]).toBeLessThan(byField.knee!.pts[0]![1]);
    expect(byField.thigh!.wrap).toBe(true);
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
