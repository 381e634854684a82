/**
 * Checks and tone adjustments of an RGBA picture before any photo or chart
 * work reads it: the size and byte count must agree, and brightness and
 * contrast are applied to the colour bytes only.
 */

export interface RgbaPicture {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8Array | Uint8ClampedArray;
}

export interface Tone {
  brightness?: number;
  contrast?: number;
}

const CHUNK_BYTES = 65536;

/** Throws a RangeError unless the size is whole and positive and the data holds exactly width × height × 4 bytes. */
export function checkPicture(p: RgbaPicture): void {
  const { width, height } = p;
  if (!(Number.isInteger(width) && Number.isInteger(height) && width >= 1 && height >= 1)) {
    throw new RangeError(`Image must be at least 1x1 with integer size (got ${String(width)}x${String(height)}).`);
  }
  const length = p.data?.length;
  if (length !== width * height * 4) {
    throw new RangeError(`Image data length ${String(length)} does not equal width*height*4 (${width * height * 4}).`);
  }
}

function toneValue(v: unknown): number {
  const n = typeof v === 'number' && Number.isFinite(v) ? v : 0;
  return n < -100 ? -100 : n > 100 ? 100 : n;
}

/**
 * Brightness and contrast, each −100 … 100 (anything not finite counts as 0).
 * With both 0 the same picture comes back; otherwise a new one, alpha kept.
 */
export function adjustPicture(p: RgbaPicture, tone: Tone, onProgress?: (fraction: number) => void): RgbaPicture {
  const adjusting = toneSteps(p, tone);
  for (;;) {
    const step = adjusting.next();
    if (step.done) return step.value;
    onProgress?.(step.value);
  }
}

/** The colour bytes' table for a tone, or null when it changes nothing. */
function toneTable(tone: Tone): Uint8Array | null {
  const brightness = toneValue(tone.brightness), contrast = toneValue(tone.contrast);
  if (brightness === 0 && contrast === 0) return null;
  const C = contrast * 2.55;
  const k = (259 * (C + 255)) / (255 * (259 - C));
  const offset = k * (brightness * 2.55 - 128) + 128;
  const table = new Uint8Array(256);
  for (let v = 0; v < 256; v++) {
    const t = v * k + offset;
    table[v] = Math.round(t < 0 ? 0 : t > 255 ? 255 : t);
  }
  return table;
}

/** `adjustPicture` in chunks of 65,536 bytes, yielding the share done after each. */
export function* toneSteps(p: RgbaPicture, tone: Tone): Generator<number, RgbaPicture, void> {
  const table = toneTable(tone);
  if (!table) return p;
  const src = p.data, out = new Uint8ClampedArray(src.length);
  for (let start = 0; start < src.length; start += CHUNK_BYTES) {
    const end = Math.min(src.length, start + CHUNK_BYTES);
    for (let i = start; i < end; i++) out[i] = (i & 3) === 3 ? src[i]! : table[src[i]!]!;
    yield end / src.length;
  }
  return { width: p.width, height: p.height, data: out };
}
