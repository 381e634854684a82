// The yarn library at the catalogue's full size (61 lines, 4,250 made-up
// shades) built from its stored records, against JSON.parse of the same
// records; its memory against the parsed records'; and the owned colours
// of 2,000 My yarn entries against one plain loop over them.
import { bench, describe } from 'vitest';
import { buildYarnLibrary, stashCandidates, type StashEntry } from '../src/yarn';
import { pairedMedians, reportRatio } from './anchor';
import { usedAfterGc } from './gc';

const LINES = 61;
const SHADES = 4_250;
const hex = (i: number) => `#${((i * 2_654_435_761) >>> 8).toString(16).padStart(6, '0').slice(-6).toUpperCase()}`;
const records = Array.from({ length: LINES }, (_, l) => ({
  id: `line-${l}`, brand: `Brand ${l % 19}`, line: `Line ${l}`, weight: l % 8, yards: 200, grams: 100, checkedOn: '2026-09-22', source: { kind: 'maker' },
  shades: Array.from({ length: Math.floor(SHADES / LINES) + (l < SHADES % LINES ? 1 : 0) }, (_, s) => [
    `Shade ${l}-${s}`, String(100 + s), s % 53 === 0 ? null : hex(l * 1000 + s), s % 17 === 0 ? 'd' : s % 23 === 0 ? 'm' : '',
  ]),
}));
const text = JSON.stringify(records);

const built = pairedMedians(() => buildYarnLibrary(JSON.parse(text) as unknown[]), () => JSON.parse(text));
reportRatio('building the 4,250-shade library from its records', built.figureMs, 'JSON.parse of the same records', built.anchorMs, 10);

const before = usedAfterGc();
let parsed: unknown = JSON.parse(text);
const parsedBytes = usedAfterGc() - before;
const library = buildYarnLibrary(parsed as unknown[]);
parsed = null;
const libraryBytes = usedAfterGc() - before;
reportRatio('memory the library keeps', libraryBytes, 'the parsed records', parsedBytes, 6, 'bytes');

const shadeIds = library.lines.flatMap((l) => l.shades.map((s) => [l.id, s.code] as const));
const entries: StashEntry[] = Array.from({ length: 2_000 }, (_, i) => {
  if (i % 4 === 3) return { id: `own:${i}`, kind: 'own', name: `Own ${i}`, rgb: { r: i % 256, g: 0, b: 0 }, count: 'bitLeft' };
  const [lineId, code] = shadeIds[(i * 7) % shadeIds.length]!;
  return { id: `lib:${lineId}:${code}`, kind: 'library', lineId, code, count: 1 + (i % 5) };
});
const candidates = pairedMedians(
  () => stashCandidates(entries, { bitLeftPercent: 33 }, library),
  () => {
    let n = 0;
    for (const e of entries) n += e.count === 'bitLeft' ? 0.33 : e.count;
    return n;
  },
);
reportRatio('owned colours of 2,000 My yarn entries', candidates.figureMs, 'one plain loop over them', candidates.anchorMs, 200);

describe('yarn library', () => {
  bench('build from records', () => void buildYarnLibrary(JSON.parse(text) as unknown[]), { iterations: 5, time: 0 });
  bench('owned colours of 2,000 entries', () => void stashCandidates(entries, { bitLeftPercent: 33 }, library), { iterations: 20, time: 0 });
});
