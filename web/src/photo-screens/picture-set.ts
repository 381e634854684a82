// Several pictures arranged into one: the layers the screen keeps (ids from
// 2 for added pictures), joining and leaving an arrangement, and the
// composition plan with the key that tells whether a new one is needed.
import { arrangeLayers, composedSize, type Arrangement, type ComposePlan } from '../photo';

export interface Place {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type Blend = 'normal' | 'multiply' | 'screen';
export type Fit = 'cover' | 'contain';

export interface SetLayer {
  id: number;
  /** The file name without its extension. */
  name: string;
  /** Working size. */
  width: number;
  height: number;
  place: Place;
  fit: Fit;
  opacity: number;
  blend: Blend;
  /** Opacity set by the stack arrangement. */
  autoFaded?: boolean;
}

export interface PictureSet {
  layers: readonly SetLayer[];
  arrangement: Arrangement;
  /** The composed picture's width over height. */
  aspect: number;
}

export const ARRANGEMENTS: readonly Arrangement[] = ['row', 'column', 'grid', 'stack'];
export const BLENDS: readonly Blend[] = ['normal', 'multiply', 'screen'];
const WHOLE_PLACE: Place = Object.freeze({ x: 0, y: 0, width: 1, height: 1 });
const ADDED_PLACE: Place = Object.freeze({ x: 0.25, y: 0.25, width: 0.5, height: 0.5 });
const MIN_PLACE = 0.04;

export const baseName = (fileName: string): string => fileName.replace(/\.[^./\\]*$/, '');

/** The set of one first picture. */
export function firstSet(name: string, width: number, height: number): PictureSet {
  return {
    layers: [{ id: 1, name: baseName(name), width, height, place: WHOLE_PLACE, fit: 'cover', opacity: 1, blend: 'normal' }],
    arrangement: 'row',
    aspect: width / Math.max(1, height),
  };
}

const samePlace = (a: Place, b: Place) =>
  Math.abs(a.x - b.x) < 1e-9 && Math.abs(a.y - b.y) < 1e-9 && Math.abs(a.width - b.width) < 1e-9 && Math.abs(a.height - b.height) < 1e-9;

/** Whether the layers still sit where their arrangement puts them. */
function stillArranged(set: PictureSet): boolean {
  if (set.layers.length === 1) return samePlace(set.layers[0]!.place, WHOLE_PLACE);
  const { layers } = arrangeLayers(set.arrangement, set.layers);
  return layers.every((l, k) => samePlace(l.place, set.layers[k]!.place));
}

/** A place clamped to at least 0.04 a side and inside the picture. */
export function clampPlace(p: Place): Place {
  const width = Math.min(1, Math.max(MIN_PLACE, p.width)), height = Math.min(1, Math.max(MIN_PLACE, p.height));
  return { x: Math.min(1 - width, Math.max(0, p.x)), y: Math.min(1 - height, Math.max(0, p.y)), width, height };
}

/**
 * A new picture joins the arrangement in use when the current places still
 * match it; otherwise it goes in the middle at half the size.
 */
export function addToSet(set: PictureSet, layer: Omit<SetLayer, 'place' | 'fit' | 'opacity' | 'blend'>): PictureSet {
  const added: SetLayer = { ...layer, place: ADDED_PLACE, fit: 'cover', opacity: 1, blend: 'normal' };
  if (!stillArranged(set)) return { ...set, layers: [...set.layers, added] };
  return arrangeSet({ ...set, layers: [...set.layers, added] }, set.arrangement);
}

/** The layers in an arrangement (a stack fades the pictures above the first; leaving it brings them back). */
export function arrangeSet(set: PictureSet, arrangement: Arrangement): PictureSet {
  const { layers, aspect } = arrangeLayers(arrangement, set.layers);
  return { layers, arrangement, aspect };
}

/** Removes a picture; the last one stays. One picture left takes the whole place at full opacity. */
export function removeFromSet(set: PictureSet, id: number): PictureSet {
  if (set.layers.length <= 1 || !set.layers.some((l) => l.id === id)) return set;
  const rest = set.layers.filter((l) => l.id !== id);
  if (rest.length === 1) {
    const only = rest[0]!;
    const { autoFaded: _faded, ...plain } = only;
    return { ...set, layers: [{ ...plain, place: WHOLE_PLACE, opacity: 1 }], aspect: only.width / Math.max(1, only.height) };
  }
  return stillArranged(set) ? arrangeSet({ ...set, layers: rest }, set.arrangement) : { ...set, layers: rest };
}

/** Changes one layer's opacity, blend, fit or place. */
export function changeLayer(set: PictureSet, id: number, patch: Partial<Pick<SetLayer, 'opacity' | 'blend' | 'fit' | 'place'>>): PictureSet {
  return {
    ...set,
    layers: set.layers.map((l) => {
      if (l.id !== id) return l;
      const next = { ...l, ...patch };
      if (patch.opacity !== undefined) {
        next.opacity = Math.min(1, Math.max(0, patch.opacity));
        delete next.autoFaded;
      }
      if (patch.place) next.place = clampPlace(patch.place);
      return next;
    }),
  };
}

const r2 = (n: number) => Math.round(n * 100) / 100;

/** The composition plan (places in pixels, bottom first) and its key. */
export function compositionPlan(set: PictureSet): { plan: ComposePlan; key: string } {
  const { width, height } = composedSize(set.aspect, set.layers);
  const layers = set.layers.map((l) => ({
    id: l.id,
    x: l.place.x * width,
    y: l.place.y * height,
    width: l.place.width * width,
    height: l.place.height * height,
    fit: l.fit,
    opacity: Math.min(1, Math.max(0, l.opacity)),
    blend: l.blend,
  }));
  const key = JSON.stringify({
    width,
    height,
    layers: layers.map((l) => [l.id, r2(l.x), r2(l.y), r2(l.width), r2(l.height), l.fit, r2(l.opacity), l.blend]),
  });
  return { plan: { width, height, layers }, key };
}

/** Working pixels of the set, for the room a new picture needs. */
export const setPixels = (set: PictureSet): number => set.layers.reduce((n, l) => n + l.width * l.height, 0);
