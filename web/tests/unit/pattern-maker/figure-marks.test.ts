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
    ['pullover-sweater-mens', [1, 2, 3, 4, 5, 6]],
    ['varsity-jacket-mens', [1, 2, 3, 4, 5, 6, 7]],
    ['varsity-jacket-womens', [1, 2, 3, 4, 5, 6, 7, 8, 9]],
    ['varsity-jacket-kids', [1, 2, 3, 4, 5, 6, 7, 8]],
    ['beanie-hat', [1]],
    ['scarf', [1, 2]],
    ['infinity', [1, 2]],
    ['poncho-two-rectangle-womens', [1, 2, 3, 4, 5]],
    ['poncho-circular-mens', [1, 2, 3, 4, 5]],
    ['lounge-pants-adult', [1, 2, 3, 4, 5, 6, 7]],
    ['overalls-kids', [1, 2, 3, 4]],
    ['skirt-womens', [1, 2, 3]],
    ['fit-flare-dress-womens', [1, 2, 3, 4, 5, 6, 7, 8, 9]],
    ['fit-flare-dress-girls', [1, 2, 3, 4, 5, 6, 7, 8]],
    // Mask height and eye gap have no face in the picture to sit on.
    ['zip-hood-hoodie', [1, 2, 3, 4, 5, 6, 7]],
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

  const fieldsOf = (engineId: string) => {
    const entry = wizardEntry(engineId)!;
    return Object.fromEntries(figureMarks(entry, layersOf(engineId)).map(({ n, mark }) => [entry.numbers.find((x) => x.n === n)!.field, mark]));
  };

  it.each(['pullover-sweater-mens', 'varsity-jacket-mens', 'varsity-jacket-womens', 'varsity-jacket-kids', 'zip-hood-hoodie'])(
    '%s: the upper arm goes round the right sleeve just below the underarm, beside the body',
    (engineId) => {
      const marks = fieldsOf(engineId);
      const arm = marks.upperArm!;
      const [[x0, y], [x1, y1]] = arm.pts as [[number, number], [number, number]];
      expect(arm.wrap).toBe(true);
      expect(y1).toBe(y);
      expect(x1 - x0).toBeGreaterThan(1.5);
      // Below the underarm (the armhole's lower end) by at most 8 in, starting no further in than the chest's end.
      const underarm = Math.min(...marks.armholeDepth!.pts.map((p) => p[1]));
      expect(y).toBeLessThan(underarm);
      expect(y).toBeGreaterThanOrEqual(underarm - 8);
      const chest = (marks.chest ?? marks.bust)!;
      expect(x0).toBeGreaterThanOrEqual(Math.max(...chest.pts.map((p) => p[0])) - 1e-9);
    },
  );

  it.each(['varsity-jacket-womens', 'fit-flare-dress-womens'])('%s: the bust-point spacing spans the two points, centred, its badge clear of the bust', (engineId) => {
    const marks = fieldsOf(engineId);
    const spacing = buildRequest(createState(engineId)).measurements!.bustPointSpacing!;
    const apex = marks.bustPointSpacing!;
    expect(apex.pts.map((p) => p[0])).toEqual([-spacing / 2, spacing / 2]);
    expect(Math.abs(apex.pts[0]![1] - marks.bust!.pts[0]![1])).toBeLessThan(0.5);
    expect(Math.hypot(apex.chip[0] - marks.bust!.chip[0], apex.chip[1] - marks.bust!.chip[1])).toBeGreaterThan(0.9);
    // The back has no bust points.
    const back = toLayers(engineId, garmentIllustration(engineId, buildRequest(createState(engineId)), { view: 'back' }) as GarmentIllustration);
    expect(figureMarks(wizardEntry(engineId)!, back).some(({ n }) => wizardEntry(engineId)!.numbers.find((x) => x.n === n)!.field === 'bustPointSpacing')).toBe(false);
  });

  it('draws the selected mark in the accent, thicker, and shrinks marks on small pictures', () => {
    const marks = figureMarks(wizardEntry('pullover-sweater-mens')!, layersOf('pullover-sweater-mens'));
    const lines = (selected: number | null, width: number) => markElements(marks, selected, width).filter((e) => e.attrs['data-mark'] !== undefined);
    const big = lines(1, 700);
    expect(big.map((e) => [e.attrs['data-mark'], e.attrs.stroke, e.attrs['stroke-width']])[0]).toEqual([1, 'var(--color-accent)', 3]);
    expect(big[1]!.attrs['stroke-width']).toBe(1.5);
    expect(lines(null, 350)[1]!.attrs['stroke-width']).toBe(3);
    expect(lines(null, 10)[1]!.attrs['stroke-width']).toBe(6);
    expect(markElements(marks, null, 700).filter((e) => e.tag === 'text').map((e) => e.text)).toEqual(['1', '2', '3', '4', '5', '6']);
  });
});
