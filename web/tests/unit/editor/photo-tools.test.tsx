// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { createPattern, paletteEntry, type Rgb } from '../../../src/core';
import { GaugeDialog } from '../../../src/editor/photo-tools/GaugeDialog';
import { cardScale, countMarks, measured, recountFor, rulerScale, startCard } from '../../../src/editor/photo-tools/gauge-screen';
import { SkeinDialog } from '../../../src/editor/photo-tools/SkeinDialog';
import { offeredColour, tapTargetAfter } from '../../../src/editor/photo-tools/skein-screen';
import { VisionClient, type SkeinSnapshot, type VisionWorker } from '../../../src/vision';
import { buttonNamed, clickOn, typeInto } from '../helpers/dom-input';
import { decoderOf, pngHeader } from '../helpers/picture-files';
import { photo, skeinOnPaper } from '../vision/photos';
import { rig } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = null;
});

/** A file whose header says PNG of the given size; the decoder hands back the generated picture. */
const pngFile = (width: number, height: number, name = 'skein.png') => new File([pngHeader(width, height)], name, { type: 'image/png' });

const BERRY: Rgb = { r: 150, g: 40, b: 90 };
function chart() {
  return createPattern({
    craft: 'graphghan', cols: 6, rows: 6, units: 'metric',
    palette: [{ key: 1, name: 'Moss', abbrev: 'A', rgb: { r: 90, g: 120, b: 60 }, symbolId: '', order: 0, yarn: { brand: 'Fen', lineId: 'fen-dk', colorCode: '12' } }] as never,
  } as never);
}

async function settle(until: () => boolean, ms = 10_000) {
  for (let waited = 0; waited < ms && !until(); waited += 20) await act(async () => void (await new Promise((r) => setTimeout(r, 20))));
}

function mount(node: (r: ReturnType<typeof rig>) => React.ReactNode) {
  const r = rig({ pattern: chart() });
  host = document.createElement('div');
  document.body.appendChild(host);
  root = createRoot(host);
  act(() => root!.render(node(r)));
  return r;
}

function choose(file: File | Blob) {
  const input = document.querySelector<HTMLInputElement>('input[type="file"]')!;
  Object.defineProperty(input, 'files', { value: [file], configurable: true });
  act(() => input.dispatchEvent(new Event('change', { bubbles: true })));
}
const alertText = () => document.querySelector('[role="alert"]')?.textContent ?? null;

describe('skein screen choices', () => {
  const snap = (result: Partial<SkeinSnapshot['result']> | null, paper = true): SkeinSnapshot => ({
    paper: paper ? { outline: [], source: 'auto', rgb: { r: 250, g: 250, b: 250 } } : null, yarn: null, notes: [],
    result: result ? { asPhotographed: { r: 1, g: 1, b: 1 }, corrected: { r: 2, g: 2, b: 2 }, correction: 'full', colors: [], variegated: false, ...result } : null,
  });
  it.each([
    ['corrected by default', snap({}), null, false, { r: 2, g: 2, b: 2 }],
    ['as photographed when asked', snap({}), null, true, { r: 1, g: 1, b: 1 }],
    ['as photographed when nothing was corrected', snap({ correction: 'none' }), null, false, { r: 1, g: 1, b: 1 }],
    ['the chosen colour of a many-coloured yarn', snap({ variegated: true, colors: [{ rgb: { r: 3, g: 3, b: 3 }, share: 0.6 }, { rgb: { r: 4, g: 4, b: 4 }, share: 0.4 }] }), 1, false, { r: 4, g: 4, b: 4 }],
    ['nothing before a result', snap(null), null, false, null],
  ])('offers %s', (_name, s, cluster, asIs, want) => {
    expect(offeredColour(s, cluster as number | null, asIs)).toEqual(want);
  });
  it('taps the yarn first, the paper when none was found, and the yarn again after a paper tap', () => {
    expect(tapTargetAfter(snap({}), null, 'yarn')).toBe('yarn');
    expect(tapTargetAfter(snap({}, false), null, 'yarn')).toBe('paper');
    expect(tapTargetAfter(snap({}), 'paper', 'paper')).toBe('yarn');
    expect(tapTargetAfter(snap({}), 'yarn', 'paper')).toBe('paper');
  });
});

describe('swatch screen measuring', () => {
  it('takes the scale from two ruler marks, refusing marks 8 pixels apart or closer', () => {
    expect(rulerScale({ x: 0, y: 0 }, { x: 100, y: 0 }, 1, 'cm')).toBeCloseTo(10);
    expect(rulerScale({ x: 0, y: 0 }, { x: 0, y: 254 }, 1, 'in')).toBeCloseTo(10);
    expect(rulerScale({ x: 0, y: 0 }, { x: 8, y: 0 }, 1, 'cm')).toBeNull();
    expect(rulerScale({ x: 0, y: 0 }, { x: 100, y: 0 }, 0, 'cm')).toBeNull();
  });
  it('takes the scale from a card and calls a squashed one tilted', () => {
    const straight = cardScale([{ x: 0, y: 0 }, { x: 856, y: 0 }, { x: 856, y: 539.8 }, { x: 0, y: 539.8 }], 8)!;
    expect(straight.pxPerMm).toBeCloseTo(10);
    expect(straight.tilted).toBe(false);
    expect(cardScale([{ x: 0, y: 0 }, { x: 856, y: 0 }, { x: 856, y: 400 }, { x: 0, y: 400 }], 8)!.tilted).toBe(true);
    const start = startCard(1000, 800);
    expect(cardScale(start, 8)!.tilted).toBe(false);
    expect(start[1].x - start[0].x).toBeCloseTo(360);
  });
  it('counts again only for a scale that moved half a percent, and starts count marks at 15 % and 85 %', () => {
    expect([recountFor(null, 10), recountFor(10, 10.04), recountFor(10, 10.05), recountFor(10, null)]).toEqual([true, false, true, false]);
    expect(countMarks({ x: 0, y: 0, width: 100, height: 200 }, null, 'rows')).toEqual([{ x: 50, y: 30 }, { x: 50, y: 170 }]);
  });
  it('gives stitches and rows per 10 cm and per 4 inches', () => {
    const g = measured(20, [{ x: 0, y: 0 }, { x: 500, y: 0 }], 30, [{ x: 0, y: 0 }, { x: 0, y: 1000 }], 10)!;
    expect(g.per10cm).toEqual({ stitches: 40, rows: 30 });
    expect(g.per4in.stitches).toBeCloseTo(40.64);
    expect(measured(0, [{ x: 0, y: 0 }, { x: 5, y: 0 }], 3, [{ x: 0, y: 0 }, { x: 0, y: 5 }], 10)).toBeNull();
  });
});

describe('Match to my skein', () => {
  const berryOnPaper = skeinOnPaper([235, 232, 228], () => [BERRY.r, BERRY.g, BERRY.b]);

  it('sets the chosen colour from the photo as one undoable edit, keeping its yarn but not its line', async () => {
    const r = mount((rr) => <SkeinDialog ctl={rr.ctl} colorKey={1} decoder={decoderOf(berryOnPaper)} />);
    r.ctl.store.set({ skeinFor: { key: 1 } });
    choose(pngFile(240, 240));
    await settle(() => !!buttonNamed('Set this color') && !buttonNamed('Set this color')!.disabled);
    expect(document.body.textContent).toContain('Corrected for the light');
    const before = r.labels().length;
    clickOn(buttonNamed('Set this color')!);
    const entry = paletteEntry(r.doc.pattern, 1)!;
    expect(entry.rgb).not.toEqual({ r: 90, g: 120, b: 60 });
    expect(entry.rgb.r).toBeGreaterThan(entry.rgb.g);
    expect(entry.yarn).toEqual({ brand: 'Fen', colorCode: '12' });
    expect(r.labels().length).toBe(before + 1);
    expect(r.toasts.at(-1)?.message).toBe('Moss now matches your skein.');
    expect(r.ctl.store.get().skeinFor).toBeNull();
    r.doc.undo();
    expect(paletteEntry(r.doc.pattern, 1)!.rgb).toEqual({ r: 90, g: 120, b: 60 });
  });

  it('without a chosen colour adds one named "My skein"', async () => {
    const r = mount((rr) => <SkeinDialog ctl={rr.ctl} colorKey={null} decoder={decoderOf(berryOnPaper)} />);
    choose(pngFile(240, 240));
    await settle(() => !!buttonNamed('Set this color') && !buttonNamed('Set this color')!.disabled);
    clickOn(buttonNamed('Set this color')!);
    expect(r.doc.pattern.palette.map((e) => e.name)).toEqual(['Moss', 'My skein']);
  });

  it('hands the colour to the shade picker for "Find the closest shade"', async () => {
    const r = mount((rr) => <SkeinDialog ctl={rr.ctl} colorKey={1} decoder={decoderOf(berryOnPaper)} />);
    choose(pngFile(240, 240));
    await settle(() => !!buttonNamed('Find the closest shade') && !buttonNamed('Find the closest shade')!.disabled);
    clickOn(buttonNamed('Find the closest shade')!);
    const s = r.ctl.store.get();
    expect([s.shadePickFor, s.colorOpenKey, s.skeinFor]).toEqual([1, 1, null]);
    expect(s.shadePickSkein!.r).toBeGreaterThan(s.shadePickSkein!.g);
  });

  it.each([
    ['a file over 100 MB, refused before it is read', { name: 'huge.jpg', size: 104_857_601, slice: () => { throw new Error('read'); }, arrayBuffer: () => Promise.reject(new Error('read')) }, /100 MB/],
    ['a file that is no picture', new File([new Uint8Array([1, 2, 3, 4])], 'notes.png'), /./],
  ])('refuses %s and changes nothing', async (_name, file, text) => {
    const r = mount((rr) => <SkeinDialog ctl={rr.ctl} colorKey={1} decoder={decoderOf(berryOnPaper)} />);
    const before = JSON.stringify(r.doc.pattern.palette);
    choose(file as Blob);
    await settle(() => alertText() !== null);
    expect(alertText()).toMatch(text);
    expect(JSON.stringify(r.doc.pattern.palette)).toBe(before);
    expect(buttonNamed('Set this color')!.disabled).toBe(true);
  });

  it('says so when the vision worker stops, and changes nothing', async () => {
    let worker: VisionWorker | null = null;
    const stopping = () => new VisionClient(() => (worker = { postMessage: () => queueMicrotask(() => worker!.onerror?.({})), terminate() {}, onmessage: null, onerror: null }));
    const r = mount((rr) => <SkeinDialog ctl={rr.ctl} colorKey={1} decoder={decoderOf(berryOnPaper)} makeClient={stopping} />);
    choose(pngFile(240, 240));
    await settle(() => alertText() !== null);
    expect(alertText()).toBe('The vision worker stopped.');
    expect(paletteEntry(r.doc.pattern, 1)!.rgb).toEqual({ r: 90, g: 120, b: 60 });
  });
});

describe('Measure my swatch', () => {
  // A plain photo: no ruler, so the ruler marks start at 20 % and 50 % across, 12 % down.
  const plain = photo(400, 300, () => [200, 200, 200]);

  it('sets the gauge and the yarn a square takes as one undoable edit', async () => {
    const r = mount((rr) => <GaugeDialog ctl={rr.ctl} decoder={decoderOf(plain)} />);
    const before = r.doc.pattern.gauge;
    choose(pngFile(400, 300, 'swatch.png'));
    await settle(() => !!document.querySelector('[aria-label="Ruler mark 1"]') && !document.querySelector('[role="status"]'));
    expect(document.body.textContent).toContain('No ruler was found');
    const field = (label: string) => [...document.querySelectorAll('label')].find((l) => l.textContent?.startsWith(label))!.querySelector('input')!;
    // The marks are 120 px apart: typed as 2 cm, 6 px a millimetre.
    typeInto(field('Distance between the ruler marks'), '2');
    typeInto(field('Stitches'), '20');
    typeInto(field('Rows'), '25');
    await settle(() => /stitches and .* rows in 10 cm/.test(document.body.textContent ?? ''));
    typeInto(field('Yarn the swatch used'), '10');
    typeInto(field('Swatch width'), '10');
    typeInto(field('Swatch height'), '10');
    const labels = r.labels().length;
    clickOn(buttonNamed('Use this gauge')!);
    const g = r.doc.pattern.gauge!;
    expect(g.stitchesPer4in).toBeGreaterThan(0);
    expect(g.rowsPer4in).toBeGreaterThan(0);
    expect(g.yardsPerCell).toBeGreaterThan(0);
    expect(r.labels().length).toBe(labels + 1);
    expect(r.toasts.at(-1)?.message).toBe('Your gauge is set.');
    r.doc.undo();
    expect(r.doc.pattern.gauge).toEqual(before);
  });

  it('moves a mark with the arrow keys', async () => {
    mount((rr) => <GaugeDialog ctl={rr.ctl} decoder={decoderOf(plain)} />);
    choose(pngFile(400, 300, 'swatch.png'));
    await settle(() => !!document.querySelector('[aria-label="Ruler mark 2"]'));
    const mark = () => document.querySelector<HTMLElement>('[aria-label="Ruler mark 2"]')!;
    const left = parseFloat(mark().style.left);
    act(() => mark().dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', shiftKey: true, bubbles: true })));
    expect(parseFloat(mark().style.left)).toBeGreaterThan(left);
  });
});
