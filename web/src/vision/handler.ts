// The vision tools' requests: one handler keeps the current skein photo and
// swatch photo between requests and answers each op. It runs in the vision
// worker, or on the interface's thread where no worker can start.
import { countGauge, findSwatch, type Box } from './gauge';
import type { RgbaPhoto } from './photo';
import { findRuler } from './ruler';
import { gaugeSettings, skeinSettings } from './settings';
import { analyseSkein, readSkein, tapPaper, tapYarn, type SkeinAnalysis } from './skein';

export const MAX_MESSAGE = 300;
export const NO_SKEIN_PHOTO = 'No skein photo loaded.';
export const NO_SWATCH_PHOTO = 'No swatch photo loaded.';
/** The screens decode photos to at most 3,000 pixels a side; anything larger is refused rather than worked through. */
const MAX_SIDE = 3000;

export interface VisionRequest {
  rid: number;
  op: string;
  [field: string]: unknown;
}

export type VisionAnswer = { rid: number; ok: true; value: unknown } | { rid: number; ok: false; message: string };

function photoOf(value: unknown): RgbaPhoto {
  const p = value as Partial<RgbaPhoto> | null;
  const ok = p && Number.isInteger(p.width) && Number.isInteger(p.height) && p.width! > 0 && p.height! > 0 &&
    (p.data instanceof Uint8ClampedArray || p.data instanceof Uint8Array) && p.data.length === p.width! * p.height! * 4;
  if (!ok) throw new Error('The photo is not a picture.');
  if (p.width! > MAX_SIDE || p.height! > MAX_SIDE) throw new Error('The photo is too big.');
  return p as RgbaPhoto;
}

const fraction = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0.5);
const modeOf = (v: unknown) => (v === 'whiteBalanceOnly' ? 'whiteBalanceOnly' : 'full');

/** The box kept inside the photo. */
function boxOf(v: unknown, photo: RgbaPhoto): Box {
  const b = v as Partial<Box> | null;
  if (!b || ![b.x, b.y, b.width, b.height].every((n) => typeof n === 'number' && Number.isFinite(n))) throw new Error('The box is not one.');
  const x = Math.max(0, b.x!), y = Math.max(0, b.y!);
  const width = Math.min(photo.width, b.x! + b.width!) - x, height = Math.min(photo.height, b.y! + b.height!) - y;
  if (!(width > 0 && height > 0)) throw new Error('The box is not one.');
  return { x, y, width, height };
}

export function createVisionHandler() {
  let skein: SkeinAnalysis | null = null;
  let swatch: RgbaPhoto | null = null;
  const needSkein = () => {
    if (!skein) throw new Error(NO_SKEIN_PHOTO);
    return skein;
  };
  const needSwatch = () => {
    if (!swatch) throw new Error(NO_SWATCH_PHOTO);
    return swatch;
  };
  const ops: Record<string, (r: VisionRequest) => unknown> = {
    skeinStart(r) {
      skein = analyseSkein(photoOf(r.image));
      return readSkein(skein, modeOf(r.mode), skeinSettings(r.settings));
    },
    skeinTap(r) {
      const a = needSkein();
      let tapIsPaper = false;
      if (r.which === 'paper') tapPaper(a, fraction(r.x), fraction(r.y));
      else tapIsPaper = tapYarn(a, fraction(r.x), fraction(r.y));
      return readSkein(a, modeOf(r.mode), skeinSettings(r.settings), tapIsPaper);
    },
    skeinRead: (r) => readSkein(needSkein(), modeOf(r.mode), skeinSettings(r.settings)),
    gaugeStart(r) {
      swatch = photoOf(r.image);
      return true;
    },
    gaugeRuler: (r) => findRuler(needSwatch(), r.unit === 'in' ? 'in' : 'cm', gaugeSettings(r.settings)),
    gaugeSwatch: (r) => findSwatch(needSwatch(), Array.isArray(r.near) ? (r.near as { x: number; y: number }[]) : null),
    gaugeCount(r) {
      const photo = needSwatch();
      const ppm = typeof r.pxPerMm === 'number' && Number.isFinite(r.pxPerMm) && r.pxPerMm > 0 ? r.pxPerMm : null;
      return countGauge(photo, boxOf(r.box, photo), ppm, gaugeSettings(r.settings), typeof r.fabric === 'string' ? r.fabric : '');
    },
  };
  return {
    handle(request: VisionRequest): VisionAnswer {
      const rid = request.rid;
      try {
        const op = Object.hasOwn(ops, request.op) ? ops[request.op] : undefined;
        if (!op) throw new Error(`Unknown request: ${String(request.op)}`);
        return { rid, ok: true, value: op(request) };
      } catch (e) {
        return { rid, ok: false, message: (e instanceof Error ? e.message : String(e)).slice(0, MAX_MESSAGE) };
      }
    },
  };
}
