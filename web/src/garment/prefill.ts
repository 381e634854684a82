/** The default measurements a size pre-fills, per template. */
import {
  MENS_CARDIGAN_BODY, MENS_JACKET_BODY, MENS_PULLOVER_BODY, dressDefaults, hatDefaults, hoodieDefaults, kidsDefaults, mensDefaults, overallsDefaults,
  pantsDefaults, ponchoDefaults, rowOf, scarfDefaults, skirtDefaults, womensCardiganDefaults, womensDefaults, UnknownSizeError,
} from './sizes';

type Prefill = (size: string) => Record<string, number>;

/** A prefill that also refuses sizes the template does not offer (the tables may hold more). */
const offered = (sizes: readonly string[], fill: Prefill): Prefill => (size) => {
  if (typeof size !== 'string' || !sizes.includes(size)) throw new UnknownSizeError(String(size));
  return fill(size);
};

export function prefillFor(id: string, sizes: readonly string[]): Prefill {
  const table: Record<string, Prefill> = {
    'varsity-jacket-mens': (s) => mensDefaults(MENS_JACKET_BODY, s),
    'pullover-sweater-mens': (s) => mensDefaults(MENS_PULLOVER_BODY, s),
    'cardigan-mens': (s) => mensDefaults(MENS_CARDIGAN_BODY, s),
    'cardigan-mens-hood': (s) => ({ ...mensDefaults(MENS_CARDIGAN_BODY, s), head: 23, crownToNeck: 12 }),
    'cardigan-womens': womensCardiganDefaults,
    'varsity-jacket-womens': womensDefaults,
    'varsity-jacket-kids': kidsDefaults,
    'pullover-sweater-kids': kidsDefaults,
    'pullover-sweater-kids-newborn': kidsDefaults,
    'beanie-hat': hatDefaults,
    'slouchy-hat': hatDefaults,
    'earflap-hat': hatDefaults,
    scarf: (s) => scarfDefaults('scarf', s),
    infinity: (s) => scarfDefaults('infinity', s),
    wrap: (s) => scarfDefaults('wrap', s),
    'poncho-two-rectangle-kids': (s) => ponchoDefaults('kids', s),
    'poncho-two-rectangle-womens': (s) => ponchoDefaults('womens', s),
    'poncho-two-rectangle-mens': (s) => ponchoDefaults('mens', s),
    'poncho-circular-kids': (s) => ponchoDefaults('kids', s),
    'poncho-circular-womens': (s) => ponchoDefaults('womens', s),
    'poncho-circular-mens': (s) => ponchoDefaults('mens', s),
    'lounge-pants-adult': (s) => pantsDefaults(false, s),
    'lounge-pants-kids': (s) => pantsDefaults(true, s),
    'skirt-womens': (s) => skirtDefaults(false, s),
    'skirt-girls': (s) => skirtDefaults(true, s),
    'fit-flare-dress-womens': (s) => dressDefaults(false, s),
    'fit-flare-dress-girls': (s) => dressDefaults(true, s),
    'overalls-adult': (s) => overallsDefaults(false, s),
    'overalls-kids': (s) => overallsDefaults(true, s),
    'zip-hood-hoodie': hoodieDefaults,
  };
  return offered(sizes, rowOf(table, id));
}
