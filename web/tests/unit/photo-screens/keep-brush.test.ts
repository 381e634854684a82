import { describe, expect, it, vi } from 'vitest';
import { PictureEngine, type PictureDecoder } from '../../../src/photo';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { eyeSquares, eyeWarning, KeepBrush, protectedShare, strokeDiscs } from '../../../src/photo-screens/keep-brush';
import type { ScreenFace } from '../../../src/photo-screens/keep-details';
import { importSettings } from '../../../src/photo-screens/make-chart';
import { PhotoFlow, type FaceFinder } from '../../../src/photo-screens/photo-flow';
import { buildRunSettings } from '../../../src/photo-screens/run-record';
import { initialScreenState } from '../../../src/photo-screens/screen-state';
import { pngHeader } from '../helpers/picture-files';

const SLOW = { timeout: 15_000 };

describe('the keep brush', () => {
  it('a fast stroke gets discs every half radius; repeated points are dropped', () => {
    // A 200 × 100 picture: x 0.1 to 0.6 is half the longer side, 32 half radii of 0.03125.
    const discs = strokeDiscs([[0.1, 0.5], [0.1, 0.5], [0.6, 0.5], [0.6, 0.5]], 0.03125, 'protect', 200, 100);
    expect(discs.length).toBe(33);
    for (let i = 1; i < discs.length; i++) expect(discs[i]!.x - discs[i - 1]!.x).toBeCloseTo(0.5 / 32);
    // Along the shorter side the same fraction is half as far.
    expect(strokeDiscs([[0.5, 0], [0.5, 1]], 0.03125, 'erase', 200, 100).length).toBe(33);
    expect(discs[0]).toEqual({ x: 0.1, y: 0.5, r: 0.03125, mode: 'protect' });
  });

  it('keeps 40 earlier states; a new stroke clears redo', () => {
    const brush = new KeepBrush();
    for (let i = 0; i < 45; i++) brush.add([{ x: i / 100, y: 0, r: 0.01, mode: 'protect' }]);
    let undone = 0;
    while (brush.undo()) undone++;
    expect(undone).toBe(40);
    expect(brush.strokes.length).toBe(5);
    brush.redo();
    expect(brush.canRedo).toBe(true);
    brush.add([{ x: 0.9, y: 0.9, r: 0.01, mode: 'erase' }]);
    expect(brush.canRedo).toBe(false);
  });

  const face = (eyeGap: number): ScreenFace => ({ score: 1, box: [0.2, 0.2, 0.6, 0.6], eyes: [[0.3, 0.4], [0.3 + eyeGap, 0.4]] });

  it.each([
    // faces, cols, crop width, eye size, warning
    [[], 100, 1, null, null],
    [[face(0.02)], 100, 1, 0.9, { kind: 'tooSmall' }],
    [[face(0.04), face(0.02)], 200, 1, 1.8, { kind: 'small', n: 2 }],
    [[face(0.04)], 100, 0.5, 3.6, null],
  ] as const)('eye size, case %#', (faces, cols, crop, size, warning) => {
    const got = eyeSquares(faces, cols, crop);
    if (size === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(size);
    expect(eyeWarning(got)).toEqual(warning);
  });

  it('the protected share counts pixels of at least 128', () => {
    expect(protectedShare({ width: 4, height: 1, data: new Uint8Array([0, 127, 128, 255]) })).toBe(0.5);
  });

  it('the chart keeps the last 4,000 discs and the faces, rounded to 4 decimals', () => {
    const state = initialScreenState({ portrait: false, project: { craft: 'crossStitch' } });
    const strokes = Array.from({ length: 4005 }, (_, i) => ({ x: i / 7, y: 1 / 3, r: 0.035, mode: 'protect' as const }));
    const record = importSettings(state, { cols: 10, rows: 10, maxColors: 4, keepDetailsId: 3, keepSimplify: 1 }, false, { faces: [face(0.04)], strokes, aspect: 4 / 3 });
    const kept = record.keepDetails as { simplify: number; aspect: number; faces: unknown[]; strokes: { x: number; y: number }[] };
    expect([kept.simplify, kept.aspect, kept.strokes.length]).toEqual([1, 1.3333, 4000]);
    expect(kept.strokes[0]).toEqual({ x: 0.7143, y: 0.3333, r: 0.035, mode: 'protect' });
    expect(kept.faces).toEqual([{ box: [0.2, 0.2, 0.6, 0.6], eyes: [[0.3, 0.4], [0.34, 0.4]] }]);
    expect(importSettings(state, { cols: 10, rows: 10, maxColors: 4 }, false, { faces: [], strokes, aspect: 1 }).keepDetails).toBeUndefined();
  });
});

const grey = (width: number, height: number): PictureDecoder => async () => ({
  originalWidth: width,
  originalHeight: height,
  image: { width, height, data: new Uint8ClampedArray(width * height * 4).map((_, i) => (i % 4 === 3 ? 255 : 120)) },
  display: null,
  displayWidth: width,
  displayHeight: height,
});


describe('the keep brush on the photo screen', () => {
  it('strokes send a new protect mask; painting most of it says so; a rotation clears them', async () => {
    const engine = new PictureEngine({ createWorker: null });
    const protect = vi.spyOn(engine, 'setProtect');
    const finder: FaceFinder = { find: async () => [], release: () => {} };
    const flow = new PhotoFlow(
      { t: createLookup([editorStrings, shellStrings]), platform: 'linux', log: vi.fn(), decoder: grey(100, 60), createEngine: () => engine, faces: finder },
      initialScreenState({ portrait: true, project: { craft: 'graphghan' } }),
    );
    await flow.open('Me.png', pngHeader(100, 60));
    await vi.waitFor(() => expect(flow.getSnapshot().faceStatus).toBe('none'), SLOW);
    expect(flow.getSnapshot().keep).toBe(true);
    const sent = protect.mock.calls.length;
    flow.paintKeep([[0.5, 0.5]]);
    const [id, mask] = protect.mock.calls.at(-1)!;
    expect(protect.mock.calls.length).toBe(sent + 1);
    expect(mask!.data[Math.floor(mask!.height / 2) * mask!.width + mask!.width / 2]).toBe(255);
    expect(flow.getSnapshot().keepBrush).toMatchObject({ canUndo: true, mostlyProtected: false });
    const { facts } = flow.getSnapshot();
    // A portrait with strokes no longer falls back to its own protection.
    expect(buildRunSettings(flow.getSnapshot().state, facts!, { strokes: flow.keepBrush.strokes.length }).portrait).toMatchObject({ fallbackProtection: false });
    flow.setKeepBrush({ size: 'large' });
    for (let y = 0; y <= 1; y += 0.1) flow.paintKeep([[0, y], [1, y]]);
    expect(flow.getSnapshot().keepBrush.mostlyProtected).toBe(true);
    expect(protect.mock.calls.at(-1)![0]).toBeGreaterThan(id);
    flow.rotate();
    expect(flow.keepBrush.strokes).toEqual([]);
    expect(flow.keepBrush.canUndo).toBe(false);
    flow.dispose();
  });
});
