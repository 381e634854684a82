import { describe, expect, it } from 'vitest';
import { parseTyped, typedInches } from '../../../src/pattern-maker/parse';
import { createState, setSize, setTyped, setUnit, typedInchesOf, adjust, keepWarning, isKept, setStyle, setAudience, chooseCard } from '../../../src/pattern-maker/state';
import { buildRequest } from '../../../src/pattern-maker/request';
import { roundYarnLength, skeinWords, weights } from '../../../src/pattern-maker/yarn-lines';

describe('typed numbers', () => {
  it.each([
    ['10 1/2', 10.5], ['26,5', 26.5], ['5/8', 0.625], [' 44 ', 44], ['.5', 0.5],
    ['1/0', null], ['3 1/0', null], ['abc', null], ['', null], ['1e3', null], ['-4', null], ['4 cm', null],
  ])('%j reads as %j', (text, value) => {
    expect(parseTyped(text)).toBe(value);
  });

  it('reads centimetres as inches to 12 decimals', () => {
    expect(typedInches('100', 'cm')).toBe(39.370078740157);
  });
});

describe('units', () => {
  it('keeps the exact inches behind a converted text until it is edited', () => {
    let s = setTyped(createState('varsity-jacket-mens'), 'chest', '10.5');
    s = setUnit(s, 'cm');
    expect(s.typed.chest).toBe('26.67');
    expect(typedInchesOf(s, 'chest')).toBe(10.5);
    expect(buildRequest(s).measurements!.chest).toBe(10.5);
    expect(typedInchesOf(setUnit(s, 'in'), 'chest')).toBe(10.5);
    s = setTyped(s, 'chest', '26.6');
    expect(typedInchesOf(s, 'chest')).toBe(Math.round((26.6 / 2.54) * 1e12) / 1e12);
  });

  it('leaves age alone', () => {
    const s = setUnit(setTyped(createState('scarf'), 'age', '7'), 'cm');
    expect(s.typed.age).toBe('7');
    expect(buildRequest(s).measurements!.age).toBe(7);
  });

  it('keeps a field named like an object built-in as plain data', () => {
    const s = setTyped(createState('beanie-hat'), '__proto__', '5');
    expect(Object.keys(s.typed)).toEqual(['__proto__']);
    expect(buildRequest(s).measurements).toHaveProperty('head', 23);
  });
});

describe('size, audience and style changes', () => {
  it('M to L empties the typed values and Undo gives them back', () => {
    const typed = setTyped(createState('varsity-jacket-mens'), 'chest', '41');
    const change = setSize(typed, 'L');
    expect(change.state.size).toBe('L');
    expect(change.state.typed).toEqual({});
    expect(change.undo).toBe(typed);
    expect(change.undo!.typed.chest).toBe('41');
    expect(setSize(createState('varsity-jacket-mens'), 'L').undo).toBeNull();
  });

  it('an audience change resets what was typed but keeps the colours', () => {
    let s = createState('varsity-jacket-mens', { colors: { body: { name: 'Red', hex: '#ff0000' } } });
    s = setTyped(s, 'chest', '41');
    const change = setAudience(s, 'womens');
    expect(change.state.engineId).toBe('varsity-jacket-womens');
    expect(change.state.typed).toEqual({});
    expect(change.undo).toBe(s);
    expect(change.state.colors.body!.hex).toBe('#ff0000');
    expect(change.state.cup).toBe('B');
  });

  it('a style with the same fields at the same size keeps the typed values', () => {
    const s = setTyped(createState('beanie-hat'), 'head', '22');
    const change = setStyle(s, 'slouchy');
    expect(change.state.engineId).toBe('slouchy-hat');
    expect(change.state.typed.head).toBe('22');
    expect(change.undo).toBeNull();
  });

  it('a card switches to its default engine', () => {
    const s = chooseCard(createState('beanie-hat'), 'pants').state;
    expect([s.cardId, s.engineId]).toEqual(['pants', 'lounge-pants-adult']);
  });
});

describe('length adjustments', () => {
  it('move by 0.5 in and stop at ±6', () => {
    let s = createState('pullover-sweater-mens');
    for (let i = 0; i < 20; i++) s = adjust(s, 'body', 1);
    expect(s.lengthAdjust).toBe(6);
    for (let i = 0; i < 30; i++) s = adjust(s, 'sleeve', -1);
    expect(s.sleeveAdjust).toBe(-6);
    expect(adjust(s, 'sleeve', 1).sleeveAdjust).toBe(-5.5);
  });
});

describe('kept warnings', () => {
  it('a warning kept at chest 44 shows again at 45, and is kept again back at 44', () => {
    const w = { code: 'chestHigh', fields: ['chest'] };
    let s = keepWarning(setTyped(createState('varsity-jacket-mens'), 'chest', '44'), w);
    expect(isKept(s, w)).toBe(true);
    s = setTyped(s, 'chest', '45');
    expect(isKept(s, w)).toBe(false);
    expect(isKept(setTyped(s, 'chest', '44'), w)).toBe(true);
  });
});

describe('the request', () => {
  it('carries the options, the cup, adjustments and the swatch gauge', () => {
    let s = createState('skirt-womens');
    expect(buildRequest(s)).not.toHaveProperty('skirtLength');
    expect(buildRequest(s).skirtStyle).toBe('aLine');
    s = { ...s, options: { skirtLength: 'midi', skirtStyle: 'nonsense' }, lengthAdjust: 1.5, gaugeMode: 'swatch', swatch: { stitches: '15', rows: '17 1/2' } };
    const r = buildRequest(s);
    expect([r.skirtLength, r.skirtStyle, r.lengthAdjust, r.gauge]).toEqual(['midi', 'aLine', 1.5, { stitchesPer4in: 15, rowsPer4in: 17.5 }]);
    expect(buildRequest(createState('fit-flare-dress-womens'))).toMatchObject({ cup: 'B', dressRevision: 2 });
    expect(buildRequest(createState('varsity-jacket-mens')).finishedPreview).toBe(2);
  });
});

describe('yarn figures', () => {
  it.each([[187, 190], [212, 200], [7, 10], [0, 10], [198, 200], [1234, 1250]])('%d yd reads as %d', (v, shown) => {
    expect(roundYarnLength(v)).toBe(shown);
  });
  it('skein words and weights', () => {
    expect(skeinWords(1, 1)).toEqual({ kind: 'plenty' });
    expect(skeinWords(3, 3)).toEqual({ kind: 'exact', count: 3 });
    expect(skeinWords(3, 4)).toEqual({ kind: 'range', least: 3, buy: 4 });
    expect(weights(0.5, 1)).toEqual({ kgLow: '0.5', kgHigh: '1.0', lbLow: '1.1', lbHigh: '2.2' });
  });
});

describe('live checks', () => {
  it('keeps the last good picture while the numbers are wrong, and counts it stale', async () => {
    const { liveChecks, PictureMemory } = await import('../../../src/pattern-maker/checks');
    const memory = new PictureMemory();
    const good = liveChecks(createState('beanie-hat'), memory);
    expect([good.stale, good.pictures.front !== undefined, good.finished !== null]).toEqual([false, true, true]);
    const bad = liveChecks(setTyped(createState('beanie-hat'), 'head', '1/0'), memory);
    expect(bad.errors.map((e) => e.fields)).toEqual([['head']]);
    expect(bad.pictures.front).toBe(good.pictures.front);
    expect([bad.stale, bad.finished]).toEqual([true, null]);
    expect(liveChecks(setTyped(createState('beanie-hat'), 'head', '1/0'), new PictureMemory()).stale).toBe(false);
  });

});
