import { describe, expect, it } from 'vitest';
import { convertPhotoToChart, finish, photoPasses, PictureSession, type PhotoRunSettings } from '../../../src/photo';
import { squaresToOklab } from '../../../src/photo/colour-reduction';
import type { PhotoChartResult, RunGrid } from '../../../src/photo/convert';
import { BAD_DETAIL, BAD_PORTRAIT, BAD_PROTECTION, flattenPlan, flattenPortrait } from '../../../src/photo/portrait/flatten';
import { portraitPalette } from '../../../src/photo/portrait/portrait-palette';
import { portraitRun, preparePortrait } from '../../../src/photo/portrait/portrait-run';
import { checkRunSettings } from '../../../src/photo/run-settings';
import { samplePhoto } from '../../../src/photo/sampling';
import type { SessionAnswer } from '../../../src/photo/session-messages';
import { cellsDigest, PORTRAIT_DIGEST, PORTRAIT_SETTINGS, scenePicture, SCENE_SETTINGS } from '../../browser/photo/scene';
import { gradient } from './fixtures/pictures';

const convert = (picture: Parameters<typeof convertPhotoToChart>[0], settings: PhotoRunSettings) => convertPhotoToChart(picture, settings, { passes: photoPasses });
const portraitOf = (settings: PhotoRunSettings): PhotoChartResult => finish(portraitRun(scenePicture(), settings, convert));
const zeroMask = () => ({ width: 60, height: 80, data: new Uint8Array(60 * 80) });
/** The protect mask over both eyes of the scene. */
const eyesMask = () => {
  const m = zeroMask();
  for (let y = 0; y < 80; y++) for (let x = 0; x < 60; x++) if ([23, 37].some((ex) => ((x - ex) / 4) ** 2 + ((y - 30) / 3) ** 2 <= 1)) m.data[y * 60 + x] = 255;
  return m;
};
const base: PhotoRunSettings = { ...SCENE_SETTINGS, portrait: { detail: 50 } };

describe('flattening', () => {
  it.each([[100, { unchanged: true, passes: 1, reach: 14 }], [0, { unchanged: false, passes: 2, reach: 56 }], [50, { passes: 1, reach: 35 }], [44, { passes: 2 }], [-5, { passes: 2, reach: 56 }], [250, { unchanged: true }]])(
    'detail %d plans %j', (detail, plan) => expect(flattenPlan(detail)).toMatchObject(plan),
  );

  it('leaves the picture as it is at detail 100, flattens it at 0, and gives protected pixels back', () => {
    const p = gradient(40, 30);
    expect(finish(flattenPortrait(p, 100, null)).data).toEqual(p.data);
    const flat = finish(flattenPortrait(p, 0, null));
    expect(flat.data).not.toEqual(p.data);
    expect(new Set(Array.from({ length: 1200 }, (_, i) => flat.data[i * 4]! * 65536 + flat.data[i * 4 + 1]! * 256 + flat.data[i * 4 + 2]!)).size).toBeLessThan(120);
    const protect = new Uint8Array(1200);
    protect[615] = 1;
    const kept = finish(flattenPortrait(p, 0, protect));
    expect([...kept.data.subarray(615 * 4, 616 * 4)]).toEqual([...p.data.subarray(615 * 4, 616 * 4)]);
  });

  it.each<[string, () => unknown, string]>([
    ['a picture of no size', () => finish(flattenPortrait({ width: 0, height: 3, data: new Uint8Array(0) }, 50, null)), BAD_PORTRAIT],
    ['bytes that do not fill the picture', () => finish(flattenPortrait({ width: 2, height: 2, data: new Uint8Array(15) }, 50, null)), BAD_PORTRAIT],
    ['a detail that is no number', () => finish(flattenPortrait(gradient(4, 4), Number.NaN, null)), BAD_DETAIL],
    ['a protection mask of the wrong length', () => finish(flattenPortrait(gradient(4, 4), 50, new Uint8Array(15))), BAD_PROTECTION],
  ])('refuses %s with its text', (_name, run, message) => {
    expect(run).toThrow(message);
  });
});

describe('portrait preparation', () => {
  it.each<[string, Record<string, unknown>, boolean]>([
    ['no face and no painting protects the automatic guess and lets tidying change it', { detail: 50 }, true],
    ['without fallback protection the empty mask stays', { detail: 50, fallbackProtection: false }, false],
  ])('%s', (_name, portrait, guessed) => {
    const settings: PhotoRunSettings = { ...base, portrait, keepDetails: { mask: zeroMask(), eyes: [], simplify: 0, settings: {} } };
    const prepared = finish(preparePortrait(scenePicture(), settings));
    const kept = prepared.settings.keepDetails!;
    expect(kept.mask.data.some((v) => v > 0)).toBe(guessed);
    expect(!!kept.tidyMayChange).toBe(guessed);
    expect(prepared.settings).toMatchObject({ brightness: 0, contrast: 0, cleanEdges: false, closeLines: false });
  });

  it('keeps a protected eye through flattening, tidying and the colour merge', () => {
    const eyeColour = (r: PhotoChartResult) => r.colors[r.cells[15 * 30 + 11]! - 1]!.rgb;
    const heavy: PhotoRunSettings = { ...base, cleanup: 16, portrait: { detail: 0, fallbackProtection: false } };
    const kept = portraitOf({ ...heavy, keepDetails: { mask: eyesMask(), eyes: [], simplify: 4, settings: {} } });
    const lost = portraitOf({ ...heavy, keepDetails: { mask: zeroMask(), eyes: [], simplify: 4, settings: {} } });
    expect(eyeColour(kept).r).toBeLessThan(80);
    expect(eyeColour(lost).r).toBeGreaterThan(150);
  });

  it('reports the squares tidying changed and the direct conversion in the result colours', () => {
    const r = portraitOf({ ...base, cleanup: 4, portrait: { detail: 40, showChanged: true, compare: true } });
    expect(r.portraitChanged).toHaveLength(30 * 40);
    expect(r.portraitChanged!.some((v) => v === 255)).toBe(true);
    expect(r.portraitChanged!.every((v) => v === 0 || v === 255)).toBe(true);
    expect(r.portraitBefore!.colors).toBe(r.colors);
    expect(r.portraitBefore!.cells.every((k) => k <= r.colors.length)).toBe(true);
    const untidied = portraitOf({ ...base, cleanup: 0, portrait: { detail: 40, showChanged: true } });
    expect(untidied.portraitChanged!.every((v) => v === 0)).toBe(true);
  });
});

describe('portrait palette', () => {
  const gridOf = (maxColors: number): RunGrid => {
    const s = checkRunSettings({ ...base, maxColors });
    const sampled = finish(samplePhoto(scenePicture(), s.crop, 30, 40));
    const lab = finish(squaresToOklab(sampled.rgb, 1200));
    return { settings: s, cols: 30, rows: 40, rgb: sampled.rgb, alpha: sampled.alpha, lab, opaque: new Uint8Array(1200).fill(1), weights: null, palette: [], keys: new Uint16Array(1200), stats: { transparentCells: 0, backgroundCells: 0, confettiCells: 0, exactColors: false } };
  };
  it.each([[5, 0, 0], [6, 2, 0], [9, 2, 0], [10, 2, 2], [16, 4, 2]])('with %i colours reserves %i skin and %i dark-feature colours', (n, skin, dark) => {
    const answer = finish(portraitPalette(gridOf(n)));
    expect(answer.palette.length).toBeLessThanOrEqual(n);
    expect(answer.skinColours).toHaveLength(skin);
    expect(answer.darkColours).toHaveLength(dark);
  });
});

describe('portrait runs in the session', () => {
  it('pause at every step, so a newer run cancels the one being prepared', async () => {
    const answers: SessionAnswer[] = [];
    const pauses: (() => void)[] = [];
    const session = new PictureSession((a) => answers.push(a), { now: () => 0, pause: () => new Promise<void>((r) => pauses.push(r)) });
    session.receive({ type: 'load', image: scenePicture() });
    session.receive({ type: 'run', job: 1, settings: base });
    expect(pauses).toHaveLength(1);
    session.receive({ type: 'run', job: 2, settings: SCENE_SETTINGS });
    pauses.shift()!();
    for (let k = 0; k < 200 && !answers.some((a) => a.type === 'result'); k++) await new Promise((r) => setTimeout(r, 0));
    const ends = answers.filter((a) => a.type !== 'progress').map((a) => `${a.type} ${'job' in a ? a.job : ''}`);
    expect(ends).toEqual(['loaded ', 'cancelled 1', 'result 2']);
  });

  it('answers a non-finite detail as the run error', async () => {
    const answers: SessionAnswer[] = [];
    const session = new PictureSession((a) => answers.push(a), { pause: () => Promise.resolve() });
    session.receive({ type: 'load', image: scenePicture() });
    session.receive({ type: 'run', job: 1, settings: { ...base, portrait: { detail: Number.NaN } } });
    for (let k = 0; k < 200 && !answers.some((a) => a.type === 'error'); k++) await new Promise((r) => setTimeout(r, 0));
    expect(answers.find((a) => a.type === 'error')).toMatchObject({ job: 1, message: BAD_DETAIL });
  });
});

describe('portrait progress', () => {
  it('rises to 1 through the session, its step pauses never reported', async () => {
    const answers: SessionAnswer[] = [];
    let t = 0;
    const session = new PictureSession((a) => answers.push(a), { now: () => (t += 5), pause: () => Promise.resolve() });
    session.receive({ type: 'load', image: scenePicture() });
    session.receive({ type: 'run', job: 1, settings: { ...base, portrait: { detail: 30, showChanged: true, compare: true }, cleanup: 2 } });
    for (let k = 0; k < 500 && !answers.some((a) => a.type === 'result'); k++) await new Promise((r) => setTimeout(r, 0));
    const fractions = answers.flatMap((a) => (a.type === 'progress' ? [a.fraction] : []));
    expect(fractions.length).toBeGreaterThan(3);
    expect(fractions.every((f, k) => k === 0 || f >= fractions[k - 1]!)).toBe(true);
    expect(fractions.at(-1)).toBe(1);
    const result = answers.find((a) => a.type === 'result');
    expect(result && result.type === 'result' && result.result.portraitBefore).toBeTruthy();
  });
});

describe('the shared portrait', () => {
  it('gives the cells the browser must also give in portrait mode', () => {
    expect(cellsDigest(portraitOf(PORTRAIT_SETTINGS).cells)).toBe(PORTRAIT_DIGEST);
  });
});
