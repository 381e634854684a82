// The store pages: the listing filter over 1,000 listings for each key press
// of a typed search, against a plain substring scan of the same texts; and a
// pack wall of 12 graphics at 200 × 200 drawn through the preview rule,
// against filling the same cells one rectangle each. Figures are printed,
// never asserted.
import { bench, describe } from 'vitest';
import type { Listing, StoreCatalogue } from '../src/store';
import { browseIndex, filterListings, NO_FILTER, searchText } from '../src/store/pages/browse';
import { drawChartPreview, previewGeometry } from '../src/store/pages/preview';
import { pairedMedians, reportRatio } from './anchor';

const WORDS = ['rose', 'tulip', 'daisy', 'winter', 'spring', 'heart', 'star', 'moon', 'forest', 'ocean'];
const listings = Array.from({ length: 1_000 }, (_, i) => ({
  id: `listing-${i}`, kind: i % 7 === 0 ? 'size_template' : 'pattern_file', name: `${WORDS[i % 10]} blanket ${i}`,
  description: `A ${WORDS[(i * 3) % 10]} design in ${WORDS[(i * 7) % 10]} colours.`.repeat(4), changelog: '',
  category: 'blanket', tags: [WORDS[(i * 5) % 10]!, `tag-${i % 50}`], familyId: `family-${i % 20}`, parentId: null,
  provenance: 'first_party', version: 1, contentSchema: 1, requirements: { minAppVersion: '1.0.0', capabilities: [], platforms: ['linux'] },
  saleState: 'available', downloadState: 'available', downloadReason: '', sizes: [], media: [], engineIds: [], stitches: [], bundle: null, graphicPack: null,
})) as unknown as Listing[];
const catalogue = {
  v: 2, revision: 'a'.repeat(64), issuedAt: '', publishedAt: '', complete: true,
  sections: Array.from({ length: 10 }, (_, s) => ({ id: `section-${s}`, name: `Section ${s}`, listingIds: listings.slice(s * 50, s * 50 + 80).map((l) => l.id) })),
  families: Array.from({ length: 20 }, (_, f) => ({ id: `family-${f}`, name: `Collection ${f}`, description: '' })),
  listings,
} as unknown as StoreCatalogue;

const typed = 'winter heart';
const presses = Array.from({ length: typed.length }, (_, i) => typed.slice(0, i + 1));
const index = browseIndex(catalogue);
const texts = listings.map((l) => searchText(l, index.families));
{
  const { figureMs, anchorMs } = pairedMedians(
    () => presses.forEach((search) => filterListings(index, 'patterns', { ...NO_FILTER, search })),
    () => presses.forEach((search) => texts.filter((text) => text.includes(search.toLowerCase()))),
    9,
  );
  reportRatio(`the filter over 1,000 listings, ${presses.length} key presses`, figureMs, 'a plain substring scan of the same texts', anchorMs, 3);
}

// Twelve graphics of a few colours in bands and blobs, with empty cells around.
const graphics = Array.from({ length: 12 }, (_, g) => {
  const cells = new Uint8Array(200 * 200);
  for (let y = 0; y < 200; y++) {
    for (let x = 0; x < 200; x++) {
      const d = Math.hypot(x - 100, y - 100);
      cells[y * 200 + x] = d > 95 ? 255 : Math.floor((d + g * 7 + (x >> 4)) / 12) % 16;
    }
  }
  return cells;
});
const palette = Array.from({ length: 16 }, (_, i) => ({ rgb: { r: i * 16, g: 255 - i * 16, b: (i * 53) % 256 } }));
const ctx = {
  fillStyle: '', strokeStyle: '', lineWidth: 0, imageSmoothingEnabled: true,
  setTransform() {}, fillRect() {}, beginPath() {}, moveTo() {}, lineTo() {}, stroke() {}, strokeRect() {},
};
const canvas = { width: 0, height: 0, getContext: () => ctx };
const geometry = previewGeometry(200, 200, 1, 200, 200, 1);
{
  const { figureMs, anchorMs } = pairedMedians(
    () => graphics.forEach((cells) => drawChartPreview(canvas, cells, palette, 200, 200, geometry)),
    () => graphics.forEach((cells) => {
      for (let i = 0; i < cells.length; i++) {
        const v = cells[i]!;
        if (v === 255) continue;
        ctx.fillStyle = `rgb(${palette[v]!.rgb.r},${palette[v]!.rgb.g},${palette[v]!.rgb.b})`;
        ctx.fillRect(i % 200, Math.floor(i / 200), 1, 1);
      }
    }),
    7,
  );
  reportRatio('a wall of 12 graphics at 200 × 200', figureMs, 'the same cells one rectangle each', anchorMs, 1);
}

describe('store pages', () => {
  bench('the filter for one key press over 1,000 listings', () => {
    filterListings(index, 'patterns', { ...NO_FILTER, search: 'wint' });
  }, { iterations: 20, warmupIterations: 2, time: 0 });
});
