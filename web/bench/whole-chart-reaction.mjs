// The page's reaction to whole-chart changes, in headless Chromium: the editor
// test page with the benchmarks' 2000 × 2000 chart of five layers, each step
// (select all, lift and move, place, undo, copy, paste, place, undo) timed to
// the second frame after it and profiled; prints each step's time and the page's
// own functions that took longest in it, so the largest listener shows.
// `node bench/whole-chart-reaction.mjs [top]` (top: functions listed a step, 8 unless given).
// The page runs React's development build, whose element checks inflate the panels' share.
import { withPage } from '../tests/browser/render/harness.mjs';

const top = Number(process.argv[2] ?? 8);
const steps = [
  ['select all', "ed.run('edit.selectAll')"], ['select tool', "c.setTool('select')"],
  ['first move (lift)', 'c.arrowKey(1, 0, false)'], ['second move', 'c.arrowKey(-1, 0, false)'],
  ['placing the moved selection', 'c.placeFloat()'], ['undo of the move', "ed.run('edit.undo')"], ['escape', 'c.escape()'],
  ['select all again', "ed.run('edit.selectAll')"], ['copy', "ed.run('edit.copy')"], ['paste', "ed.run('edit.paste')"],
  ['placing the pasted piece', 'c.placeFloat()'], ['undo of the paste', "ed.run('edit.undo')"],
];

/** Total time (ms) under each of the page's own functions in a CPU profile (a function counted once per sample). */
function ownTotals(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const totals = new Map();
  profile.samples.forEach((id, i) => {
    const seen = new Set();
    for (let x = id; x != null; x = parent.get(x)) {
      const { functionName, url, lineNumber } = byId.get(x).callFrame;
      if (!url.includes('/src/')) continue;
      const name = `${functionName || '(anonymous)'} ${url.replace(/.*\/src\//, '').replace(/\?.*/, '')}:${lineNumber + 1}`;
      if (seen.has(name)) continue;
      seen.add(name);
      totals.set(name, (totals.get(name) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
    }
  });
  return [...totals].sort((a, b) => b[1] - a[1]);
}

await withPage('tests/browser/editor/editor-page.html?big', async (page, errors) => {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  for (const [name, src] of steps) {
    await page.waitForTimeout(500);
    await cdp.send('Profiler.start');
    const ms = await page.evaluate(async (body) => {
      const ed = window.__editor;
      const start = performance.now();
      new Function('c', 'ed', body)(ed.controller(), ed);
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      return performance.now() - start;
    }, src);
    const { profile } = await cdp.send('Profiler.stop');
    console.log(`${name}: ${ms.toFixed(1)} ms to painted`);
    for (const [fn, t] of ownTotals(profile).slice(0, top)) console.log(`  ${t.toFixed(1).padStart(7)} ms  ${fn}`);
  }
  if (errors.length) throw new Error(errors.join('\n'));
}, { viewport: { width: 1000, height: 700 }, readyTimeoutMs: 180000, prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'] });
