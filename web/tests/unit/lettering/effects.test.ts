import { describe, expect, it } from 'vitest';
import { applyEffects, readEffects, stampWithEffects, type ObjectEffects } from '../../../src/lettering';
import { drawn } from './helpers';

const square = (n: number, key = 1) => ({ cols: n, rows: n, cells: new Uint16Array(n * n).fill(key) });
const outline = (o: Partial<NonNullable<ObjectEffects['outline']>>): ObjectEffects => ({
  outline: { enabled: true, key: 2, width: 1, position: 'outside', corners: 'square', ...o },
});

describe('applyEffects', () => {
  it.each([
    { name: 'outside square', effects: outline({}), rows: ['2222', '2112', '2112', '2222'], dx: -1, dy: -1 },
    { name: 'outside rounded', effects: outline({ corners: 'rounded' }), rows: ['.22.', '2112', '2112', '.22.'], dx: -1, dy: -1 },
    { name: 'inside', effects: outline({ position: 'inside' }), rows: ['22', '22'], dx: 0, dy: 0 },
    { name: 'center width 2', effects: outline({ position: 'center', width: 2 }), rows: ['2222', '2222', '2222', '2222'], dx: -1, dy: -1 },
    {
      name: 'shadow south-east by 2',
      effects: { shadow: { enabled: true, key: 3, direction: 'se' as const, distance: 2, soft: false, softKey: 0 } },
      rows: ['11..', '11..', '..33', '..33'], dx: 0, dy: 0,
    },
    {
      name: 'shadow north-west moves the top-left',
      effects: { shadow: { enabled: true, key: 3, direction: 'nw' as const, distance: 1, soft: false, softKey: 0 } },
      rows: ['33.', '311', '.11'], dx: -1, dy: -1,
    },
  ])('$name', ({ effects, rows, dx, dy }) => {
    const r = applyEffects(square(2), effects);
    expect(drawn(r.stamp)).toEqual(rows);
    expect([r.dx, r.dy]).toEqual([dx, dy]);
  });

  it('shades inside: highlight on the top-left edge, shade on the bottom-right, the middle kept', () => {
    const r = applyEffects(square(3), { innerShading: { enabled: true, highlightKey: 4, shadeKey: 5 } });
    expect(drawn(r.stamp)).toEqual(['444', '415', '455']);
  });

  it('bands a fill from top to bottom', () => {
    const r = applyEffects(square(4), { fill: { keys: [6, 7], direction: 'vertical' } });
    expect(drawn(r.stamp)).toEqual(['6666', '6666', '7777', '7777']);
  });

  it('applies the outline before the shadow so the shadow falls from the outlined shape', () => {
    const r = applyEffects(square(1), {
      outline: { enabled: true, key: 2, width: 1, position: 'outside', corners: 'square' },
      shadow: { enabled: true, key: 3, direction: 's', distance: 1, soft: false, softKey: 0 },
    });
    expect(drawn(r.stamp)).toEqual(['222', '212', '222', '333']);
  });

  it('leaves the block alone when nothing is switched on', () => {
    const block = square(2);
    expect(stampWithEffects(block, { outline: { enabled: false, key: 2, width: 3, position: 'outside', corners: 'square' } }).stamp).toBe(block);
    expect(stampWithEffects(block, null).stamp).toBe(block);
  });
});

describe('readEffects', () => {
  it('clamps widths and distances and drops an unknown direction', () => {
    const e = readEffects({ outline: { enabled: true, key: 2, width: 99, position: 'sideways' }, shadow: { enabled: true, direction: '__proto__', distance: -4 } });
    expect(e?.outline).toMatchObject({ width: 5, position: 'outside', corners: 'square' });
    expect(e?.shadow).toMatchObject({ direction: 'se', distance: 1 });
    expect(readEffects('x')).toBeNull();
  });
});
