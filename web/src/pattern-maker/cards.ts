// The garment step's cards, their groups, and the engine a card and audience
// (and style) lead to.
import { garmentTemplate, type GarmentTemplate } from '../garment';
import { WIZARD_ENTRIES, type Audience, type CardId, type WizardEntry } from './entries';

export type CardIcon = 'jacket' | 'pullover' | 'cardigan' | 'hat' | 'scarf' | 'poncho' | 'pants' | 'skirt' | 'dress' | 'overalls';
export type CardGroup = 'tops' | 'bottoms' | 'accessories' | 'garments' | 'soon';

export interface CardDef {
  id: CardId;
  icon: CardIcon;
  audiences: readonly Audience[];
  styles: readonly string[];
}

export const CARDS: readonly CardDef[] = [
  { id: 'varsity', icon: 'jacket', audiences: ['mens', 'womens', 'childrens'], styles: [] },
  { id: 'pullover', icon: 'pullover', audiences: ['mens', 'womens', 'childrens'], styles: [] },
  { id: 'cardigan', icon: 'cardigan', audiences: ['mens', 'womens', 'childrens'], styles: ['vNeck', 'hood'] },
  { id: 'hat', icon: 'hat', audiences: ['everyone'], styles: ['beanie', 'slouchy', 'earflap'] },
  { id: 'scarf', icon: 'scarf', audiences: ['everyone'], styles: ['scarf', 'infinity', 'wrap'] },
  { id: 'poncho', icon: 'poncho', audiences: ['mens', 'womens', 'childrens'], styles: ['twoRectangle', 'circular'] },
  { id: 'pants', icon: 'pants', audiences: ['adults', 'childrens'], styles: [] },
  { id: 'skirt', icon: 'skirt', audiences: ['womens', 'childrens'], styles: [] },
  { id: 'dress', icon: 'dress', audiences: ['womens', 'childrens'], styles: [] },
  { id: 'overalls', icon: 'overalls', audiences: ['adults', 'childrens'], styles: [] },
  { id: 'zipHoodHoodie', icon: 'cardigan', audiences: ['adults'], styles: [] },
];

/** The order a card's default engine and the "Sizes included" lines follow. */
export const DEFAULT_AUDIENCE_ORDER: readonly Audience[] = ['mens', 'adults', 'everyone', 'womens', 'childrens'];
export const SIZES_AUDIENCE_ORDER: readonly Audience[] = ['mens', 'womens', 'adults', 'everyone', 'childrens'];
export const GROUP_ORDER: readonly CardGroup[] = ['tops', 'bottoms', 'accessories', 'garments', 'soon'];

export function cardDef(id: string): CardDef | null {
  return CARDS.find((c) => c.id === id) ?? null;
}

/** A template that drafts: offered and with an engine. */
export function availableTemplate(engineId: string): GarmentTemplate | null {
  const t = garmentTemplate(engineId);
  return t && t.status === 'available' && t.draft ? t : null;
}

/** The card's entries whose template is available, in the card's style order. */
export function availableEntries(card: CardDef): WizardEntry[] {
  const styleRank = (e: WizardEntry) => (e.style ? card.styles.indexOf(e.style) : 0);
  return WIZARD_ENTRIES.filter((e) => e.cardId === card.id && availableTemplate(e.engineId)).sort((a, b) => styleRank(a) - styleRank(b));
}

/** The engine for a card and audience: the asked style's, else the first; null when the card has none for that audience. */
export function engineFor(cardId: string, audience: Audience, style?: string): WizardEntry | null {
  const card = cardDef(cardId);
  if (!card) return null;
  const entries = availableEntries(card).filter((e) => e.audience === audience);
  return entries.find((e) => e.style === style) ?? entries[0] ?? null;
}

export function defaultEngine(cardId: string): WizardEntry | null {
  for (const audience of DEFAULT_AUDIENCE_ORDER) {
    const e = engineFor(cardId, audience);
    if (e) return e;
  }
  return null;
}

export function cardGroup(card: CardDef): CardGroup {
  if (!defaultEngine(card.id)) return 'soon';
  if (['jacket', 'pullover', 'cardigan', 'poncho'].includes(card.icon)) return 'tops';
  if (['pants', 'skirt', 'overalls'].includes(card.icon)) return 'bottoms';
  if (['hat', 'scarf'].includes(card.icon)) return 'accessories';
  return 'garments';
}

/** The cards in their groups, groups in order, empty groups left out. */
export function groupedCards(): { group: CardGroup; cards: CardDef[] }[] {
  return GROUP_ORDER.map((group) => ({ group, cards: CARDS.filter((c) => cardGroup(c) === group) })).filter((g) => g.cards.length > 0);
}

/** The available cards in the order they show, for the arrow keys. */
export function availableCardOrder(): CardDef[] {
  return groupedCards().filter((g) => g.group !== 'soon').flatMap((g) => g.cards);
}
