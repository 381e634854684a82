// The garment cards' pictures: each look's garment drawn by our own picture code
// (scripts/garment-card-pictures.mjs).
import beanie from './pictures/beanie.webp';
import cardigan_mens from './pictures/cardigan-mens.webp';
import dress from './pictures/dress.webp';
import earflap_hat from './pictures/earflap-hat.webp';
import infinity_scarf from './pictures/infinity-scarf.webp';
import lounge_pants_adult from './pictures/lounge-pants-adult.webp';
import lounge_pants_kids from './pictures/lounge-pants-kids.webp';
import overalls from './pictures/overalls.webp';
import poncho_circle from './pictures/poncho-circle.webp';
import poncho_kids from './pictures/poncho-kids.webp';
import poncho_two_panel from './pictures/poncho-two-panel.webp';
import pullover_kids from './pictures/pullover-kids.webp';
import pullover_mens from './pictures/pullover-mens.webp';
import scarf from './pictures/scarf.webp';
import skirt from './pictures/skirt.webp';
import slouchy_hat from './pictures/slouchy-hat.webp';
import varsity_jacket from './pictures/varsity-jacket.webp';
import varsity_kids from './pictures/varsity-kids.webp';
import varsity_womens from './pictures/varsity-womens.webp';
import wrap from './pictures/wrap.webp';
import zipHoodHoodie from './pictures/zipHoodHoodie.webp';

export const LOOK_PICTURES: Readonly<Record<string, string>> = Object.freeze({
  'beanie': beanie,
  'cardigan-mens': cardigan_mens,
  'dress': dress,
  'earflap-hat': earflap_hat,
  'infinity-scarf': infinity_scarf,
  'lounge-pants-adult': lounge_pants_adult,
  'lounge-pants-kids': lounge_pants_kids,
  'overalls': overalls,
  'poncho-circle': poncho_circle,
  'poncho-kids': poncho_kids,
  'poncho-two-panel': poncho_two_panel,
  'pullover-kids': pullover_kids,
  'pullover-mens': pullover_mens,
  'scarf': scarf,
  'skirt': skirt,
  'slouchy-hat': slouchy_hat,
  'varsity-jacket': varsity_jacket,
  'varsity-kids': varsity_kids,
  'varsity-womens': varsity_womens,
  'wrap': wrap,
  'zipHoodHoodie': zipHoodHoodie,
});
