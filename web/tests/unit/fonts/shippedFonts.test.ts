import { describe, expect, it } from 'vitest';
import { buildShippedFonts, SHIPPED_FONT_CATALOGUE, SHIPPED_FONT_PRESENTATION } from '../../../src/fonts/shippedFonts';

describe('shipped fonts', () => {
  it('stop the start when a presented font has no measured record', () => {
    const catalogue = SHIPPED_FONT_CATALOGUE.filter((r) => r.id !== 'google:chewy');
    expect(() => buildShippedFonts(catalogue, SHIPPED_FONT_PRESENTATION)).toThrow('bundled font google:chewy has not been measured (run measure:fonts)');
  });
});
