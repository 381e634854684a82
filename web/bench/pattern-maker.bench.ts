// The pattern maker as a person drives it: a keystroke in a measurement,
// through the live checks to the redrawn preview (the picture's layers and
// its drawn elements), for the men's jacket and the zip hoodie; and Make for
// the 5X zip hoodie. The 95th percentile of the keystrokes is printed once,
// never asserted.
import { bench, describe } from 'vitest';
import { garmentTemplate } from '../src/garment';
import { colourPicture } from '../src/garment/illustration/colour-picture';
import { toLayers } from '../src/garment/illustration/layers';
import { writeGarmentArchive } from '../src/format';
import { liveChecks, PictureMemory } from '../src/pattern-maker/checks';
import { makePattern, type MakeContext } from '../src/pattern-maker/make';
import { buildRequest } from '../src/pattern-maker/request';
import { createState, setTyped, type PatternMakerState } from '../src/pattern-maker/state';

const colours = { colourOf: () => '#1c2a44' };

/** One keystroke: the typed value changes, the checks run and the front preview is drawn again. */
let redrawn = 0;
function keystroke(state: PatternMakerState, memory: PictureMemory): number {
  const checks = liveChecks(state, memory);
  const picture = checks.pictures.front;
  if (picture && !checks.stale) redrawn++;
  return picture ? colourPicture(toLayers(state.engineId, picture), colours).elements.length : 0;
}

/** Typing a chest from 40.0 up by a tenth, one character at a time as the field sees it. */
function typing(engineId: string, field: string, from: number): () => number {
  let state = createState(engineId);
  const memory = new PictureMemory();
  let value = from;
  return () => {
    value = value >= from + 8 ? from : Math.round((value + 0.1) * 10) / 10;
    state = setTyped(state, field, String(value));
    return keystroke(state, memory);
  };
}

function percentile95(label: string, step: () => number, count = 200): void {
  for (let i = 0; i < 20; i++) step();
  redrawn = 0;
  const times: number[] = [];
  for (let i = 0; i < count; i++) {
    const t0 = performance.now();
    step();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  const p95 = times[Math.floor(times.length * 0.95)]!;
  console.log(`[bench] keystroke to preview, ${label}: 95th percentile ${p95.toFixed(1)} ms, median ${times[times.length >> 1]!.toFixed(1)} ms over ${count}, ${redrawn} drawn afresh`);
}

const jacketKeys = typing('varsity-jacket-mens', 'chest', 40);
const hoodieKeys = typing('zip-hood-hoodie', 'chest', 40);
percentile95("men's jacket", jacketKeys);
percentile95('zip hoodie', hoodieKeys);

const hoodie = garmentTemplate('zip-hood-hoodie')!;
const hoodieState = { ...createState('zip-hood-hoodie'), size: '5X' };
let made: Parameters<MakeContext['createChart']>[0] | null = null;
const ctx: MakeContext = {
  terms: 'US', units: 'in', garmentName: 'Zip hoodie', unexpected: 'unexpected', tooManyPieces: 'too many',
  // The tab itself is the documents' work; Make ends where the garment record is handed over.
  createChart: async (request) => {
    made = request;
    return 'tab';
  },
  recordTile: () => undefined,
  newId: () => 'bench',
};

const once = await makePattern(hoodie, buildRequest(hoodieState), {}, ctx);
if (!once.ok) throw new Error('the 5X zip hoodie did not make');
console.log(`[bench] Make: 5X zip hoodie to ${once.chartNames.length} charts`);

describe('pattern maker', () => {
  bench("keystroke to preview: men's jacket", () => {
    jacketKeys();
  });
  bench('keystroke to preview: zip hoodie', () => {
    hoodieKeys();
  });
  bench('Make: 5X zip hoodie, to the garment record', async () => {
    await makePattern(hoodie, buildRequest(hoodieState), {}, ctx);
  }, { iterations: 10 });
  bench('Make: 5X zip hoodie, and its first save', async () => {
    await makePattern(hoodie, buildRequest(hoodieState), {}, ctx);
    const g = made!.garment;
    writeGarmentArchive({ id: g.id, title: made!.baseName, activePiece: g.activePiece, extensions: g.extensions, pieces: g.pieces });
  }, { iterations: 10 });
});
