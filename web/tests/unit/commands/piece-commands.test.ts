import { describe, expect, it } from 'vitest';
import { pieceCommands, steppedPiece } from '../../../src/commands';

const pieces = (...loaded: boolean[]) => loaded.map((l, i) => ({ key: `p${i}`, loaded: l }));

describe('stepping through a garment’s pieces', () => {
  it.each([
    ['next, passing a piece that could not be read', pieces(true, false, true), 'p0', 1, 'p2'],
    ['previous, wrapping round', pieces(true, true, true), 'p0', -1, 'p2'],
    ['next, wrapping round', pieces(true, true, true), 'p2', 1, 'p0'],
    ['nowhere with one readable piece', pieces(true, false), 'p0', 1, null],
  ] as const)('%s', (_, list, active, step, expected) => {
    expect(steppedPiece(list, active, step)).toBe(expected);
  });

  it('shows the commands only for a garment and switches the active tab’s piece', () => {
    let garment: { tabId: string; pieces: { key: string; loaded: boolean }[]; active: string } | null = null;
    const switched: string[] = [];
    const [prev, next] = pieceCommands({ activeGarment: () => garment, setActivePiece: (id, key) => (switched.push(`${id}:${key}`), true) });
    expect([prev!.isVisible!(), next!.isEnabled!()]).toEqual([false, false]);
    garment = { tabId: 't1', pieces: pieces(true, true), active: 'p1' };
    expect([prev!.isVisible!(), next!.isEnabled!()]).toEqual([true, true]);
    prev!.run();
    expect(switched).toEqual(['t1:p0']);
    garment = { tabId: 't1', pieces: pieces(true, false), active: 'p0' };
    expect(next!.isEnabled!()).toBe(false);
  });
});
