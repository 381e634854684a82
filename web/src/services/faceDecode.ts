// Turns the face detectors' raw outputs into faces in picture pixels and
// merges the faces of all runs of one picture.

export type FaceModel = 'full' | 'short';

interface Detector {
  size: number;
  strides: number[];
  perCell: number;
  anchors: number;
}

// The one source of each detector's input size and anchor grid (the picture
// worker's input tensors take their size from here too). The shipped "full"
// detector is the 256-pixel full-range model with the short one's grid shape.
export const DETECTORS: Record<FaceModel, Detector> = {
  full: { size: 256, strides: [16, 32, 32, 32], perCell: 2, anchors: 896 },
  short: { size: 128, strides: [8, 16, 16, 16], perCell: 2, anchors: 896 },
};

export const VALUES_PER_ANCHOR = 17;
export const DEFAULT_MIN_FACE_PERCENT = 1.5;
const SUPPRESS_IOU = 0.3;
const MERGE_IOU = 0.3;
const MERGE_COVER = 0.6;

export interface FaceRun {
  model: FaceModel;
  threshold: number;
  x: number;
  y: number;
  width: number;
  height: number;
  scale: number;
  ox: number;
  oy: number;
}

export type Box = [number, number, number, number];

export interface Face {
  score: number;
  box: Box;
  keypoints: [number, number][];
}

const anchorCache = new Map<FaceModel, Float64Array>();

/** Anchor centres (x, y pairs) of a detector, made once per model. */
export function anchorsOf(model: FaceModel): Float64Array {
  const cached = anchorCache.get(model);
  if (cached) return cached;
  const { size, strides, perCell } = DETECTORS[model];
  const out: number[] = [];
  for (let i = 0; i < strides.length; ) {
    let j = i;
    while (j < strides.length && strides[j] === strides[i]) j++;
    const k = (j - i) * perCell;
    const n = Math.ceil(size / strides[i]);
    for (let y = 0; y < n; y++)
      for (let x = 0; x < n; x++)
        for (let r = 0; r < k; r++) out.push((x + 0.5) / n, (y + 0.5) / n);
    i = j;
  }
  const anchors = Float64Array.from(out);
  anchorCache.set(model, anchors);
  return anchors;
}

function area(b: Box): number {
  return Math.max(0, b[2] - b[0]) * Math.max(0, b[3] - b[1]);
}

function intersection(a: Box, b: Box): number {
  const w = Math.min(a[2], b[2]) - Math.max(a[0], b[0]);
  const h = Math.min(a[3], b[3]) - Math.max(a[1], b[1]);
  return w > 0 && h > 0 ? w * h : 0;
}

export function iou(a: Box, b: Box): number {
  const inter = intersection(a, b);
  const union = area(a) + area(b) - inter;
  return union > 0 ? inter / union : 0;
}

/** Decodes one run's anchors × 17 values into faces in picture pixels. */
export function decodeRun(run: FaceRun, values: Float32Array): Face[] {
  const { size, anchors: count } = DETECTORS[run.model];
  const expected = count * VALUES_PER_ANCHOR;
  if (values.length !== expected) {
    throw new Error(`face output has ${values.length} values, expected ${expected}`);
  }
  const anchors = anchorsOf(run.model);
  const candidates: Face[] = [];
  for (let a = 0; a < count; a++) {
    const v = a * VALUES_PER_ANCHOR;
    const logit = Math.min(100, Math.max(-100, values[v + 16]));
    const score = 1 / (1 + Math.exp(-logit));
    if (score < run.threshold) continue;
    const ax = anchors[2 * a];
    const ay = anchors[2 * a + 1];
    const cx = values[v] / size + ax;
    const cy = values[v + 1] / size + ay;
    const w = values[v + 2] / size;
    const h = values[v + 3] / size;
    const keypoints: [number, number][] = [];
    for (let k = 0; k < 6; k++) {
      keypoints.push([values[v + 4 + 2 * k] / size + ax, values[v + 5 + 2 * k] / size + ay]);
    }
    candidates.push({ score, box: [cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2], keypoints });
  }
  const toX = (value: number) => (value * size - run.ox) / run.scale + run.x;
  const toY = (value: number) => (value * size - run.oy) / run.scale + run.y;
  return suppress(candidates).map((f) => ({
    score: f.score,
    box: [toX(f.box[0]), toY(f.box[1]), toX(f.box[2]), toY(f.box[3])],
    keypoints: f.keypoints.map(([x, y]) => [toX(x), toY(y)]),
  }));
}

/** Weighted suppression: overlapping candidates become one score-weighted face. */
function suppress(candidates: Face[]): Face[] {
  let rest = [...candidates].sort((a, b) => b.score - a.score);
  const faces: Face[] = [];
  while (rest.length > 0) {
    const first = rest[0];
    const group = rest.filter((c) => c === first || iou(first.box, c.box) > SUPPRESS_IOU);
    rest = rest.filter((c) => !group.includes(c));
    const total = group.reduce((s, c) => s + c.score, 0);
    const mean = (pick: (f: Face) => number) =>
      group.reduce((s, c) => s + pick(c) * c.score, 0) / total;
    faces.push({
      score: first.score,
      box: [0, 1, 2, 3].map((i) => mean((f) => f.box[i])) as Box,
      keypoints: first.keypoints.map((_, k) => [mean((f) => f.keypoints[k][0]), mean((f) => f.keypoints[k][1])]),
    });
  }
  return faces;
}

/** Merges the faces of all runs of a width × height picture. */
export function mergeFaces(
  faces: Face[],
  width: number,
  height: number,
  minFacePercent = DEFAULT_MIN_FACE_PERCENT,
): Face[] {
  const sorted = [...faces].sort(
    (a, b) => b.score - a.score || a.box[0] - b.box[0] || a.box[1] - b.box[1],
  );
  const smallest = (minFacePercent / 100) * Math.max(width, height);
  const kept: Face[] = [];
  for (const face of sorted) {
    const side = Math.max(face.box[2] - face.box[0], face.box[3] - face.box[1]);
    if (side < smallest) continue;
    const clashes = kept.some(
      (k) =>
        iou(k.box, face.box) > MERGE_IOU ||
        intersection(k.box, face.box) > MERGE_COVER * Math.min(area(k.box), area(face.box)),
    );
    if (!clashes) kept.push(face);
  }
  return kept;
}
