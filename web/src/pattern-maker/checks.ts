// What the wizard derives from its state on every change: the request, its
// checks, the pictures (with the last good one kept), the finished sizes and
// the numbers on the measuring figure.
import {
  garmentIllustration, ILLUSTRATED_TEMPLATES, type FinishedRecord, type GarmentInput, type GarmentIssue, type IllustrationAnswer,
} from '../garment';
import { jacketScene } from '../garment/illustration/jacket-scene';
import { buildRequest } from './request';
import { stateEntry, stateTemplate, typedInchesOf, type PatternMakerState } from './state';

export const UNCHECKED: GarmentIssue = {
  severity: 'error', code: 'unchecked', fields: ['gauge'], params: {}, message: "We couldn't check these numbers. Check your gauge and lengths.",
};

export type Picture = Exclude<IllustrationAnswer, { status: 'error' }>;

/** The last good picture per garment and view, shown while the current one is missing. */
export class PictureMemory {
  private readonly kept = new Map<string, Picture>();
  remember(engineId: string, view: string, picture: Picture): void {
    this.kept.set(`${engineId}|${view}`, picture);
  }
  recall(engineId: string, view: string): Picture | null {
    return this.kept.get(`${engineId}|${view}`) ?? null;
  }
}

export interface LiveChecks {
  request: GarmentInput;
  errors: GarmentIssue[];
  warnings: GarmentIssue[];
  pictures: Partial<Record<'front' | 'back', Picture>>;
  /** A kept picture stands in for a missing one. */
  stale: boolean;
  finished: FinishedRecord | null;
  /** The numbers on the figure: the size's defaults with typed positive values. */
  numbers: Record<string, number>;
}

function validation(state: PatternMakerState, request: GarmentInput): { errors: GarmentIssue[]; warnings: GarmentIssue[] } {
  const template = stateTemplate(state);
  try {
    const answer = template.validate!(request);
    return { errors: [...answer.errors], warnings: [...answer.warnings] };
  } catch {
    return { errors: [UNCHECKED], warnings: [] };
  }
}

/** The men's jacket is drawn as a worn scene from its geometry; the others from their illustrations. */
const SCENES: Readonly<Record<string, (request: GarmentInput, view: 'front' | 'back') => Picture | null>> = { 'varsity-jacket-mens': jacketScene };
const hasPicture = (engineId: string) => ILLUSTRATED_TEMPLATES.includes(engineId) || Object.hasOwn(SCENES, engineId);

function pictureOf(engineId: string, request: GarmentInput, view: 'front' | 'back'): Picture | null {
  if (!hasPicture(engineId)) return null;
  try {
    if (Object.hasOwn(SCENES, engineId)) return SCENES[engineId]!(request, view);
    const answer = garmentIllustration(engineId, request, { view });
    return answer.status === 'error' ? null : answer;
  } catch {
    return null;
  }
}

export function liveChecks(state: PatternMakerState, memory: PictureMemory): LiveChecks {
  const entry = stateEntry(state);
  const template = stateTemplate(state);
  const request = buildRequest(state);
  const { errors, warnings } = validation(state, request);
  const views: ('front' | 'back')[] = ['front'];
  if (entry.views.includes('back') && state.view === 'back') views.push('back');
  const pictures: LiveChecks['pictures'] = {};
  let stale = false;
  for (const view of views) {
    const fresh = errors.length === 0 ? pictureOf(state.engineId, request, view) : null;
    if (fresh) {
      memory.remember(state.engineId, view, fresh);
      pictures[view] = fresh;
      continue;
    }
    const kept = memory.recall(state.engineId, view);
    if (kept) {
      pictures[view] = kept;
      stale = true;
    }
  }
  let finished: FinishedRecord | null = null;
  const drawn = Object.keys(pictures).length > 0 && !stale;
  if (errors.length === 0 && (drawn || !hasPicture(state.engineId))) {
    try {
      finished = template.finishedMeasurements?.(request) ?? null;
    } catch {
      finished = null;
    }
  }
  const numbers: Record<string, number> = { ...template.prefill(state.size) };
  for (const n of entry.numbers) {
    const v = n.field === 'age' ? Number(state.typed.age) : typedInchesOf(state, n.field);
    if (typeof v === 'number' && Number.isFinite(v) && v > 0) numbers[n.field] = v;
  }
  return { request, errors, warnings, pictures, stale, finished, numbers };
}

/** The errors the measure step shows: at most two, gauge errors in swatch mode only once the swatch was edited or flagged. */
export function shownErrors(state: PatternMakerState, errors: readonly GarmentIssue[]): GarmentIssue[] {
  const hidden = (e: GarmentIssue) =>
    state.gaugeMode === 'swatch' && e.fields.includes('gauge') && e.code !== 'unchecked' && !state.swatchEdited && !state.flagged.includes('gauge');
  return errors.filter((e) => !hidden(e)).slice(0, 2);
}
