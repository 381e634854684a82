// Measures fixture fonts through the page's own measuring client, so the
// module worker runs as the program starts it; the runner checks the answers.
import { createFontMeasurer } from '../../../src/fonts/measureClient';

async function fixture(name: string): Promise<Uint8Array> {
  const response = await fetch(`/tests/fixtures/fonts/${name}`);
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

async function run() {
  const measurer = createFontMeasurer();
  const pixel = await fixture('pixel-7.ttf');
  const dejavu = await fixture('dejavu-sans.ttf');
  const pixelLength = pixel.length;
  const settle = (p: Promise<unknown>) => p.then((facts) => ({ facts }), (e: Error) => ({ error: e.message }));
  const [a, b, c] = await Promise.all([
    settle(measurer.measure(pixel)),
    settle(measurer.measure(dejavu)),
    settle(measurer.measure(new TextEncoder().encode('not a font'))),
  ]);
  (window as unknown as { __results: unknown }).__results = {
    available: measurer.available,
    pixel: a,
    dejavu: b,
    garbage: c,
    callerBytesKept: pixel.length === pixelLength,
  };
  (window as unknown as { __renderReady: boolean }).__renderReady = true;
}

run().catch((e) => {
  (window as unknown as { __renderError: string }).__renderError = String(e?.stack ?? e);
});
