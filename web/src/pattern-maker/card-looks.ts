// Which picture a garment card shows: a look per card, chosen by the current
// entry's audience and style (the card's default entry for the other cards),
// with the garment it is drawn from, its ground colour and its text.
import type { WizardEntry } from './entries';

export interface CardLook {
  slug: string;
  /** The garment the picture is drawn from, in its default size and colours. */
  engineId: string;
  ground: string;
}

const DEFAULT_GROUND = '#ecddce';
const GROUNDS: Readonly<Record<string, string>> = { 'varsity-jacket': '#ecddce', dress: '#f9e7d6', zipHoodHoodie: '#fee3d1' };

/** Every look and the garment drawn for it. */
export const LOOK_ENGINES: Readonly<Record<string, string>> = {
  'varsity-jacket': 'varsity-jacket-mens', 'varsity-womens': 'varsity-jacket-womens', 'varsity-kids': 'varsity-jacket-kids',
  'pullover-mens': 'pullover-sweater-mens', 'pullover-kids': 'pullover-sweater-kids', 'cardigan-mens': 'cardigan-mens',
  beanie: 'beanie-hat', 'slouchy-hat': 'slouchy-hat', 'earflap-hat': 'earflap-hat',
  scarf: 'scarf', 'infinity-scarf': 'infinity', wrap: 'wrap',
  'poncho-kids': 'poncho-two-rectangle-kids', 'poncho-two-panel': 'poncho-two-rectangle-womens', 'poncho-circle': 'poncho-circular-womens',
  'lounge-pants-adult': 'lounge-pants-adult', 'lounge-pants-kids': 'lounge-pants-kids',
  skirt: 'skirt-womens', dress: 'fit-flare-dress-womens', overalls: 'overalls-adult', zipHoodHoodie: 'zip-hood-hoodie',
};

function slugOf(cardId: string, audience: string, style: string | undefined): string {
  const kids = audience === 'childrens';
  switch (cardId) {
    case 'varsity': return audience === 'womens' ? 'varsity-womens' : kids ? 'varsity-kids' : 'varsity-jacket';
    case 'pullover': return kids ? 'pullover-kids' : 'pullover-mens';
    case 'cardigan': return 'cardigan-mens';
    case 'hat': return style === 'slouchy' ? 'slouchy-hat' : style === 'earflap' ? 'earflap-hat' : 'beanie';
    case 'scarf': return style === 'wrap' ? 'wrap' : style === 'infinity' ? 'infinity-scarf' : 'scarf';
    case 'poncho': return kids ? 'poncho-kids' : style === 'twoRectangle' ? 'poncho-two-panel' : 'poncho-circle';
    case 'pants': return kids ? 'lounge-pants-kids' : 'lounge-pants-adult';
    default: return cardId;
  }
}

/** The look of a card: by the entry's audience and style when it is this card's entry. */
export function cardLook(cardId: string, entry: Pick<WizardEntry, 'cardId' | 'audience' | 'style'> | null): CardLook | null {
  const slug = slugOf(cardId, entry?.audience ?? '', entry?.style);
  if (!Object.hasOwn(LOOK_ENGINES, slug)) return null;
  return { slug, engineId: LOOK_ENGINES[slug]!, ground: Object.hasOwn(GROUNDS, slug) ? GROUNDS[slug]! : DEFAULT_GROUND };
}

/** The picture's text: the men's jacket keeps the card's own key. */
export const lookAltKey = (slug: string): string => (slug === 'varsity-jacket' ? 'pm.garment.varsity.alt' : `pm.garment.img.${slug}.alt`);
