/**
 * Building the assembled garment: the garment's finished picture gives each
 * piece its place and outline; each piece chart found for the set fills its
 * outline with its own stitches. Pieces without a usable chart stay in as
 * outlines, marked missing.
 */
import type { Pattern } from '../../core';
import { garmentIllustration, ILLUSTRATED_TEMPLATES } from '../illustration/illustrate';
import { jacketScene } from '../illustration/jacket-scene';
import { toLayers } from '../illustration/layers';
import type { Bounds, FinishedGarmentLayers, GarmentIllustration, IllustrationRegion } from '../illustration/model';
import type { GarmentDraft, GarmentInput, GarmentPiece } from '../model';
import type { Point } from '../numeric';
import { centroidOf, clipToSide, convexHull, frameAround, frameToScene, principalAxis } from './geometry';
import type { GarmentScene, PieceCharts, Placement, Rgb, SceneAnswer, SceneMarks, SceneOptions, SceneSetRef, SceneView, SceneViewName } from './model';
import { cellsMatchGrid, pieceRecordOf, redraftSet } from './set-ref';

/** Garments shown from the back as well as the front. */
const WITH_BACK = new Set([
  'varsity-jacket-mens', 'varsity-jacket-womens', 'cardigan-mens-hood', 'cardigan-womens', 'zip-hood-hoodie',
  'skirt-womens', 'skirt-girls', 'fit-flare-dress-womens', 'fit-flare-dress-girls', 'overalls-adult', 'overalls-kids',
]);
/** Garments whose picture draws its own back; the others' backs are made from the front. */
const OWN_BACK = new Set(['varsity-jacket-mens', 'varsity-jacket-womens', 'skirt-womens', 'skirt-girls', 'fit-flare-dress-womens', 'fit-flare-dress-girls', 'overalls-adult', 'overalls-kids']);
/** Pieces seen only from the front. */
const FRONT_ONLY = /^(front|front_left|front_right|front_neck_band|snap_band|pocket_welt|patch_pocket|kangaroo_left|kangaroo_right|pocket_edging|zip_placket|mask_left|mask_right|hoodie_letter_.*)$/;
/** Front pieces the back takes the place of. */
const BODY_FRONTS = new Set(['front', 'front_left', 'front_right', 'front_neck_band', 'snap_band', 'back']);
/** Region names the pictures use for pieces, where they do not name the piece. */
const ALIASES: Readonly<Record<string, readonly string[]>> = {
  welt: ['pocket_welt'], pocket: ['pocket_welt', 'patch_pocket'], collar: ['collar'], sleeve: ['sleeve'], cuff: ['cuff'], waistband: ['waistband'],
  snap_band: ['snap_band'], hem: ['hem_rib'],
};
const TURNED = new Set(['sleeve', 'sleeve_right']);
const MISSING_FILL: Rgb = { r: 214, g: 209, b: 202 };

type Picture = GarmentIllustration | FinishedGarmentLayers;
interface Region {
  id: string;
  pieceId: string | null;
  copy: number;
  ring: Point[];
  holes: Point[][];
  shade: number;
}

function pictureOf(garmentId: string, request: GarmentInput, view: SceneViewName, hoodUp: boolean | undefined): Picture | null {
  try {
    if (garmentId === 'varsity-jacket-mens') return jacketScene(request, view);
    if (!ILLUSTRATED_TEMPLATES.includes(garmentId)) return null;
    const answer = garmentIllustration(garmentId, request, { view, ...(hoodUp !== undefined ? { hoodUp } : {}) });
    return answer.status === 'error' ? null : answer;
  } catch {
    return null;
  }
}

const regionsOf = (p: Picture): IllustrationRegion[] =>
  (p as FinishedGarmentLayers).kind === 'finishedGarment' ? (p as FinishedGarmentLayers).layers.map((l) => ({ id: l.id, section: l.section, outline: l.polygon })) : (p as GarmentIllustration).regions;

/** The draft piece a region draws, by its own piece id or by its name. */
function pieceFor(r: IllustrationRegion, draft: GarmentDraft, view: SceneViewName): string | null {
  const has = (id: string) => draft.pieces.some((p) => p.id === id);
  if (r.pieceId && has(r.pieceId)) return r.pieceId;
  if (has(r.id)) return r.id;
  let base = r.pieceId ?? r.id;
  for (let i = 0; i < 3; i++) base = base.replace(/_(left|right|inside|back|-?\d+)$/, '');
  if (base === 'body') return (view === 'back' ? ['back', 'scarf_body'] : ['front', 'front_right', 'scarf_body']).find(has) ?? null;
  if (has(base)) return base;
  return (ALIASES[base] ?? []).find(has) ?? null;
}

/** The regions of one view with the pieces they draw, the split fronts and sleeves sorted out. */
function pieceRegions(garmentId: string, picture: Picture, draft: GarmentDraft, view: SceneViewName): Region[] {
  const shades = toLayers(garmentId, picture).layers.map((l) => l.shade);
  const has = (id: string) => draft.pieces.some((p) => p.id === id);
  const out: Region[] = [];
  regionsOf(picture).forEach((r, i) => {
    const pieceId = pieceFor(r, draft, view);
    if (!pieceId) return;
    const base = { holes: r.holes ?? [], shade: shades[i] ?? 1 };
    // One outline for both fronts: the wearer's right shows on the left of the picture.
    if (!r.pieceId && pieceId === 'front_right' && has('front_left')) {
      out.push({ id: `${r.id}_r`, pieceId: 'front_right', copy: 0, ring: clipToSide(r.outline, -1), ...base, holes: [] });
      out.push({ id: `${r.id}_l`, pieceId: 'front_left', copy: 0, ring: clipToSide(r.outline, 1), ...base, holes: [] });
      return;
    }
    const cx = centroidOf(r.outline)[0];
    const onRight = view === 'front' ? cx < 0 : cx > 0;
    const id = pieceId === 'sleeve' && has('sleeve_right') && onRight ? 'sleeve_right' : pieceId;
    const copy = r.copy ?? (draft.pieces.find((p) => p.id === id)!.qty > 1 && cx > 0 ? 1 : 0);
    out.push({ id: r.id, pieceId: id, copy: id === 'sleeve_right' ? 0 : copy, ring: [...r.outline], ...base });
  });
  return out;
}

/** A back made from the front: mirrored, front pieces taken out, the back filling the body. */
function backFromFront(front: Region[]): Region[] {
  const mirror = (ring: readonly Point[]): Point[] => ring.map(([x, y]): Point => [-x, y]);
  const bodyPoints: Point[] = [];
  let at = -1;
  const out: Region[] = [];
  for (const r of front) {
    if (BODY_FRONTS.has(r.pieceId!)) {
      bodyPoints.push(...r.ring);
      if (at < 0) at = out.length;
      continue;
    }
    if (FRONT_ONLY.test(r.pieceId!)) continue;
    out.push({ ...r, ring: mirror(r.ring), holes: r.holes.map(mirror) });
  }
  if (bodyPoints.length >= 3) out.splice(at < 0 ? 0 : at, 0, { id: 'back', pieceId: 'back', copy: 0, ring: mirror(convexHull(bodyPoints)), holes: [], shade: 1 });
  return out;
}

/** The colour most of the chart's stitches are worked in. */
function mainColour(chart: Pattern): Rgb {
  const counts = new Map<number, number>();
  for (const k of chart.cells) if (k !== 0) counts.set(k, (counts.get(k) ?? 0) + 1);
  let best = 0;
  let most = -1;
  for (const [k, n] of counts) if (n > most) [best, most] = [k, n];
  const rgb = chart.palette.find((e) => e.key === best)?.rgb;
  return rgb ? { r: rgb.r, g: rgb.g, b: rgb.b } : MISSING_FILL;
}

function marksOf(p: Picture | null): SceneMarks {
  if (!p) return { zippers: [], snaps: [], buttons: [], slits: [] };
  if ((p as FinishedGarmentLayers).kind === 'finishedGarment') {
    const l = p as FinishedGarmentLayers;
    return { zippers: [], snaps: [...l.snaps], buttons: [], slits: l.pocketSlits.map((s) => [...s]) };
  }
  const g = p as GarmentIllustration;
  return { zippers: (g.zippers ?? []).map((z) => ({ ...z, path: [...z.path] })), snaps: [...(g.snaps ?? [])], buttons: (g.buttons ?? []).map((b) => ({ ...b })), slits: (g.pocketSlits ?? []).map((s) => [...s]) };
}

function boundsOfRings(rings: readonly (readonly Point[])[]): Bounds {
  const b = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  for (const ring of rings) {
    for (const [x, y] of ring) {
      b.minX = Math.min(b.minX, x);
      b.maxX = Math.max(b.maxX, x);
      b.minY = Math.min(b.minY, y);
      b.maxY = Math.max(b.maxY, y);
    }
  }
  return Number.isFinite(b.minX) ? b : { minX: 0, minY: 0, maxX: 1, maxY: 1 };
}

function buildView(view: SceneViewName, regions: Region[], draft: GarmentDraft, charts: Map<string, Pattern>, scale: number, marks: SceneMarks): SceneView {
  const scaled = (ring: readonly Point[]): Point[] => (scale === 1 ? [...ring] : ring.map(([x, y]): Point => [x * scale, y * scale]));
  const rs = regions.map((r) => ({ ...r, ring: scaled(r.ring), holes: r.holes.map(scaled) }));
  // One frame per piece copy, around every outline that copy draws, so its stitches run on across them.
  const groups = new Map<string, Region[]>();
  for (const r of rs) {
    const k = `${r.pieceId}#${r.copy}`;
    groups.set(k, [...(groups.get(k) ?? []), r]);
  }
  const angles = new Map<string, number>();
  const frames = new Map<string, ReturnType<typeof frameAround>>();
  const order = [...groups.keys()].sort((a, b) => (TURNED.has(a.split('#')[0]!) ? -1 : 0) - (TURNED.has(b.split('#')[0]!) ? -1 : 0));
  for (const k of order) {
    const group = groups.get(k)!;
    const [pieceId, copy] = [group[0]!.pieceId!, group[0]!.copy];
    const pts = group.flatMap((r) => r.ring);
    const cx = centroidOf(pts)[0];
    let angle = 0;
    if (TURNED.has(pieceId)) {
      const axis = principalAxis(pts);
      let up: Point = [Math.cos(axis), Math.sin(axis)];
      // The sleeve's top meets the body: up points in towards the middle and upwards.
      if (up[0] * -Math.sign(cx || 1) + up[1] < 0) up = [-up[0], -up[1]];
      angle = (Math.atan2(-up[0], up[1]) * 180) / Math.PI;
      angles.set(cx < 0 ? 'L' : 'R', angle);
    } else if (pieceId === 'cuff') angle = angles.get(cx < 0 ? 'L' : 'R') ?? 0;
    frames.set(k, frameAround(pts, angle, copy % 2 === 1));
  }
  const placements: Placement[] = [];
  rs.forEach((r, z) => {
    const chart = charts.get(r.pieceId!);
    const frame = frames.get(`${r.pieceId}#${r.copy}`)!;
    const piece = draft.pieces.find((p) => p.id === r.pieceId)!;
    placements.push(placement(r, z, frame, piece, chart));
  });
  const n = placements.length;
  for (const p of placements) p.depth = n > 1 ? 1 - p.z / (n - 1) : 0;
  // Pieces of the garment this view does not show are listed as hidden.
  for (const piece of draft.pieces) {
    if (rs.some((r) => r.pieceId === piece.id)) continue;
    const chart = charts.get(piece.id);
    placements.push({
      pieceId: piece.id, copy: 0, ring: [], holes: [], z: -1, depth: 1, shade: 1, frame: { position: [0, 0], angle: 0, width: 0, height: 0, mirrored: false },
      fill: chart ? mainColour(chart) : MISSING_FILL, missing: !chart, hidden: true, rows: chart?.grid.rows ?? piece.rows, rowEnds: [], ...patchOf(piece),
    });
  }
  return { view, placements, bounds: boundsOfRings(rs.map((r) => r.ring)), marks };
}

function patchOf(piece: GarmentPiece): { patch?: { area: string; character: string } } {
  const letter = piece.matchPoints.letter as { area?: unknown; character?: unknown } | undefined;
  return letter && typeof letter.area === 'string' && typeof letter.character === 'string' ? { patch: { area: letter.area, character: letter.character } } : {};
}

function placement(r: Region, z: number, frame: Placement['frame'], piece: GarmentPiece, chart: Pattern | undefined): Placement {
  const rows = chart?.grid.rows ?? piece.rows;
  const rowEnds: [Point, Point][] = [];
  for (let i = 0; i < rows; i++) {
    const y = frame.height / 2 - ((i + 0.5) * frame.height) / rows;
    rowEnds.push([frameToScene(frame, [-frame.width / 2, y]), frameToScene(frame, [frame.width / 2, y])]);
  }
  return {
    pieceId: r.pieceId!, copy: r.copy, ring: r.ring, holes: r.holes, z, depth: 0, shade: r.shade, frame,
    fill: chart ? mainColour(chart) : MISSING_FILL, missing: !chart, hidden: false, rows, rowEnds, ...patchOf(piece),
  };
}

/**
 * The scene of a set: null when its garment cannot be drafted or drawn. A
 * chart enters only when its piece record is sound, it belongs to the set and
 * its cells fill its grid; every other piece is listed as missing.
 */
export function buildGarmentScene(ref: SceneSetRef, pieceCharts: PieceCharts, options: SceneOptions = {}): SceneAnswer | null {
  const charts = new Map<string, Pattern>();
  for (const [pieceId, chart] of Object.entries(pieceCharts)) {
    if (!chart || !cellsMatchGrid(chart)) continue;
    const rec = pieceRecordOf(chart);
    if (!rec || rec.pieceId !== pieceId || rec.garmentId !== ref.garmentId) continue;
    if (ref.setId ? rec.setId !== ref.setId : rec.size !== ref.size) continue;
    charts.set(pieceId, chart);
  }
  const set = redraftSet({ garmentId: ref.garmentId, size: ref.size, input: ref.input ?? null }, charts.has('sleeve_right'));
  if (!set) return null;
  const { draft, request, inferred } = set;
  const hoodUp = ref.garmentId === 'zip-hood-hoodie' ? (options.hoodUp ?? request.hoodUp === true) : undefined;
  const frontPicture = pictureOf(ref.garmentId, request, 'front', hoodUp);
  if (!frontPicture) return null;
  // Drafted from the size alone, the outlines follow the saved charts' own widths in inches.
  let scale = 1;
  if (inferred) {
    const ratios: number[] = [];
    for (const piece of draft.pieces) {
      const chart = charts.get(piece.id);
      const spi = chart?.gauge?.stitchesPer4in;
      if (!chart || !spi || !(spi > 0) || !(piece.gauge.stitchesPer4in > 0)) continue;
      ratios.push(chart.grid.cols / spi / (piece.cols / piece.gauge.stitchesPer4in));
    }
    if (ratios.length > 0) {
      const mean = ratios.reduce((a, b) => a + b, 0) / ratios.length;
      if (Number.isFinite(mean) && mean > 0.25 && mean < 4) scale = mean;
    }
  }
  const frontRegions = pieceRegions(ref.garmentId, frontPicture, draft, 'front');
  const views: GarmentScene['views'] = { front: buildView('front', frontRegions, draft, charts, scale, marksOf(frontPicture)) };
  if (WITH_BACK.has(ref.garmentId)) {
    const backPicture = OWN_BACK.has(ref.garmentId) ? pictureOf(ref.garmentId, request, 'back', hoodUp) : null;
    const backRegions = backPicture ? pieceRegions(ref.garmentId, backPicture, draft, 'back') : backFromFront(frontRegions);
    views.back = buildView('back', backRegions, draft, charts, scale, backPicture ? marksOf(backPicture) : marksOf(null));
  }
  const pieces = draft.pieces.map((p) => ({ id: p.id, qty: p.qty, present: charts.has(p.id), rows: charts.get(p.id)?.grid.rows ?? p.rows }));
  return {
    scene: { garmentId: ref.garmentId, size: ref.size, views, pieces },
    missing: pieces.filter((p) => !p.present).map((p) => p.id),
    approximate: inferred,
  };
}
