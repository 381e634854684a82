// A garment card shown as a ready-made template: its default garment at its
// default size, drawn and drafted by the wizard's own machinery, so the
// picture, the measurements and the pieces are the ones "Make it" leads to.
import { draftGarmentAsWorn, type GarmentGauge } from '../garment';
import { cardDef, defaultEngine } from './cards';
import { liveChecks, PictureMemory, type Picture } from './checks';
import type { CardId, MeasureNumber } from './entries';
import { colourOfSection } from './parts';
import { createState, stateEntry, stateTemplate, type PatternMakerState } from './state';

export interface PremiumPiece {
  /** The piece's own name as the draft writes it. */
  name: string;
  qty: number;
  cols: number;
  rows: number;
}

export interface PremiumTemplate {
  cardId: CardId;
  engineId: string;
  state: PatternMakerState;
  /** The front picture at the default size; null when the garment has none. */
  picture: Picture | null;
  gauge: GarmentGauge;
  /** The measurement table: the numbers the wizard asks for, one row per size (inches). */
  numbers: readonly MeasureNumber[];
  sizes: { size: string; values: (number | null)[] }[];
}

/** The card's default garment as a template; null for a card with nothing to make yet. */
export function premiumTemplate(cardId: string): PremiumTemplate | null {
  const card = cardDef(cardId);
  const entry = card ? defaultEngine(card.id) : null;
  if (!card || !entry) return null;
  const state = createState(entry.engineId);
  const template = stateTemplate(state);
  let picture: Picture | null = null;
  try {
    picture = liveChecks(state, new PictureMemory()).pictures.front ?? null;
  } catch {
    picture = null;
  }
  const numbers = stateEntry(state).numbers.filter((n) => n.field !== 'age');
  const sizes = template.sizes.map((size) => {
    const prefill = template.prefill(size);
    return { size, values: numbers.map((n) => (Number.isFinite(prefill[n.field]) ? prefill[n.field]! : null)) };
  });
  return { cardId: card.id, engineId: entry.engineId, state, picture, gauge: template.defaultGauge, numbers, sizes };
}

/** The pieces of the template's garment at its default size, drafted as the wizard drafts them; empty when it cannot be drafted. */
export function premiumPieces(premium: PremiumTemplate): PremiumPiece[] {
  try {
    const { state } = premium;
    const checks = liveChecks(state, new PictureMemory());
    if (checks.errors.length > 0) return [];
    const drafted = draftGarmentAsWorn(stateTemplate(state), checks.request, state.colors);
    return drafted.patterns.pieces.map(({ piece, pattern }) => ({
      name: (pattern.extensions['quillora.patternMaker'] as { pieceName?: string } | undefined)?.pieceName ?? piece.id,
      qty: piece.qty,
      cols: piece.cols,
      rows: piece.rows,
    }));
  } catch {
    return [];
  }
}

/** The colour the picture paints a section in: its own, else the body's, else grey. */
export function premiumColourOf(state: PatternMakerState): (section: string) => string {
  return (section) => colourOfSection(state, section)?.hex ?? colourOfSection(state, 'body')?.hex ?? '#808080';
}
