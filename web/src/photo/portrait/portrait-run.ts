/**
 * A portrait run: the picture scaled down, protected by a guess when nothing
 * was painted, toned, flattened (and its background softened), converted with
 * the portrait palette, then the squares tidying changed and what a direct
 * conversion would have given. The run pauses after every step so a newer
 * request can replace it.
 */
import type { Mask } from '../background';
import type { PhotoChartResult } from '../convert';
import { toneSteps, type RgbaPicture } from '../picture-checks';
import { scaledCopy, type Picture } from '../picture-ops';
import type { PhotoRunSettings } from '../run-settings';
import { ownField } from '../settings-fields';
import { progress, stepPause, type Work } from '../work';
import type { ColourCatalog } from '../yarn-matching';
import { BAD_DETAIL, flattenPortrait } from './flatten';
import { guessProtection } from './protection-guess';

/** Longer side of the picture a portrait is prepared on. */
export const PORTRAIT_SIDE = 1024;

export type Convert = (picture: RgbaPicture, settings: PhotoRunSettings) => Work<PhotoChartResult>;

/** A mask read at the picture's size, nearest pixel; 1 where at least 128. */
function maskAt(mask: Mask, width: number, height: number): Uint8Array {
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    const my = Math.min(mask.height - 1, Math.floor((y * mask.height) / height));
    for (let x = 0; x < width; x++) {
      const mx = Math.min(mask.width - 1, Math.floor((x * mask.width) / width));
      if (mask.data[my * mask.width + mx]! >= 128) out[y * width + x] = 1;
    }
  }
  return out;
}

const wholeMask = (m: unknown): m is Mask => {
  const mask = m as Mask;
  return !!mask && Number.isInteger(mask.width) && Number.isInteger(mask.height) && mask.width >= 1 && mask.height >= 1 && !!mask.data && mask.data.length === mask.width * mask.height;
};

/** A preparation step's end: the session pauses, and the screen hears the run is at work. */
function* stepDone(): Work<void> {
  yield stepPause();
  yield progress('sample', 0);
}

/** Progress of work run on the side: pauses kept, progress records dropped. */
function* quietly<T>(work: Work<T>): Work<T> {
  for (;;) {
    const step = work.next();
    if (step.done) return step.value;
    yield step.value?.pause ? step.value : null;
  }
}

/** The flattened, toned portrait and the settings its conversion runs with. */
export function* preparePortrait(source: RgbaPicture, settings: PhotoRunSettings): Work<{ picture: Picture; settings: PhotoRunSettings }> {
  const portrait = settings.portrait ?? {};
  const detail = ownField(portrait, 'detail');
  if (typeof detail !== 'number' || !Number.isFinite(detail)) throw new RangeError(BAD_DETAIL);
  let picture: Picture = scaledCopy(source, PORTRAIT_SIDE);
  yield* stepDone();

  let keep = settings.keepDetails ?? null;
  if (keep && ownField(portrait, 'fallbackProtection') !== false && wholeMask(keep.mask) && keep.mask.data.every((v) => v === 0)) {
    keep = { ...keep, mask: { width: picture.width, height: picture.height, data: guessProtection(picture) }, tidyMayChange: true };
  }
  yield* stepDone();

  const toning = toneSteps(picture, settings);
  for (let step = toning.next(); ; step = toning.next()) {
    if (step.done) {
      picture = step.value as Picture;
      break;
    }
    yield null;
  }
  const protect = keep && wholeMask(keep.mask) ? maskAt(keep.mask, picture.width, picture.height) : null;
  yield* stepDone();

  let flat = yield* flattenPortrait(picture, detail, protect);
  yield* stepDone();
  const subject = settings.portraitSubject;
  if (ownField(portrait, 'softenBackground') === true && wholeMask(subject)) {
    const inSubject = maskAt(subject, picture.width, picture.height);
    const spared = Uint8Array.from(inSubject, (v, i) => (v || protect?.[i] ? 1 : 0));
    const soft = yield* flattenPortrait(picture, 0, spared);
    for (let i = 0; i < spared.length; i++) if (!spared[i]) flat.data.set(soft.data.subarray(i * 4, i * 4 + 4), i * 4);
    flat = { ...flat };
    yield* stepDone();
  }
  return {
    picture: flat,
    settings: { ...settings, brightness: 0, contrast: 0, cleanEdges: false, closeLines: false, keepDetails: keep },
  };
}

/** The whole portrait run with its extras. */
export function* portraitRun(source: RgbaPicture, settings: PhotoRunSettings, convert: Convert): Work<PhotoChartResult> {
  const prepared = yield* preparePortrait(source, settings);
  const portrait = settings.portrait ?? {};
  const tidy = typeof settings.cleanup === 'number' ? settings.cleanup : 0;
  let untidied: PhotoChartResult | null = null;
  if (ownField(portrait, 'showChanged') === true && tidy > 0) {
    untidied = yield* quietly(convert(prepared.picture, { ...prepared.settings, cleanup: 0 }));
    yield stepPause();
  }
  const result = yield* convert(prepared.picture, prepared.settings);
  if (ownField(portrait, 'showChanged') === true) result.portraitChanged = changedSquares(untidied, result);
  if (ownField(portrait, 'compare') === true && result.colors.length > 0) {
    yield stepPause();
    const catalog: ColourCatalog = {
      id: 'portrait-comparison', brand: '', kind: 'yarn',
      colors: result.colors.map((c, k) => ({ code: String(k), name: '', rgb: { ...c.rgb } })),
    };
    const direct: PhotoRunSettings = { ...settings, cleanup: 0, cleanEdges: false, closeLines: false, catalog };
    delete direct.portrait;
    const before = yield* quietly(convert(scaledCopy(source, PORTRAIT_SIDE), direct));
    result.portraitBefore = beforeInResultColours(before, result);
  }
  return result;
}

const sameRgb = (a: { r: number; g: number; b: number } | undefined, b: { r: number; g: number; b: number } | undefined) =>
  (!a && !b) || (!!a && !!b && a.r === b.r && a.g === b.g && a.b === b.b);

/** 255 where the square's colour differs between the untidied and the tidied result. */
function changedSquares(untidied: PhotoChartResult | null, result: PhotoChartResult): Uint8Array {
  const out = new Uint8Array(result.cells.length);
  if (!untidied) return out;
  for (let i = 0; i < out.length; i++) {
    const a = untidied.cells[i]! ? untidied.colors[untidied.cells[i]! - 1]?.rgb : undefined;
    const b = result.cells[i]! ? result.colors[result.cells[i]! - 1]?.rgb : undefined;
    if (!sameRgb(a, b)) out[i] = 255;
  }
  return out;
}

/** The direct conversion with its keys moved onto the portrait result's colours (exact RGB; 0 when none matches). */
function beforeInResultColours(before: PhotoChartResult, result: PhotoChartResult): PhotoChartResult {
  const key = new Map<number, number>();
  result.colors.forEach((c, k) => {
    const packed = (c.rgb.r << 16) | (c.rgb.g << 8) | c.rgb.b;
    if (!key.has(packed)) key.set(packed, k + 1);
  });
  const cells = new Uint16Array(before.cells.length);
  for (let i = 0; i < cells.length; i++) {
    const c = before.cells[i]! ? before.colors[before.cells[i]! - 1]?.rgb : undefined;
    cells[i] = c ? (key.get((c.r << 16) | (c.g << 8) | c.b) ?? 0) : 0;
  }
  return { ...before, cells, colors: result.colors };
}
