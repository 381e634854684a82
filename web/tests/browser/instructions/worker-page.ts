// Plans the same charts on the page and in a module worker; the runner
// compares the answers.
import { createPattern, encodeRle, type CraftId } from '../../../src/core';
import { generateInstructions, instructionsMarkdown, instructionsText, type ChartInput } from '../../../src/instructions';

function chart(craft: CraftId, lines: string[]): ChartInput {
  const rows = lines.length;
  const cols = lines[0]!.length;
  const p = createPattern({ craft, cols, rows });
  const mask = new Uint8Array(cols * rows);
  lines.forEach((line, r) => [...line].forEach((ch, c) => {
    if (ch === '.') mask[r * cols + c] = 1;
    else p.cells[r * cols + c] = Number(ch);
  }));
  if (mask.some((m) => m)) {
    p.extensions['quillora.noStitch'] = { version: 1, cols, rows, mask: encodeRle(mask), under: encodeRle(new Uint16Array(cols * rows)) };
  }
  return p;
}

const CHARTS: [string, ChartInput][] = [
  ['graphghan rows', chart('graphghan', ['1122', '2011', '1111'])],
  ['c2c', chart('c2c', ['1212', '2121', '1122'])],
  ['shaped V', chart('graphghan', ['1...1', '11.11', '12121', '11111'])],
  ['knitting', chart('knitIntarsia', ['112', '211'])],
  ['peyote', chart('beadPeyote', ['12121', '21212'])],
  ['error', chart('crossStitch', ['1'])],
];

const local = (c: ChartInput) => {
  try {
    const plan = generateInstructions(c);
    return { plan, text: instructionsText(plan, undefined, { includeMakingEssentials: true }), markdown: instructionsMarkdown(plan) };
  } catch (e) {
    return { error: e instanceof Error ? `${e.name}: ${e.message}` : String(e) };
  }
};

async function run() {
  const worker = new Worker(new URL('./plan-worker.ts', import.meta.url), { type: 'module' });
  const answers = new Map<number, (v: unknown) => void>();
  worker.onmessage = (e: MessageEvent<{ id: number }>) => answers.get(e.data.id)?.(e.data);
  const results = [];
  for (const [i, [name, c]] of CHARTS.entries()) {
    const remote = await new Promise((resolve) => {
      answers.set(i, resolve);
      worker.postMessage({ id: i, chart: c });
    });
    const { id: _id, ...rest } = remote as { id: number };
    results.push({ name, page: JSON.stringify(local(c)), worker: JSON.stringify(rest) });
  }
  worker.terminate();
  (window as unknown as { __results: unknown }).__results = results;
  (window as unknown as { __renderReady: boolean }).__renderReady = true;
}

run().catch((e) => {
  (window as unknown as { __renderError: string }).__renderError = String(e?.stack ?? e);
});
