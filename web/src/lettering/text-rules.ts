/**
 * The rules that keep a text spec valid while the user changes it: sizes
 * that stay whole multiples of a stitch font, the size buttons, leading,
 * turning, the one outline control over its two stored forms, the empty
 * box of a draft without words, and word boundaries for a double press.
 */
import { effectsOn, type ObjectEffects, type OutlineCorners, type OutlinePosition } from './effects';
import { textSpecLimits, type TextSpec } from './stamp-spec';

const [MIN_SIZE, MAX_SIZE] = textSpecLimits.sizeRows;
const [MIN_LINE_SPACING, MAX_LINE_SPACING] = textSpecLimits.lineSpacing;

const whole = (v: number, fallback: number) => (Number.isFinite(v) ? Math.round(v) : fallback);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** A size kept inside the limits; for a stitch font, the largest multiple of its height that fits. */
function clampSize(size: number, stitchHeight: number | null): number {
  const v = clamp(whole(size, MIN_SIZE), MIN_SIZE, MAX_SIZE);
  if (!stitchHeight) return v;
  const top = Math.max(stitchHeight, Math.floor(MAX_SIZE / stitchHeight) * stitchHeight);
  return Math.min(top, Math.max(stitchHeight, v));
}

/** A stitch font's size: its height times max(1, round(size / height)). */
export function snapToStitchHeight(sizeRows: number, height: number): number {
  return clampSize(height * Math.max(1, Math.round(whole(sizeRows, height) / height)), height);
}

/** `scale` given without `sizeRows`: the stitch font's height times max(1, round(scale)). */
export function sizeFromScale(scale: number, height: number): number {
  return clampSize(height * Math.max(1, Math.round(whole(scale, 1))), height);
}

/** A corner handle dragged: the size scales with the pointer's distance from the box's centre, kept whole for a stitch font. */
export function sizeFromCornerDrag(startSize: number, startDistance: number, distance: number, stitchHeight: number | null): number {
  if (!(startDistance > 0) || !Number.isFinite(distance)) return clampSize(startSize, stitchHeight);
  const size = (startSize * Math.max(0, distance)) / startDistance;
  return stitchHeight ? snapToStitchHeight(size, stitchHeight) : clampSize(size, null);
}

/** The panel's bigger and smaller buttons: by the stitch font's height, else by one row. */
export function stepSize(size: number, direction: 1 | -1, stitchHeight: number | null): number {
  if (!stitchHeight) return clampSize(size + direction, null);
  const h = stitchHeight;
  const next = direction > 0 ? (Math.floor(size / h) + 1) * h : Math.max(h, Math.ceil(size / h - 1) * h);
  return clampSize(next, h);
}

/** The leading shown is the natural line pitch plus `lineSpacing`; setting it stores the difference, clamped. */
export function lineSpacingForLeading(leading: number, natural: number): number {
  return clamp(whole(leading, natural) - natural, MIN_LINE_SPACING, MAX_LINE_SPACING);
}

// ---------------------------------------------------------------------------
// Turning

export interface Turn { quarterTurns: number; angle: number }

/** Whole degrees modulo 360: a multiple of 90° as quarter turns, any other angle above −180 up to 180. */
export function turnFromAngle(degrees: number): Turn {
  const d = (((whole(degrees, 0) % 360) + 360) % 360);
  if (d % 90 === 0) return { quarterTurns: d / 90, angle: 0 };
  return { quarterTurns: 0, angle: d > 180 ? d - 360 : d };
}

/** The turn as one angle in degrees, above −180 up to 180. */
export function angleOfTurn(turn: Turn): number {
  const d = ((((turn.quarterTurns || 0) * 90 + (turn.angle || 0)) % 360) + 360) % 360;
  return d > 180 ? d - 360 : d;
}

/** The turn handle's keys: Right and Up add a degree, Left and Down take one; 15° with Shift. */
export function turnByKey(turn: Turn, key: string, shift: boolean): Turn | null {
  const sign = key === 'ArrowRight' || key === 'ArrowUp' ? 1 : key === 'ArrowLeft' || key === 'ArrowDown' ? -1 : 0;
  if (sign === 0) return null;
  return turnFromAngle(angleOfTurn(turn) + sign * (shift ? 15 : 1));
}

/** A dragged angle: rounded to a degree, or to 15° with Shift. */
export function snapDraggedAngle(degrees: number, shift: boolean): number {
  return shift ? Math.round(degrees / 15) * 15 : Math.round(degrees);
}

// ---------------------------------------------------------------------------
// The outline control

export interface OutlineControl {
  on: boolean;
  /** Kept in the effects record rather than as the plain one-cell ring. */
  styled: boolean;
  key: number | null;
  width: number;
  position: OutlinePosition;
  corners: OutlineCorners;
}

type OutlineFields = Pick<TextSpec, 'outlineKey' | 'effects'>;

const otherEffectsOn = (e: ObjectEffects | undefined) => !!e && (e.fill != null || !!e.shadow?.enabled || !!e.innerShading?.enabled);

/** What the control shows: a styled outline, a plain one, or off (remembering the last shape). */
export function outlineControl(spec: OutlineFields): OutlineControl {
  const o = spec.effects?.outline;
  if (o?.enabled && o.key) return { on: true, styled: true, key: o.key, width: o.width, position: o.position, corners: o.corners };
  const shape = { width: o?.width ?? 1, position: o?.position ?? 'outside', corners: o?.corners ?? 'square' } as const;
  if (spec.outlineKey) return { on: true, styled: false, key: spec.outlineKey, width: 1, position: 'outside', corners: 'square' };
  return { on: false, styled: false, key: o?.key || null, ...shape };
}

/**
 * Stores the control's state in one of the two forms: a styled outline when
 * it is not the plain ring (wider, not outside, rounded) or other effects are
 * on; else the plain `outlineKey`, with any styled outline switched off.
 */
export function applyOutlineControl<S extends OutlineFields>(
  spec: S,
  change: { on: boolean; key?: number | null; width?: number; position?: OutlinePosition; corners?: OutlineCorners },
  currentKey: number,
): S {
  const now = outlineControl(spec);
  const effects: ObjectEffects | undefined = spec.effects;
  if (!change.on) {
    const off = effects?.outline ? { ...effects, outline: { ...effects.outline, enabled: false } } : effects;
    return { ...spec, outlineKey: null, effects: off };
  }
  const key = change.key || now.key || currentKey;
  const width = clamp(whole(change.width ?? now.width, 1), 1, 5);
  const position = change.position ?? now.position;
  const corners = change.corners ?? now.corners;
  const plain = width === 1 && position === 'outside' && corners === 'square';
  if (!plain || otherEffectsOn(effects)) {
    return { ...spec, outlineKey: null, effects: { ...effects, outline: { enabled: true, key, width, position, corners } } };
  }
  const off = effects?.outline?.enabled ? { ...effects, outline: { ...effects.outline, enabled: false } } : effects;
  return { ...spec, outlineKey: key, effects: off };
}

/** Effects turned on while a plain outline is set: the outline moves into the effects as width 1, outside, square. */
export function movePlainOutlineIntoEffects<S extends OutlineFields>(spec: S): S {
  if (!spec.outlineKey || !effectsOn(spec.effects)) return spec;
  return { ...spec, outlineKey: null, effects: { ...spec.effects, outline: { enabled: true, key: spec.outlineKey, width: 1, position: 'outside', corners: 'square' } } };
}

// ---------------------------------------------------------------------------
// The draft's box and words

/** A draft without words: max(1, size) rows by max(4, round(2 × size / cell aspect)) cells, swapped on odd quarter turns. */
export function emptyTextBox(sizeRows: number, cellAspect: number, quarterTurns: number): { cols: number; rows: number } {
  const rows = Math.max(1, whole(sizeRows, 1));
  const cols = Math.max(4, Math.round((2 * rows) / (cellAspect > 0 ? cellAspect : 1)));
  return (((quarterTurns % 2) + 2) % 2) === 1 ? { cols: rows, rows: cols } : { cols, rows };
}

/** How near a corner handle a press must be, in pixels. */
export const HANDLE_REACH_PX = 12;
export const HANDLE_REACH_TOUCH_PX = 22;

export type FrameCorner = 'nw' | 'ne' | 'se' | 'sw';

/** The corner handle a press takes, if it falls within reach of one (the nearest wins). */
export function cornerHandleAt(
  point: { x: number; y: number },
  frame: { left: number; top: number; right: number; bottom: number },
  touch: boolean,
): FrameCorner | null {
  const reach = touch ? HANDLE_REACH_TOUCH_PX : HANDLE_REACH_PX;
  const corners: [FrameCorner, number, number][] = [
    ['nw', frame.left, frame.top], ['ne', frame.right, frame.top], ['se', frame.right, frame.bottom], ['sw', frame.left, frame.bottom],
  ];
  let best: FrameCorner | null = null;
  let bestDistance = Infinity;
  for (const [name, x, y] of corners) {
    const d = Math.hypot(point.x - x, point.y - y);
    if (d <= reach && d < bestDistance) {
      best = name;
      bestDistance = d;
    }
  }
  return best;
}

type Segmenter = { segment(text: string): Iterable<{ segment: string; index: number; isWordLike?: boolean }> };

function platformSegmenter(): Segmenter | null {
  const Ctor = (Intl as unknown as { Segmenter?: new (locale?: string, o?: { granularity: 'word' }) => Segmenter }).Segmenter;
  return Ctor ? new Ctor(undefined, { granularity: 'word' }) : null;
}

/**
 * The word a double press at `index` selects, as [start, end) in UTF-16
 * units: by the platform's word segmenter, else runs of letters, digits,
 * underscores and apostrophes. Between words, nothing is selected.
 */
export function wordAt(text: string, index: number, segmenter: Segmenter | null = platformSegmenter()): [number, number] {
  const at = clamp(whole(index, 0), 0, text.length);
  if (segmenter) {
    for (const s of segmenter.segment(text)) {
      const end = s.index + s.segment.length;
      if (at >= s.index && at < end) return s.isWordLike === false ? [at, at] : [s.index, end];
    }
    return [at, at];
  }
  const inWord = (i: number) => i >= 0 && i < text.length && /[\p{L}\p{N}_'’]/u.test(text[i]!);
  if (!inWord(at)) return [at, at];
  let start = at;
  let end = at;
  while (inWord(start - 1)) start--;
  while (inWord(end)) end++;
  return [start, end];
}

/**
 * The download size on "Get {name} · {size}", as a string-table key and its
 * figure: megabytes with one decimal from 1,048,576 bytes up, else
 * kilobytes (at least 1); null while unknown.
 */
export function downloadSize(bytes: number | null | undefined): { key: 'text.download.mb' | 'text.download.kb'; vars: { size: string } } | null {
  if (typeof bytes !== 'number' || !Number.isFinite(bytes) || bytes < 0) return null;
  if (bytes >= 1_048_576) return { key: 'text.download.mb', vars: { size: (bytes / 1_048_576).toFixed(1) } };
  return { key: 'text.download.kb', vars: { size: String(Math.max(1, Math.round(bytes / 1024))) } };
}
