import { describe, expect, it } from 'vitest';
import { LOOKS, lookForCraft, maskFamily, type LookName } from '../../../src/render/finished/looks';
import { MaskCache, maskBytes, renderMask, stitchMask, subsamplesFor } from '../../../src/render/finished/masks';
import { blitSprite, makeSprite, softClip } from '../../../src/render/finished/sprites';
import { buildStitch } from '../../../src/render/finished/stitch-models';
import { makeBuffer, seededRandom } from '../../../src/render/pixels';

const req = (look: LookName, size: number, seed: number, variant = 1, orientation = 0) =>
  ({ look, family: maskFamily(look), cellW: size, cellH: size, variant, orientation, seed });

describe('stitch masks', () => {
  it('are the same for the same seed and differ for another, for every look', () => {
    for (const look of Object.keys(LOOKS) as LookName[]) {
      const a = stitchMask(req(look, 16, 5), new MaskCache());
      const b = stitchMask(req(look, 16, 5), new MaskCache());
      const c = stitchMask(req(look, 16, 6), new MaskCache());
      expect(a.width, look).toBeGreaterThan(0);
      expect(Array.from(a.coverage), look).toEqual(Array.from(b.coverage));
      expect(Array.from(a.light), look).toEqual(Array.from(b.light));
      expect(Array.from(a.coverage).join() === Array.from(c.coverage).join() && Array.from(a.light).join() === Array.from(c.light).join(), look).toBe(false);
    }
  });

  it('supersample finer as squares shrink so thin strands stay visible', () => {
    expect([6, 9.9, 10, 21, 22, 43, 44, 80].map(subsamplesFor)).toEqual([4, 4, 3, 3, 2, 2, 1, 1]);
    // A granny square at 6 px has strands well under a pixel thick: they must still cover something.
    const granny = stitchMask(req('granny', 6, 3), new MaskCache());
    const peak = Math.max(...granny.coverage);
    expect(peak).toBeGreaterThan(0.2);
    expect(peak).toBeLessThan(1.0001);
  });

  it('keeps a glass bead in a tall narrow square a capsule along its axis', () => {
    const prims = buildStitch('beadUpright', 8, 24, 0, 0, seededRandom(1));
    const m = renderMask(prims, 8);
    const at = (x: number, y: number) => m.coverage[(y - m.offsetY) * m.width + (x - m.offsetX)];
    // Solid down the middle over most of the height, empty beyond the sides.
    for (const y of [4, 8, 12, 16, 20]) expect(at(4, y)).toBeGreaterThan(0.9);
    expect(m.height).toBeGreaterThan(2 * m.width);
  });

  it('the cache evicts the least recently used masks by bytes', () => {
    const one = renderMask(buildStitch('cross', 12, 12, 0, 0, seededRandom(1)), 12);
    const cache = new MaskCache(maskBytes(one) * 2 + 10);
    cache.get('a', () => one);
    cache.get('b', () => one);
    cache.get('a', () => one); // a is now the most recent
    cache.get('c', () => one);
    expect([cache.has('a'), cache.has('b'), cache.has('c')]).toEqual([true, false, true]);
    expect(cache.bytes).toBeLessThanOrEqual(cache.budget);
  });
});

describe('looks', () => {
  it('map crafts to looks and mask families', () => {
    expect(['crossStitch', 'tunisian', 'graphghan', 'c2c', 'filet', 'knitIntarsia', 'beadBrick', 'beadPeyote', 'diamondPainting', 'weaving', 'grannyPixel'].map(lookForCraft))
      .toEqual(['cross', 'crochet', 'rowModel', 'c2c', 'filet', 'knit', 'beadUpright', 'bead', 'drill', 'weave', 'granny']);
    expect([maskFamily('rowModel', 'sc'), maskFamily('rowModel', 'hdc', 'left'), maskFamily('rowModel', 'sc', 'right'), maskFamily('weave')]).toEqual([20, 23, 24, 9]);
  });
});

describe('sprites', () => {
  it('are premultiplied, roll highlights off softly and darken under their shadow', () => {
    expect(softClip(0.5)).toBe(0.5);
    expect(softClip(5)).toBeLessThan(1);
    expect(softClip(0.9)).toBeGreaterThan(0.8);
    const mask = stitchMask(req('bead', 20, 2), new MaskCache());
    const sprite = makeSprite(mask, { r: 200, g: 40, b: 40 });
    for (let i = 0; i < sprite.rgba.length; i += 4) for (let c = 0; c < 3; c++) expect(sprite.rgba[i + c]).toBeLessThanOrEqual(sprite.rgba[i + 3]);
    const buf = makeBuffer(40, 40, { r: 255, g: 255, b: 255 });
    blitSprite(buf, sprite, 10, 10);
    // Where only the shadow reaches (lower right, outside the bead) the white ground is darker.
    let darkened = false;
    for (let i = 0; i < mask.shadow.length; i++) {
      if (mask.shadow[i] > 20 && mask.coverage[i] === 0) {
        const x = 10 + mask.offsetX + (i % mask.width), y = 10 + mask.offsetY + Math.floor(i / mask.width);
        if (buf.data[(y * 40 + x) * 4] < 250) darkened = true;
      }
    }
    expect(darkened).toBe(true);
  });
});
