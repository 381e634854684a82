// The home page's card pictures: sample charts drawn by our renderer
// (scripts/card-pictures.mjs). The build refuses to run without any of them.
import blankgrid from './pictures/blankgrid.webp';
import crochet from './pictures/crochet.webp';
import crossstitch from './pictures/crossstitch.webp';
import fromphoto from './pictures/fromphoto.webp';
import knit from './pictures/knit.webp';
import patternmaker from './pictures/patternmaker.webp';
import portrait from './pictures/portrait.webp';

export const CARD_PICTURES: Readonly<Record<string, string>> = Object.freeze({
  crochet,
  knit,
  crossstitch,
  blankgrid,
  fromphoto,
  portrait,
  patternmaker,
});
