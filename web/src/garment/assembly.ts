/** "Putting it together": each garment's assembly recipe, its metadata mode and its plain-text rendering. */
import type { AssemblyPieceLine, AssemblyRecipe, AssemblyStep, GarmentDraft, GarmentPiece, GarmentWording } from './model';
import { roundTo } from './numeric';
import { pieceNameKey } from './piece-names';
import { US_GARMENT_WORDING } from './wording';

const BODY_SLEEVES = ['back', 'front', 'front_left', 'front_right', 'sleeve', 'sleeve_right'];
const LEGS = ['front_left', 'front_right', 'back_left', 'back_right'];

/** The pieces each step needs; a step without an entry needs all pieces. */
export const STEP_PIECES: Readonly<Record<string, readonly string[]>> = {
  'assembly.block': [], 'assembly.kidsCheck': [], 'assembly.hatFinish': [], 'assembly.ponchoFinish': [], 'assembly.skirtFinish': [], 'assembly.dressFinish': [],
  'assembly.overallsCheck': [], 'assembly.hoodieCheck': [],
  'assembly.pockets': ['front_left', 'front_right', 'pocket_welt', 'pocket_pouch'],
  'assembly.womensPockets': ['front_left', 'front_right', 'pocket_welt', 'pocket_pouch'],
  'assembly.shoulders': ['back', 'front', 'front_left', 'front_right'],
  'assembly.shoulderPairs': ['back', 'front'],
  'assembly.jacketShoulderPairs': ['back', 'front_left', 'front_right'],
  'assembly.sleeves': BODY_SLEEVES, 'assembly.kidsSleeves': BODY_SLEEVES, 'assembly.seams': BODY_SLEEVES,
  'assembly.jacketSeams': ['back', 'front_left', 'front_right', 'sleeve', 'sleeve_right'],
  'assembly.cuffs': ['cuff', 'sleeve', 'sleeve_right'],
  'assembly.bands': ['back', 'front_left', 'front_right', 'waistband', 'collar'],
  'assembly.snaps': ['front_left', 'front_right', 'snap_band'],
  'assembly.collarLining': ['collar', 'collar_lining'],
  'assembly.backNeckBand': ['back', 'back_neck_band'],
  'assembly.cardiganPockets': ['front_left', 'front_right', 'patch_pocket'],
  'assembly.cardiganShoulders': ['back', 'front_left', 'front_right'],
  'assembly.cardiganHem': ['back', 'front_left', 'front_right', 'hem_rib'],
  'assembly.cardiganHood': ['back', 'front_left', 'front_right', 'hood_left', 'hood_right', 'hood_rib'],
  'assembly.cardiganBand': ['back', 'front_left', 'front_right', 'front_neck_band'],
  'assembly.cardiganButtons': ['front_neck_band'], 'assembly.cardiganHoodButtons': ['front_neck_band'],
  'assembly.pulloverHem': ['front', 'back', 'hem_rib'], 'assembly.pulloverNeck': ['front', 'back', 'neckband'],
  'assembly.kidsEnvelopeShoulders': ['front', 'back'],
  'assembly.kidsWaistband': ['back', 'front_left', 'front_right', 'waistband'],
  'assembly.kidsHem': ['back', 'front', 'hem_rib'],
  'assembly.kidsJacketBands': ['back', 'front_left', 'front_right', 'collar', 'snap_band'],
  'assembly.kidsSnaps': ['snap_band'],
  'assembly.kidsEnvelopeTrim': ['front', 'back', 'neck_trim_front', 'neck_trim_back'],
  'assembly.kidsCrew': ['front', 'back', 'neckband'],
  'assembly.hatCrown': ['hat_body'], 'assembly.hatBrim': ['hat_body', 'hat_brim'], 'assembly.hatFold': ['hat_brim'],
  'assembly.hatFlaps': ['hat_body', 'hat_earflap'], 'assembly.hatEdge': ['hat_body', 'hat_earflap', 'hat_edging'],
  'assembly.ponchoShoulders': ['front_panel', 'back_panel'], 'assembly.ponchoEdging': ['front_panel', 'back_panel', 'neck_edging'],
  // The circle's piece is circle_body; 'body' stays for records that name it so.
  'assembly.ponchoBand': ['body', 'circle_body', 'neck_band'],
  'assembly.pantsSeams': LEGS, 'assembly.pantsCasing': [...LEGS, 'casing'], 'assembly.pantsCuffs': [...LEGS, 'cuff'], 'assembly.pantsCord': ['casing', 'drawstring'],
  'assembly.dressWaist': ['dress_front', 'dress_back', 'skirt_front', 'skirt_back'], 'assembly.dressSeams': ['dress_front', 'dress_back', 'skirt_front', 'skirt_back'],
  'assembly.dressBands': ['dress_front', 'dress_back', 'dress_neckband', 'dress_armband'],
  'assembly.skirtSeams': ['skirt_front', 'skirt_back'], 'assembly.skirtBand': ['skirt_front', 'skirt_back', 'skirt_waistband'],
  'assembly.skirtWaistGather': ['skirt_front', 'skirt_back', 'skirt_waistband'], 'assembly.skirtZip': ['skirt_back', 'skirt_waistband'],
  'assembly.overallsLegs': LEGS, 'assembly.overallsCuffs': [...LEGS, 'cuff'], 'assembly.overallsWaist': [...LEGS, 'waistband_front', 'waistband_back'],
  'assembly.overallsPockets': [...LEGS, 'bib_front', 'bib_pocket', 'hip_pocket_front', 'hip_pocket_back'],
  'assembly.overallsBibs': ['waistband_front', 'waistband_back', 'bib_front', 'bib_back'],
  'assembly.overallsStraps': ['waistband_back', 'bib_back', 'bib_front', 'strap'],
  'assembly.overallsButtons': ['front_left', 'front_right', 'waistband_front', 'waistband_back', 'bib_front', 'strap', 'button_loop'],
  'assembly.hoodieRaglan': ['back', 'front_left', 'front_right', 'sleeve', 'sleeve_right'],
  'assembly.hoodiePocket': ['front_left', 'front_right', 'kangaroo_left', 'kangaroo_right', 'pocket_edging'],
  'assembly.hoodieBands': ['back', 'front_left', 'front_right', 'hem_rib', 'sleeve', 'sleeve_right', 'cuff'],
  'assembly.hoodieHead': ['back', 'front_left', 'front_right', 'sleeve', 'sleeve_right', 'hood_left', 'hood_right', 'mask_left', 'mask_right', 'hood_border'],
  'assembly.hoodieZip': ['front_left', 'front_right', 'hem_rib', 'mask_left', 'mask_right', 'zip_placket'],
};

/** Steps that join nothing: blocking, final checks and finishes, hardware and the like. */
const NOT_SEWING: ReadonlySet<string> = new Set(
  [
    'block', 'kidsCheck', 'hatFinish', 'ponchoFinish', 'skirtFinish', 'dressFinish', 'overallsCheck', 'hoodieCheck', 'hatCrown', 'hatBrim', 'hatFold', 'hatFlaps',
    'hatEdge', 'kidsSnaps', 'cardiganButtons', 'cardiganHoodButtons', 'ponchoShoulders', 'ponchoEdging', 'ponchoBand', 'pantsCuffs', 'pantsCord', 'dressBands',
    'scarfBlock', 'scarfFringe', 'scarfEnds',
  ].map((k) => `assembly.${k}`),
);
const SEWING_WITHOUT_ENTRY: ReadonlySet<string> = new Set(['assembly.scarfLoop', 'assembly.skirtTier', 'assembly.hoodieLetters', 'assembly.appliquePatch', 'assembly.bibPatch', 'assembly.hipPatches']);
const sews = (key: string) => (Object.hasOwn(STEP_PIECES, key) && !NOT_SEWING.has(key)) || SEWING_WITHOUT_ENTRY.has(key);

type Params = Record<string, string | number>;
interface RecipeParts {
  steps: { key: string; params?: Params; pieceIds?: string[] }[];
  materials: { name: string; qty: number; requires: string[] }[];
}

const piece = (draft: GarmentDraft, id: string): GarmentPiece | undefined => draft.pieces.find((p) => p.id === id);
const lastRunWidth = (p: GarmentPiece | undefined) => {
  const top = p?.profile[p.profile.length - 1]?.[0];
  return top ? top[1] - top[0] : 0;
};

const VARSITY = new Set(['varsity-jacket-mens', 'varsity-jacket-womens']);
const HAT_RECIPES = new Set(['beanie-hat', 'slouchy-hat', 'earflap-hat']);
const SCARF_RECIPES = new Set(['scarf', 'infinity', 'wrap']);

/** The varsity jackets' steps (men's and women's share the adult base). */
function varsityRecipe(draft: GarmentDraft, wording: GarmentWording): RecipeParts {
  const womens = draft.garmentId === 'varsity-jacket-womens';
  const back = piece(draft, 'back');
  const sleeve = piece(draft, 'sleeve');
  const cuff = piece(draft, 'cuff');
  const snap = piece(draft, 'snap_band');
  const steps: RecipeParts['steps'] = [
    { key: 'assembly.block' },
    { key: womens ? 'assembly.womensPockets' : 'assembly.pockets' },
    { key: womens ? 'assembly.jacketShoulderPairs' : 'assembly.shoulders', params: { back: wording.text('piece.back'), shoulder: lastRunWidth(back) } },
    { key: 'assembly.sleeves' },
    { key: 'assembly.jacketSeams' },
    { key: 'assembly.cuffs', params: { sleeveBottom: sleeve?.baseStitches ?? 0, cuffRows: cuff?.rows ?? 0 } },
    { key: 'assembly.bands', params: { hem: piece(draft, 'waistband')?.join?.edgeStitches ?? 0, neck: piece(draft, 'collar')?.join?.edgeStitches ?? 0 } },
    { key: 'assembly.snaps' },
  ];
  return { steps, materials: [{ name: wording.text('material.snapPairs'), qty: snap?.finished.snaps ?? 0, requires: ['snap_band'] }] };
}

/** The men's pullover: the adult base with pairs of shoulders and one-line seams, then hem and neck. */
function pulloverRecipe(draft: GarmentDraft, wording: GarmentWording): RecipeParts {
  const sleeve = piece(draft, 'sleeve');
  const steps: RecipeParts['steps'] = [
    { key: 'assembly.block' },
    { key: 'assembly.shoulderPairs', params: { back: wording.text('piece.back'), shoulder: lastRunWidth(piece(draft, 'back')) } },
    { key: 'assembly.sleeves' },
    { key: 'assembly.seams' },
    { key: 'assembly.cuffs', params: { sleeveBottom: sleeve?.baseStitches ?? 0, cuffRows: piece(draft, 'cuff')?.rows ?? 0 } },
    { key: 'assembly.pulloverHem', params: { hem: piece(draft, 'hem_rib')?.join?.edgeStitches ?? 0 } },
    { key: 'assembly.pulloverNeck', params: { neck: piece(draft, 'neckband')?.join?.edgeStitches ?? 0 } },
  ];
  return { steps, materials: [] };
}

/** The children's jacket: pockets when it has them, shoulders, sleeves, seams, waistband, cuffs, collar, bands and snaps. */
function kidsJacketRecipe(draft: GarmentDraft, wording: GarmentWording): RecipeParts {
  const snap = piece(draft, 'snap_band');
  const steps: RecipeParts['steps'] = [
    { key: 'assembly.block' },
    ...(piece(draft, 'pocket_welt') ? [{ key: 'assembly.pockets' }] : []),
    { key: 'assembly.shoulders', params: { back: wording.text('piece.back'), shoulder: lastRunWidth(piece(draft, 'back')) } },
    { key: 'assembly.kidsSleeves' },
    { key: 'assembly.seams' },
    { key: 'assembly.kidsWaistband', params: { hem: piece(draft, 'waistband')?.join?.edgeStitches ?? 0 } },
    { key: 'assembly.cuffs', params: { sleeveBottom: piece(draft, 'sleeve')?.baseStitches ?? 0, cuffRows: piece(draft, 'cuff')?.rows ?? 0 } },
    { key: 'assembly.kidsJacketBands', params: { neck: piece(draft, 'collar')?.join?.edgeStitches ?? 0 } },
    { key: 'assembly.kidsSnaps' },
    { key: 'assembly.kidsCheck' },
  ];
  return { steps, materials: [{ name: wording.text('material.snapPairs'), qty: snap?.finished.snaps ?? 0, requires: ['snap_band'] }] };
}

/** The children's pullover: shoulders (or the envelope's lapped shoulders), sleeves, seams, hem, cuffs and neck. */
function kidsPulloverRecipe(draft: GarmentDraft, wording: GarmentWording): RecipeParts {
  const back = piece(draft, 'back');
  const front = piece(draft, 'front');
  const trimFront = piece(draft, 'neck_trim_front');
  const hem = piece(draft, 'hem_rib');
  const shoulders: RecipeParts['steps'][number] = trimFront
    ? { key: 'assembly.kidsEnvelopeShoulders', params: { sewn: roundTo(front?.finished.sewn_shoulder ?? 0, 2), lap: roundTo(front?.finished.lap ?? 0, 2) } }
    : { key: 'assembly.shoulders', params: { back: wording.text('piece.back'), shoulder: lastRunWidth(back) } };
  const neck: RecipeParts['steps'][number] = trimFront
    ? { key: 'assembly.kidsEnvelopeTrim', params: { frontEdge: trimFront.join?.edgeStitches ?? 0, backEdge: piece(draft, 'neck_trim_back')?.join?.edgeStitches ?? 0 } }
    : { key: 'assembly.kidsCrew', params: { neck: piece(draft, 'neckband')?.join?.edgeStitches ?? 0 } };
  const steps: RecipeParts['steps'] = [
    { key: 'assembly.block' },
    shoulders,
    { key: 'assembly.kidsSleeves' },
    { key: 'assembly.seams' },
    { key: 'assembly.kidsHem', params: { hem: hem?.join?.edgeStitches ?? 0, rows: hem?.rows ?? 0 } },
    { key: 'assembly.cuffs', params: { sleeveBottom: piece(draft, 'sleeve')?.baseStitches ?? 0, cuffRows: piece(draft, 'cuff')?.rows ?? 0 } },
    neck,
    { key: 'assembly.kidsCheck' },
  ];
  return { steps, materials: [] };
}

/** The cardigans: pockets, shoulders, the adult base's sleeves, seams and cuffs, then hem, band and buttons. */
function cardiganRecipe(draft: GarmentDraft, wording: GarmentWording): RecipeParts {
  const band = piece(draft, 'front_neck_band');
  const buttons = band?.counts.buttons ?? 0;
  const hood = piece(draft, 'hood_left') !== undefined;
  const steps: RecipeParts['steps'] = [
    { key: 'assembly.block' },
    ...(piece(draft, 'patch_pocket') ? [{ key: 'assembly.cardiganPockets' }] : []),
    { key: 'assembly.cardiganShoulders', params: { shoulder: piece(draft, 'back')?.counts.shoulder_sts ?? 0 } },
    { key: 'assembly.sleeves' },
    { key: 'assembly.jacketSeams' },
    { key: 'assembly.cuffs', params: { sleeveBottom: piece(draft, 'sleeve')?.baseStitches ?? 0, cuffRows: piece(draft, 'cuff')?.rows ?? 0 } },
    { key: 'assembly.cardiganHem', params: { hem: piece(draft, 'hem_rib')?.join?.edgeStitches ?? 0 } },
    ...(hood ? [{ key: 'assembly.cardiganHood' }] : []),
    { key: 'assembly.cardiganBand', params: { pickup: band?.baseStitches ?? 0, buttons } },
    hood ? { key: 'assembly.cardiganHoodButtons' } : { key: 'assembly.cardiganButtons', params: { buttons } },
  ];
  return { steps, materials: [{ name: wording.text('material.buttons'), qty: buttons, requires: ['front_neck_band'] }] };
}

/** The zip hoodie: raglans, pockets, bands, head, zip, then its letter patches (one step each in metadata mode). */
function hoodieRecipe(draft: GarmentDraft, wording: GarmentWording, metadata: boolean): RecipeParts {
  const letters = draft.pieces.filter((p) => p.id.startsWith('hoodie_letter_'));
  const letterSteps: RecipeParts['steps'] = metadata
    ? letters.map((p) => {
      const zone = p.matchPoints.letter as { area: string; character: string };
      const targets = LETTER_TARGETS[zone.area] ?? [];
      return {
        key: 'assembly.appliquePatch',
        pieceIds: [p.id, ...targets],
        params: { character: zone.character, target: targets.map((id) => wording.text(`piece.${id}`)).join(', '), area: areaName(zone.area) },
      };
    })
    : letters.length > 0 ? [{ key: 'assembly.hoodieLetters' }] : [];
  const steps: RecipeParts['steps'] = [
    { key: 'assembly.block' },
    { key: 'assembly.hoodieRaglan' },
    { key: 'assembly.hoodiePocket' },
    { key: 'assembly.hoodieBands' },
    { key: 'assembly.hoodieHead' },
    { key: 'assembly.hoodieZip', params: { length: roundTo(draft.finished.zipLength ?? 0, 2), buy: draft.finished.zipBuyLength ?? 0 } },
    ...letterSteps,
    { key: 'assembly.hoodieCheck' },
  ];
  return { steps, materials: [] };
}

/** The hats: crown, then the brim (folded when worked taller than it shows) or the earflaps and their edge round. */
function hatRecipe(draft: GarmentDraft): RecipeParts {
  const body = piece(draft, 'hat_body');
  const brim = piece(draft, 'hat_brim');
  const flap = piece(draft, 'hat_earflap');
  const edging = piece(draft, 'hat_edging');
  const steps: RecipeParts['steps'] = [{ key: 'assembly.hatCrown' }];
  if (brim) {
    steps.push({ key: 'assembly.hatBrim', params: { edge: brim.join?.edgeStitches ?? 0, rows: brim.rows, schedule: (brim.join?.advances ?? []).join(', ') } });
    if ((brim.finished.height_worked ?? 0) > (brim.finished.height_visible ?? 0)) steps.push({ key: 'assembly.hatFold' });
  }
  if (flap && edging) {
    const m = flap.matchPoints as Record<string, number>;
    steps.push({
      key: 'assembly.hatFlaps',
      params: { N: body?.counts.body_sts ?? 0, first: m.first ?? 0, last: m.last ?? 0, mirrorFirst: m.mirror_first ?? 0, mirrorLast: m.mirror_last ?? 0, width: flap.baseStitches },
    });
    steps.push({
      key: 'assembly.hatEdge',
      params: { total: edging.baseStitches, body: edging.counts.body_sts ?? 0, side: edging.counts.side_sts ?? 0, schedule: ((edging.matchPoints.side_advances as number[] | undefined) ?? []).join(', ') },
    });
  }
  steps.push({ key: 'assembly.hatFinish' });
  return { steps, materials: [] };
}

/** The scarves: block, close the loop, knot the fringe, weave in. */
function scarfRecipe(draft: GarmentDraft): RecipeParts {
  const body = draft.pieces[0];
  const fringe = (body?.matchPoints.fringe_stitches as number[] | undefined) ?? [];
  const m = draft.measurements;
  const steps: RecipeParts['steps'] = [{ key: 'assembly.scarfBlock', params: { width: roundTo(draft.finished.A ?? 0, 2), length: roundTo(draft.finished.B ?? 0, 2) } }];
  if (draft.garmentId === 'infinity') steps.push({ key: 'assembly.scarfLoop', params: { stitches: body?.cols ?? 0 } });
  if (fringe.length > 0) {
    steps.push({ key: 'assembly.scarfFringe', params: { tassels: m.tassels ?? fringe.length, cut: m.cutStrand ?? 0, fringe: m.fringe ?? 0, positions: fringe.join(', ') } });
  }
  steps.push({ key: 'assembly.scarfEnds' });
  return { steps, materials: [] };
}

/** The ponchos: block, then the shoulders and neck edging, or the circle's neck band. */
function ponchoRecipe(draft: GarmentDraft): RecipeParts {
  const front = piece(draft, 'front_panel');
  const edging = piece(draft, 'neck_edging');
  const band = piece(draft, 'neck_band');
  const steps: RecipeParts['steps'] = [{ key: 'assembly.block' }];
  if (front) {
    steps.push({ key: 'assembly.ponchoShoulders', params: { shoulder: front.counts.shoulder_sts ?? 0 } });
    steps.push({ key: 'assembly.ponchoEdging', params: { edging: edging?.baseStitches ?? 0 } });
  }
  if (band) {
    const c = band.counts;
    steps.push({
      key: 'assembly.ponchoBand',
      params: { edge: band.join?.edgeStitches ?? 0, pairs: band.join?.rowPairs ?? 0, low: c.join_low ?? 0, high: c.join_high ?? 0, lowCount: c.join_low_count ?? 0, highCount: c.join_high_count ?? 0 },
    });
  }
  steps.push({ key: 'assembly.ponchoFinish' });
  return { steps, materials: [] };
}

/** The skirts: seams with the zip opening and slit, the tiers, the waist gather, band and zip. */
function skirtRecipe(draft: GarmentDraft, wording: GarmentWording): RecipeParts {
  const back = piece(draft, 'skirt_back');
  const band = piece(draft, 'skirt_waistband');
  const bm = (band?.matchPoints ?? {}) as Record<string, unknown>;
  const steps: RecipeParts['steps'] = [
    { key: 'assembly.block' },
    { key: 'assembly.skirtSeams', params: { opening: Number(back?.matchPoints.zip_from_top_rows ?? 0), slit: Number(back?.matchPoints.slit_from_bottom_rows ?? 0) } },
  ];
  for (const tier of draft.pieces.filter((p) => p.id.startsWith('skirt_tier'))) {
    const schedule = (tier.matchPoints.gather_schedule as number[] | undefined) ?? [];
    steps.push({
      key: 'assembly.skirtTier',
      params: { name: wording.text(`piece.${tier.id}`), lower: tier.cols, upper: Number(tier.matchPoints.gather_to ?? 0), schedule: schedule.join(', ') },
      pieceIds: [tier.id, tier.id === 'skirt_tier2' ? 'skirt_front' : 'skirt_tier2', ...(tier.id === 'skirt_tier2' ? ['skirt_back'] : [])],
    });
  }
  const edge = Number(bm.body_edge_stitches ?? 0);
  const target = Number(bm.waist_target_stitches ?? 0);
  if (Array.isArray(bm.waist_gather_schedule)) {
    steps.push({ key: 'assembly.skirtWaistGather', params: { lower: edge / 4, upper: target / 4, schedule: (bm.waist_gather_schedule as number[]).join(', ') } });
  }
  steps.push({ key: 'assembly.skirtBand', params: { rows: band?.rows ?? 0, edge: target, height: roundTo(band?.finished.height ?? 0, 2) } });
  steps.push({ key: 'assembly.skirtZip', params: { length: roundTo(draft.finished.zipLength ?? 0, 2) } });
  steps.push({ key: 'assembly.skirtFinish' });
  return { steps, materials: [] };
}

/** The lounge pants: seams, the casing with its elastic, the cuffs and the drawstring. */
function pantsRecipe(draft: GarmentDraft): RecipeParts {
  const casing = piece(draft, 'casing');
  const cuff = piece(draft, 'cuff');
  const cm = (casing?.matchPoints ?? {}) as Record<string, number>;
  const um = (cuff?.matchPoints ?? {}) as Record<string, number>;
  const two = (x: number) => roundTo(x, 2);
  const steps: RecipeParts['steps'] = [
    { key: 'assembly.block' },
    { key: 'assembly.pantsSeams' },
    {
      key: 'assembly.pantsCasing',
      params: {
        n: casing?.cols ?? 0, rounds: casing?.rows ?? 0, fold: (casing?.rows ?? 0) / 2, front: cm.front_pickup ?? 0, back: cm.back_pickup ?? 0,
        width: two(casing?.finished.elastic_width ?? 0), cut: two(cm.elastic_cut ?? 0), loop: two(draft.finished.A ?? 0),
      },
    },
    {
      key: 'assembly.pantsCuffs',
      params: { rows: cuff?.rows ?? 0, side: um.side_seam_row ?? 0, front: um.front_edge_stitches ?? 0, back: um.back_edge_stitches ?? 0, fp: um.front_pairs ?? 0, bp: um.back_pairs ?? 0 },
    },
  ];
  if (piece(draft, 'drawstring')) steps.push({ key: 'assembly.pantsCord' });
  return { steps, materials: [] };
}

/** The dress: the waist seam, side seams with the zip opening, the bands. */
function dressRecipe(draft: GarmentDraft): RecipeParts {
  const steps: RecipeParts['steps'] = [
    { key: 'assembly.block' },
    { key: 'assembly.dressWaist', params: { stitches: piece(draft, 'dress_front')?.baseStitches ?? 0 } },
    { key: 'assembly.dressSeams', params: { zip: roundTo(draft.finished.zipLength ?? 0, 2) } },
    { key: 'assembly.dressBands', params: { neck: piece(draft, 'dress_neckband')?.baseStitches ?? 0, arm: piece(draft, 'dress_armband')?.baseStitches ?? 0 } },
    { key: 'assembly.dressFinish' },
  ];
  return { steps, materials: [] };
}

/** The overalls: legs with the side opening, cuffs, waist, pockets (one step each in metadata mode), bibs, straps and buttons. */
function overallsRecipe(draft: GarmentDraft, wording: GarmentWording, metadata: boolean): RecipeParts {
  const two = (x: number | undefined) => roundTo(x ?? 0, 2);
  const f = draft.finished;
  const name = (id: string) => wording.text(pieceNameKey(draft.garmentId, { id }));
  const pockets: RecipeParts['steps'] = metadata
    ? [
      { key: 'assembly.bibPatch', params: { name: name('bib_pocket'), target: name('bib_front') }, pieceIds: ['bib_pocket', 'bib_front'] },
      { key: 'assembly.hipPatches', params: { name: name('hip_pocket_front'), target: [name('front_left'), name('front_right')].join(', ') }, pieceIds: ['hip_pocket_front', 'front_left', 'front_right', 'waistband_front'] },
      { key: 'assembly.hipPatches', params: { name: name('hip_pocket_back'), target: [name('back_left'), name('back_right')].join(', ') }, pieceIds: ['hip_pocket_back', 'back_left', 'back_right', 'waistband_back'] },
    ]
    : [{ key: 'assembly.overallsPockets', params: { bib: name('bib_pocket'), hip: [name('hip_pocket_front'), name('hip_pocket_back')].join(', ') } }];
  const steps: RecipeParts['steps'] = [
    { key: 'assembly.block' },
    { key: 'assembly.overallsLegs', params: { opening: two(f.sideOpeningDepth), sideRow: Number(piece(draft, 'front_right')?.matchPoints.waistband_side_row ?? 0) } },
    { key: 'assembly.overallsCuffs', params: { fold: Number(piece(draft, 'cuff')?.matchPoints.fold_column ?? 0), depth: two(f.cuffDepth) } },
    { key: 'assembly.overallsWaist', params: { overlap: two(f.buttonOverlap), waist: two(f.waist) } },
    ...pockets,
    { key: 'assembly.overallsBibs', params: { width: two(f.bibWidth) } },
    { key: 'assembly.overallsStraps', params: { length: two(f.strapLength) } },
    { key: 'assembly.overallsButtons' },
    { key: 'assembly.overallsCheck' },
  ];
  return { steps, materials: [] };
}

/** The pieces each lettering area's patches are sewn on. */
const LETTER_TARGETS: Readonly<Record<string, readonly string[]>> = {
  chest: ['front_left', 'front_right'], hood: ['hood_left', 'hood_right'], hoodBack: ['hood_left', 'hood_right'], sleeve: ['sleeve'],
};

/** "hoodBack" → "hood back". */
const areaName = (area: string): string => area.replace(/([a-z0-9])([A-Z])/g, '$1 $2').toLowerCase();

export function assemblyRecipe(draft: GarmentDraft, wording: GarmentWording = US_GARMENT_WORDING, metadata = false): AssemblyRecipe {
  let parts: RecipeParts;
  if (VARSITY.has(draft.garmentId)) parts = varsityRecipe(draft, wording);
  else if (draft.garmentId === 'pullover-sweater-mens') parts = pulloverRecipe(draft, wording);
  else if (draft.garmentId === 'varsity-jacket-kids') parts = kidsJacketRecipe(draft, wording);
  else if (draft.garmentId === 'pullover-sweater-kids') parts = kidsPulloverRecipe(draft, wording);
  else if (draft.garmentId.startsWith('cardigan')) parts = cardiganRecipe(draft, wording);
  else if (draft.garmentId === 'zip-hood-hoodie') parts = hoodieRecipe(draft, wording, metadata);
  else if (HAT_RECIPES.has(draft.garmentId)) parts = hatRecipe(draft);
  else if (SCARF_RECIPES.has(draft.garmentId)) parts = scarfRecipe(draft);
  else if (draft.garmentId.startsWith('poncho-')) parts = ponchoRecipe(draft);
  else if (draft.garmentId.startsWith('skirt-')) parts = skirtRecipe(draft, wording);
  else if (draft.garmentId.startsWith('lounge-pants-')) parts = pantsRecipe(draft);
  else if (draft.garmentId.startsWith('fit-flare-dress-')) parts = dressRecipe(draft);
  else if (draft.garmentId.startsWith('overalls-')) parts = overallsRecipe(draft, wording, metadata);
  else throw new Error(`No assembly recipe for ${draft.garmentId}`);
  if (piece(draft, 'collar_lining')) parts.steps.push({ key: 'assembly.collarLining' });
  if (piece(draft, 'back_neck_band')) parts.steps.push({ key: 'assembly.backNeckBand' });

  const present = draft.pieces.map((p) => p.id);
  const lines: AssemblyPieceLine[] = draft.pieces.map((p) => ({ name: wording.text(pieceNameKey(draft.garmentId, p)), qty: p.qty, ...(metadata ? { pieceId: p.id } : {}) }));
  for (const m of parts.materials) lines.push({ name: m.name, qty: m.qty, ...(metadata ? { requiresPieceIds: m.requires.filter((id) => present.includes(id)) } : {}) });
  const steps: AssemblyStep[] = parts.steps.map((s) => {
    const step: AssemblyStep = { key: s.key, params: { ...(s.params ?? {}) } };
    if (metadata) {
      if (s.pieceIds) step.pieceIds = s.pieceIds.filter((id) => present.includes(id));
      else step.pieceIds = Object.hasOwn(STEP_PIECES, s.key) ? STEP_PIECES[s.key]!.filter((id) => present.includes(id)) : [...present];
      if (sews(s.key)) step.sewnPieceIds = [...step.pieceIds];
    }
    return step;
  });
  const recipe: AssemblyRecipe = { pieces: lines, steps };
  if (metadata) {
    const union = new Set<string>();
    for (const s of steps) for (const id of s.sewnPieceIds ?? []) union.add(id);
    recipe.sewnPieceIds = present.filter((id) => union.has(id));
  }
  return recipe;
}

/** The recipe as text: heading, verify line, inventory, then numbered steps. */
export function renderAssembly(recipe: AssemblyRecipe, wording: GarmentWording = US_GARMENT_WORDING): string {
  const inventory = recipe.pieces.map((p) => `${p.name} (${p.qty})`).join(', ');
  const lines = [wording.text('assembly.heading'), wording.text('assembly.verify'), wording.text('assembly.inventory', { pieces: inventory })];
  recipe.steps.forEach((s, i) => lines.push(`${i + 1}. ${wording.text(s.key, s.params)}`));
  return lines.join('\n');
}
