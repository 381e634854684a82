import { describe, expect, it } from 'vitest';
import { DRESS_IDS, draftGarment, garmentIllustration, garmentTemplate, renderAssembly, skirtQuarterWidth, validateDress, writtenVersusDrafted, type DressBust, type GarmentInput } from '../../../src/garment';
import { seriesExp, seriesLn } from '../../../src/garment/numeric';
import { generateInstructions } from '../../../src/instructions';
import { familyHelpers } from './family-helpers';

const womens = familyHelpers('fit-flare-dress-womens', validateDress('fit-flare-dress-womens'));
const girls = familyHelpers('fit-flare-dress-girls', validateDress('fit-flare-dress-girls'));
const OPTIONS: Partial<GarmentInput>[] = [{}, { dressRevision: 2 }, { cup: 'A' }, { cup: 'C' }, { cup: 'D', dressRevision: 2 }];
const GATE: [string, string, GarmentInput][] = DRESS_IDS.flatMap((id) => {
  const t = garmentTemplate(id)!;
  const options = id === 'fit-flare-dress-girls' ? OPTIONS.filter((o) => o.cup === undefined) : OPTIONS;
  return t.sizes.flatMap((size) => options.map((o): [string, string, GarmentInput] => [`${id} ${size} ${JSON.stringify(o)}`, id, { size, measurements: t.prefill(size), ...o }]));
});

describe('fit-and-flare dresses', () => {
  it.each(GATE)('%s: validates clean, charts every piece as drafted, and the skirt meets the bodice at the waist', (_n, id, input) => {
    const h = id === 'fit-flare-dress-girls' ? girls : womens;
    expect(h.codes(input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(h.template, input, {}, { exportMetadata: true });
    for (const { piece, pattern } of patterns.pieces) expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    const front = h.byId(draft, 'dress_front');
    for (const s of ['skirt_front', 'skirt_back']) expect(h.byId(draft, s).rowCounts.at(-1)).toBe(front.rowCounts[0]);
    const bust = front.bustShaping as DressBust | undefined;
    if (input.cup === 'C' || input.cup === 'D') {
      expect(bust!.shortRows).toBe(2 * bust!.levels.length);
      // Widest first, each level one stitch narrower on each side.
      bust!.levels.forEach(([a, b], j) => expect([a - bust!.levels[0]![0], bust!.levels[0]![1] - b]).toEqual([j, j]));
      expect(front.landmarks.at(-1)).toEqual({ id: 'bustShortRows', row: bust!.rowsAfter + 1 });
      // The first pass runs with its row (odd rows right to left), and the front is written in garment wording.
      expect(bust!.detour[0]!.direction).toBe((bust!.rowsAfter + 1) % 2 === 1 ? 'rightToLeft' : 'leftToRight');
      const chart = patterns.pieces.find((p) => p.piece.id === 'dress_front')!;
      for (const pattern of [chart.pattern, chart.bust!.pattern]) expect(generateInstructions(pattern, { mode: 'garment' }).header.garment).toBeDefined();
    } else expect(bust).toBeUndefined();
    expect(draft.pieces.map((p) => [p.id, p.qty])).toEqual([['dress_front', 1], ['dress_back', 1], ['skirt_front', 1], ['skirt_back', 1], ['dress_neckband', 1], ['dress_armband', 2]]);
  });

  it('writes the waist, zip and band steps with the drafted counts', () => {
    const { draft, patterns } = draftGarment(womens.template, womens.defaults('M'));
    const text = renderAssembly(patterns.assembly);
    expect(text).toContain(`Sew the bodices to the skirts at the waist (${womens.byId(draft, 'dress_front').baseStitches} sts).`);
    expect(text).toContain(`Work the neckline band (${womens.byId(draft, 'dress_neckband').cols} sts) and the armhole bands (${womens.byId(draft, 'dress_armband').cols} sts each).`);
  });

  it('flares the bell hem from the waist to the hem through the hip', () => {
    const [S, h, waist, hip, hem] = [22, 8, 30, 40, 70];
    for (const bell of [false, true]) {
      expect(skirtQuarterWidth(0, S, h, waist, hip, hem, bell)).toBeCloseTo(waist / 4, 9);
      expect(skirtQuarterWidth(h, S, h, waist, hip, hem, bell)).toBeCloseTo(hip / 4, 9);
      expect(skirtQuarterWidth(S, S, h, waist, hip, hem, bell)).toBeCloseTo(hem / 4, 9);
    }
    // A hip close to the waist takes the power curve, still through all three points.
    expect(skirtQuarterWidth(h, S, h, waist, 30.5, hem, true)).toBeCloseTo(30.5 / 4, 9);
    expect(skirtQuarterWidth(S, S, h, waist, 30.5, hem, true)).toBeCloseTo(hem / 4, 9);
  });

  it('takes logarithms and powers by series to the engine’s precision', () => {
    for (const x of [1e-6, 0.03, 0.5, 1, 1.7, 2, 10, 12345.678]) expect(seriesLn(x)).toBeCloseTo(Math.log(x), 13);
    for (const y of [-20, -1.5, 0, 0.3, 1, 7.25]) expect(seriesExp(y) / Math.exp(y)).toBeCloseTo(1, 13);
  });

  it.each([
    ['a cup on a girls’ dress', girls, { size: '8', cup: 'C' }, ['dressCup']],
    ['a cup past D', womens, { cup: 'E' }, ['dressCup']],
    ['a cup named like an inherited field', womens, { cup: 'constructor' }, ['dressCup']],
    ['an armhole deeper than the back waist length allows', womens, { measurements: { armholeDepth: 17 } }, ['dressProportion']],
    ['a hip depth past the skirt', womens, { measurements: { hipDepth: 21.5 } }, ['dressProportion']],
    ['bust points wider than the bust', womens, { measurements: { bustPointSpacing: 18 } }, ['dressApex']],
    ['bust passes that leave no room at the sides', womens, { cup: 'D', measurements: { bustPointSpacing: 16.5 } }, ['dressApex']],
    ['a gauge past 40 stitches', womens, { gauge: { stitchesPer4in: 44, rowsPer4in: 20 } }, ['gaugeRange']],
    ['a skirt over 1000 rows', womens, { gauge: { stitchesPer4in: 40, rowsPer4in: 48 }, measurements: { skirtLength: 95 } }, ['dressGrid']],
    ['a bust in centimetres', womens, { measurements: { bust: 101 } }, ['absurd']],
  ])('refuses %s', (_n, h, extra, errors) => {
    expect(h.codes({ size: 'M', ...extra }).errors).toEqual(errors);
  });

  it('warns when a circumference is far from the size’s own', () => {
    expect(womens.codes({ size: 'M', measurements: { waist: 36 } }).warnings).toEqual(['unlikelyAbsolute']);
  });

  it('pictures the dress front and back in inches: bodice over skirt, bands, the waist seam', () => {
    const input = womens.defaults('M');
    const { draft } = draftGarment(womens.template, input);
    for (const view of ['front', 'back'] as const) {
      const p = garmentIllustration('fit-flare-dress-womens', input, { view });
      if (p.status !== 'illustration' || 'layers' in p) throw new Error('no picture');
      expect(p.regions.map((r) => [r.id, r.pieceId])).toEqual([
        ['bodice', view === 'back' ? 'dress_back' : 'dress_front'], ['skirt', view === 'back' ? 'skirt_back' : 'skirt_front'], ['neckband', 'dress_neckband'],
        ['armband_-1', 'dress_armband'], ['armband_1', 'dress_armband'],
      ]);
      expect(p.bounds.maxX).toBeCloseTo(draft.finished.hemCircumference! / 4, 3);
      expect(p.seams[0]![0]![1]).toBeCloseTo(draft.finished.skirtLength!, 3);
      // The bust points are on the front only.
      expect(p.landmarks!.map((l) => l.id)).toEqual(['waist', 'bust', 'underarm', 'hip', 'top', ...(view === 'front' ? ['apex'] : [])]);
    }
  });
});
