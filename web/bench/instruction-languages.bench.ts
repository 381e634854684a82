// The instruction languages and the written-instructions view: compiling a
// language, the rows shown again after an edit of the largest chart, and
// stepping through its rows at key-repeat speed. Each figure against an anchor.
import { bench, describe } from 'vitest';
import { ChartDocument, createPattern, setCells, type PaletteEntry } from '../src/core';
import { currentIndex, instructionsOutcome, steppedIndex } from '../src/editor/panels/instructions-view';
import { compileInstructionLanguage, EN_TABLE, instructionLanguages, instructionLanguageTable, tryInstructions } from '../src/instructions';
import { pairedMedians, reportRatio } from './anchor';

// Compiling English parses nothing up front; a translated table is first checked message by message against it.
for (const id of instructionLanguages.filter((l) => l !== 'en')) {
  const table = instructionLanguageTable(id);
  const { figureMs, anchorMs } = pairedMedians(
    () => compileInstructionLanguage(table, { source: EN_TABLE }),
    () => compileInstructionLanguage(EN_TABLE),
  );
  reportRatio(`first compile of ${id}, checked against English`, figureMs, 'compiling English', anchorMs, 20);
}

const palette: PaletteEntry[] = Array.from({ length: 200 }, (_, i) => ({
  key: i + 1, name: `Colour ${i + 1}`, abbrev: '', rgb: { r: i, g: 255 - i, b: (i * 7) % 256 }, symbolId: '', order: i,
}));
const pattern = createPattern({ craft: 'graphghan', cols: 2000, rows: 2000, palette });
for (let r = 0; r < 2000; r++) {
  for (let c = 0; c < 2000; c++) pattern.cells[r * 2000 + c] = ((Math.floor(r / 20) * 7 + Math.floor(c / 15)) % 200) + 1;
}
const doc = new ChartDocument(pattern);
let flip = 0;
{
  const { figureMs, anchorMs } = pairedMedians(
    () => {
      doc.execute(setCells([flip++ % 2000], (flip % 200) + 1));
      return instructionsOutcome(doc);
    },
    () => tryInstructions(doc.pattern),
    3,
  );
  reportRatio('an edit to the row list shown, 2000 × 2000 with 200 colours', figureMs, 'tryInstructions alone', anchorMs, 1.5);
}

// Key repeat sends about 30 steps a second; a step that takes longer than a frame (16.7 ms) drops one.
{
  const outcome = instructionsOutcome(doc);
  const rows = outcome.kind === 'rows' ? outcome.rows : null;
  let position: number | null = null;
  let dropped = 0;
  const steps = 120;
  const t0 = performance.now();
  for (let k = 0; k < steps; k++) {
    const s = performance.now();
    const next = steppedIndex(rows?.count ?? 0, currentIndex(rows, position), 1);
    position = rows?.positions[next] ?? null;
    void rows?.line(next);
    if (performance.now() - s > 1000 / 60) dropped++;
  }
  const ms = (performance.now() - t0) / steps;
  reportRatio(`stepping at key-repeat speed: ${dropped} of ${steps} frames dropped; one step`, ms, 'one frame', 1000 / 60, 0.25);
}

describe('instruction languages', () => {
  bench('compile French checked against English', () => void compileInstructionLanguage(instructionLanguageTable('fr'), { source: EN_TABLE }), { iterations: 5, time: 0 });
});
