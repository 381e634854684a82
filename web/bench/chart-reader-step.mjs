// Runs one step of the chart reader in a process of its own and prints its
// time and how far it raised the process's peak memory:
// node --expose-gc chart-reader-step.mjs BUNDLE INPUTS STEP
import { readFileSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [bundle, dir, step] = process.argv.slice(2);
const reader = await import(pathToFileURL(bundle).href);
const meta = JSON.parse(readFileSync(`${dir}/meta.json`, 'utf8'));
const floats = (name) => { const b = readFileSync(`${dir}/${name}`); return new Float32Array(b.buffer, b.byteOffset, b.byteLength / 4); };
// Each step's input is read before the clock starts.
const steps = {
  findPage: () => { const p = { width: meta.width, height: meta.height, data: new Uint8Array(readFileSync(`${dir}/picture.rgba`)) }; return () => reader.findPage(p); },
  findGridBox: () => { const g = { ...meta.page, v: floats('page.f32') }; return () => reader.findGridBox(g); },
  readChartPicture: () => {
    const data = new Uint8Array(readFileSync(`${dir}/picture.rgba`));
    return () => reader.readChartPicture(data, meta.width, meta.height, meta.flat ? { source: 'flat' } : {});
  },
  findGridLines: () => {
    const { width, height, w, S, C } = meta.frame;
    const f = { width, height, v: floats('frame.f32') };
    return () => reader.findGridLines(f, w, S, C);
  },
};
const prepared = steps[step]();
// The peak of this address space (VmHWM), reset to the present just before
// the step; a spawned process's maxRSS would start from its parent's.
const kib = (field) => Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(readFileSync('/proc/self/status', 'utf8'))?.[1]);
globalThis.gc?.();
writeFileSync('/proc/self/clear_refs', '5');
const before = kib('VmRSS');
const t0 = performance.now();
const answer = prepared();
const ms = performance.now() - t0;
const peakKiB = kib('VmHWM') - before;
console.log(JSON.stringify({ ms, peakKiB, cols: answer?.cols ?? answer?.grid?.cols, rows: answer?.rows ?? answer?.grid?.rows, timings: answer?.timings }));
