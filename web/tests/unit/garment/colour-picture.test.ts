import { describe, expect, it } from 'vitest';
import { garmentIllustration, garmentRegistry, ILLUSTRATED_TEMPLATES, type GarmentIllustration } from '../../../src/garment';
import { colourPicture, luma, ridgeColour, scaleBarUnits } from '../../../src/garment/illustration/colour-picture';
import { toLayers } from '../../../src/garment/illustration/layers';

function pictureOf(id: string, body: string) {
  const t = garmentRegistry.find((x) => x.id === id)!;
  const answer = garmentIllustration(id, { size: 'M', fit: 'classic', stitch: 'sc', measurements: t.prefill('M') }) as GarmentIllustration;
  return colourPicture(toLayers(id, answer), { colourOf: () => body });
}

describe('colour picture', () => {
  it.each([['#20334a', 'lighter'], ['#efe6d8', 'darker']])('ridges on %s are %s than the fill', (body, way) => {
    const picture = pictureOf('pullover-sweater-mens', body);
    const ridges = picture.elements.filter((e) => e.attrs['data-ridges']);
    expect(ridges.length).toBeGreaterThan(0);
    for (const r of ridges) {
      const stroke = String(r.attrs.stroke);
      expect(way === 'lighter' ? luma(stroke) > luma(body) : luma(stroke) < luma(body)).toBe(true);
      expect(stroke).toBe(ridgeColour(body));
    }
  });

  it('fills plain layers with a stitch texture and ribbed ones flat', () => {
    const picture = pictureOf('pullover-sweater-mens', '#20334a');
    const fills = new Map(picture.elements.filter((e) => e.attrs['data-section']).map((e) => [e.attrs['data-section'], String(e.attrs.fill)]));
    expect(fills.get('body')).toMatch(/^url\(#st\d+\)$/);
    expect(fills.get('hem')).toBe('#20334a');
    expect(picture.defs).toHaveLength(1);
  });

  it('every illustrated template turns into layers with a view box around its bounds', () => {
    for (const id of ILLUSTRATED_TEMPLATES) {
      const t = garmentRegistry.find((x) => x.id === id)!;
      if (t.status !== 'available') continue;
      const size = t.sizes.includes('M') ? 'M' : t.sizes.at(-1)!;
      const answer = garmentIllustration(id, { size, fit: t.fits.find((f) => f.available)!.id, stitch: t.stitches[0]!.id, measurements: t.prefill(size) });
      if (answer.status === 'error') continue;
      const layers = toLayers(id, answer);
      expect(layers.layers.length, id).toBeGreaterThan(0);
      const [, , w, h] = colourPicture(layers, { colourOf: () => '#abcdef' }).viewBox;
      expect(w, id).toBeCloseTo((layers.bounds.maxX - layers.bounds.minX + 2.4) * 20);
      expect(h, id).toBeCloseTo((layers.bounds.maxY - layers.bounds.minY + 1.4) * 20);
    }
  });
});

describe('scale bar', () => {
  it.each([[400, 30, 10], [300, 30, 5], [140, 30, 2], [100, 30, 1], [80, 30, null]])('%d px wide at %d px a unit shows %j', (width, per, units) => {
    expect(scaleBarUnits(width, per)).toBe(units);
  });
});
