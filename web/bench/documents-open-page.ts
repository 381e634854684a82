// Opening a 2000 × 2000 chart with 200 colours and five layers through the
// document manager, to its first painted frame in a 1280 × 800 view: the
// file read, the serialiser worker's reading, the document, the paint.
import { ChartDocument } from '../src/core';
// The manager's own module: the area's front door also carries its React view.
import { DocumentManager } from '../src/documents/closing';
import { SerializerClient, writeChartArchive } from '../src/format';
import { ChartRenderer, chartSymbolProvider, renderSourceOf } from '../src/render';
import { createFakeServices } from '../src/services/fake/fakeServices';
import { createLookup, shellStrings } from '../src/strings';
import { bigChart } from './big-chart';

const PATH = '/charts/big.quillora';
const ROUNDS = 3;

function paint(canvas: HTMLCanvasElement, doc: ChartDocument): void {
  const r = new ChartRenderer({
    canvas,
    source: renderSourceOf(doc.pattern),
    symbols: chartSymbolProvider,
    scheduler: { requestFrame: () => 0, cancelFrame: () => {}, setTimer: () => 0, clearTimer: () => {}, now: () => performance.now() },
  });
  r.resize(1280, 800, 1);
  let stats = r.render();
  for (let i = 0; stats.tilesPending > 0 && i < 1000; i++) stats = r.render();
  r.destroy();
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

async function run() {
  const canvas = document.getElementById('c') as HTMLCanvasElement;
  const bytes = writeChartArchive(bigChart());
  const services = createFakeServices();
  services.control.disk.set(PATH, { bytes, mtime: 1 });
  const serializer = new SerializerClient();
  const quiet = { info() {}, warn() {}, error() {} };
  const phases = { read: [] as number[], deserialize: [] as number[], document: [] as number[], paint: [] as number[], total: [] as number[] };
  // One warm-up round starts the worker.
  await serializer.deserialize(bytes);
  for (let i = 0; i < ROUNDS; i++) {
    let t = performance.now();
    const read = await services.files.read(PATH);
    phases.read.push(performance.now() - t);
    t = performance.now();
    const result = await serializer.deserialize(read);
    phases.deserialize.push(performance.now() - t);
    t = performance.now();
    const doc = new ChartDocument(result.pattern);
    phases.document.push(performance.now() - t);
    t = performance.now();
    paint(canvas, doc);
    phases.paint.push(performance.now() - t);

    const manager = new DocumentManager({ files: services.files, os: 'linux', t: createLookup(shellStrings), log: quiet, serializer, recovery: null });
    t = performance.now();
    const id = await manager.openPath(PATH);
    const tab = manager.getSnapshot().tabs.find((x) => x.id === id);
    if (tab?.kind !== 'chart' || !tab.doc) throw new Error('the chart did not open');
    paint(canvas, tab.doc);
    phases.total.push(performance.now() - t);
    await manager.closeTab(id!);
  }
  (window as unknown as { __bench: unknown }).__bench = {
    bytes: bytes.byteLength,
    read: median(phases.read),
    deserialize: median(phases.deserialize),
    document: median(phases.document),
    paint: median(phases.paint),
    total: median(phases.total),
  };
  (window as unknown as { __renderReady: boolean }).__renderReady = true;
}

run().catch((e) => {
  (window as unknown as { __renderError: string }).__renderError = String(e?.stack ?? e);
});
