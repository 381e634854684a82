import { describe, expect, it } from 'vitest';
import { garmentTemplate } from '../../../src/garment';
import { buildYarnLibrary } from '../../../src/yarn';
import { defaultColours, HOUSE_LINE } from '../../../src/pattern-maker/default-colours';
import { colourOfSection, partNameKey, shownParts } from '../../../src/pattern-maker/parts';
import { createState, setColour, setOption } from '../../../src/pattern-maker/state';

const library = buildYarnLibrary([
  {
    id: HOUSE_LINE, brand: 'Yarn A', line: 'Worsted', weight: 4, yards: 364, grams: 198,
    shades: [['Deep Navy', '0387', '#1C2A44', ''], ['Gold', '321', '#E0A040', ''], ['Old Navy', '999', '#181846', 'd']],
  },
]);

describe('default colours', () => {
  it('take the nearest current shade of the house line, with its yarn record', () => {
    const colours = defaultColours(garmentTemplate('varsity-jacket-mens')!, library);
    expect(colours.body).toEqual({
      name: 'Deep Navy', hex: '#1C2A44',
      yarn: { brand: 'Yarn A', line: 'Worsted', colorName: 'Deep Navy', colorCode: '0387', weight: '4', lineId: HOUSE_LINE, yardsPerSkein: 364, gramsPerSkein: 198 },
    });
    expect(colours.stripeA!.name).toBe('Gold');
    expect(Object.keys(colours)).toEqual(['body', 'sleeves', 'stripeA', 'stripeB']);
  });

  it('fall back to the template defaults without the line', () => {
    const colours = defaultColours(garmentTemplate('varsity-jacket-mens')!, buildYarnLibrary([]));
    expect(colours.body).toEqual({ name: 'Navy', hex: '#181846' });
  });
});

describe('colour parts', () => {
  it('the right sleeve adds a part and renames the sleeves', () => {
    let s = createState('pullover-sweater-mens');
    expect(shownParts(s).map((p) => p.id)).toEqual(['body', 'sleeves', 'hem', 'cuffs', 'neckband']);
    s = { ...s, separateRightSleeve: true };
    expect(shownParts(s).map((p) => p.id)).toEqual(['body', 'sleeves', 'sleeves_right', 'hem', 'cuffs', 'neckband']);
    expect(partNameKey(s, 'sleeves')).toBe('pm.part.sleeves_left');
  });

  it('parts follow their options and size', () => {
    const s = createState('cardigan-mens');
    expect(shownParts(s).some((p) => p.id === 'pockets')).toBe(true);
    expect(shownParts(setOption(s, 'pockets', false)).some((p) => p.id === 'pockets')).toBe(false);
    const kids = createState('varsity-jacket-kids');
    expect(shownParts(kids).some((p) => p.id === 'pockets')).toBe(false);
    expect(shownParts({ ...kids, size: '4' }).some((p) => p.id === 'pockets')).toBe(true);
    expect(shownParts(setOption(kids, 'smallPockets', true)).some((p) => p.id === 'pockets')).toBe(true);
  });

  it('a section without its own colour follows its fallback until given one', () => {
    let s = createState('pullover-sweater-mens');
    expect(colourOfSection(s, 'cuffs')).toEqual({ name: 'Navy', hex: '#20334a' });
    s = setColour(s, 'hem', { name: 'Red', hex: '#aa0000' });
    expect(colourOfSection(s, 'cuffs')!.name).toBe('Red');
    s = setColour(s, 'cuffs', { name: 'Gold', hex: '#e0a040' });
    expect(colourOfSection(s, 'cuffs')!.name).toBe('Gold');
    expect(colourOfSection(setColour(s, 'cuffs', null), 'cuffs')!.name).toBe('Red');
  });
});
