import { describe, expect, it, vi } from 'vitest';
import { PictureEngine } from '../../../src/photo';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { PhotoFlow } from '../../../src/photo-screens/photo-flow';
import { initialScreenState } from '../../../src/photo-screens/screen-state';
import { dst, type Move } from '../imports/writers/embroidery';

const SLOW = { timeout: 15_000 };

/** A square outline in `blocks` colour blocks, with an end record unless `open`. */
function design(blocks: number, open = false): Move[] {
  const moves: Move[] = [];
  for (let b = 0; b < blocks; b++) {
    if (b > 0) moves.push([0, 0, 'colorChange']);
    for (const [dx, dy] of [[40, 0], [0, 40], [-40, 0], [0, -40]] as const) moves.push([dx, dy]);
    moves.push([0, 0, 'jump']);
  }
  if (!open) moves.push([0, 0, 'end']);
  return moves;
}

function flowWith() {
  const engine = new PictureEngine({ createWorker: null });
  const toast = vi.fn();
  const run = vi.spyOn(engine, 'run');
  const flow = new PhotoFlow(
    { t: createLookup([editorStrings, shellStrings]), platform: 'linux', log: vi.fn(), createEngine: () => engine, faces: null, toast },
    initialScreenState({ portrait: false, project: { craft: 'crossStitch' } }),
  );
  return { flow, toast, run };
}

describe('embroidery designs on the photo screen', () => {
  it.each([
    [3, 3],
    [1, 2],
  ])('a design of %s colour blocks starts at %s colours, with no recommendation asked', async (blocks, colors) => {
    const { flow, toast, run } = flowWith();
    await flow.open('Rose.dst', dst(design(blocks), { LA: 'Rose', ST: '999', ZZ: 'unknown field' }));
    const snap = flow.getSnapshot();
    expect(snap).toMatchObject({ phase: 'ready', error: null, set: null, state: { colors, colorsChosen: false } });
    expect(snap.embroidery).toMatchObject({ format: 'DST', colorBlocks: blocks, colorsFromFile: false, widthMm: 4, heightMm: 4 });
    // The unknown header field was passed over: the toast says something was left out.
    expect(toast).toHaveBeenCalledWith('Some information in this file couldn’t be read, so it was left out.');
    await vi.waitFor(() => expect(flow.getSnapshot().preview.kind).toBe('done'), SLOW);
    expect(run.mock.calls.every(([, o]) => !o?.recommend)).toBe(true);
    flow.dispose();
  });

  it.each([
    ['a path without its end record', 'Open.dst', () => dst(design(2, true)), "We couldn't verify the design's stitches and colors: The stitch path could not be verified. The stitch data ran out before an END record."],
    ['stitches all in one place', 'Dot.dst', () => dst([[0, 0], [0, 0], [0, 0, 'end']]), "Every stitch in that design is in the same place, so it has no size and there's nothing to draw. The file may be damaged, or it may be a placeholder rather than a finished design."],
    ['no stitches', 'Empty.dst', () => dst([[5, 5, 'jump'], [0, 0, 'end']]), "There are no stitches in that design, so there's nothing to chart."],
  ])('%s is refused with its text, and the design already open stays', async (_name, file, bytes, text) => {
    const { flow } = flowWith();
    await flow.open('Rose.dst', dst(design(3)));
    const before = flow.getSnapshot().embroidery;
    await flow.open(file, bytes());
    expect(flow.getSnapshot()).toMatchObject({ phase: 'ready', error: text, name: 'Rose.dst' });
    expect(flow.getSnapshot().embroidery).toBe(before);
    flow.dispose();
  });
});
