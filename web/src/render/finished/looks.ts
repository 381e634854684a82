/** The finished looks: what each craft's stitch looks like and how its squares are laid. */

export type LookName = 'cross' | 'crochet' | 'rowModel' | 'c2c' | 'filet' | 'granny' | 'knit' | 'bead' | 'beadUpright' | 'drill' | 'weave';
export type RowStitch = 'sc' | 'hdc';
export type Turned = 'left' | 'right' | null;
export type Ground = 'fabric' | 'under' | 'plain' | 'loom' | 'adhesive' | 'warp';

export interface LookDefinition {
  variants: number;
  orientations: number;
  rowOrder: 'topDown' | 'bottomUp';
  ground: Ground;
  drawsEmpty: boolean;
  tints: readonly number[];
}

const ONE_TINT = [1] as const;

export const LOOKS: Readonly<Record<LookName, LookDefinition>> = {
  cross: { variants: 6, orientations: 1, rowOrder: 'topDown', ground: 'fabric', drawsEmpty: false, tints: ONE_TINT },
  crochet: { variants: 6, orientations: 1, rowOrder: 'topDown', ground: 'under', drawsEmpty: false, tints: ONE_TINT },
  rowModel: { variants: 4, orientations: 2, rowOrder: 'bottomUp', ground: 'under', drawsEmpty: false, tints: [0.95, 1, 1.05] },
  c2c: { variants: 6, orientations: 2, rowOrder: 'topDown', ground: 'under', drawsEmpty: false, tints: ONE_TINT },
  filet: { variants: 4, orientations: 2, rowOrder: 'topDown', ground: 'plain', drawsEmpty: true, tints: ONE_TINT },
  granny: { variants: 4, orientations: 1, rowOrder: 'topDown', ground: 'under', drawsEmpty: false, tints: ONE_TINT },
  knit: { variants: 6, orientations: 1, rowOrder: 'bottomUp', ground: 'under', drawsEmpty: false, tints: ONE_TINT },
  bead: { variants: 6, orientations: 1, rowOrder: 'topDown', ground: 'loom', drawsEmpty: false, tints: ONE_TINT },
  beadUpright: { variants: 6, orientations: 1, rowOrder: 'topDown', ground: 'plain', drawsEmpty: false, tints: ONE_TINT },
  drill: { variants: 8, orientations: 1, rowOrder: 'topDown', ground: 'adhesive', drawsEmpty: false, tints: ONE_TINT },
  weave: { variants: 4, orientations: 2, rowOrder: 'topDown', ground: 'warp', drawsEmpty: false, tints: ONE_TINT },
};

/** The look a craft is drawn with; the row model for every crochet craft but tunisian. */
export function lookForCraft(craft: string | undefined): LookName {
  switch (craft) {
    case undefined: case 'crossStitch': return 'cross';
    case 'c2c': return 'c2c';
    case 'filet': return 'filet';
    case 'grannyPixel': return 'granny';
    case 'knitStranded': case 'knitIntarsia': return 'knit';
    case 'beadLoom': case 'beadPeyote': return 'bead';
    case 'beadBrick': return 'beadUpright';
    case 'diamondPainting': return 'drill';
    case 'weaving': return 'weave';
    case 'tunisian': return 'crochet';
    default: return 'rowModel';
  }
}

const FAMILY_ORDER: readonly LookName[] = ['cross', 'crochet', 'c2c', 'filet', 'granny', 'knit', 'bead', 'beadUpright', 'drill', 'weave'];

/** The number that keys a look's masks in the caches. */
export function maskFamily(look: LookName, stitch: RowStitch = 'sc', turned: Turned = null): number {
  if (look !== 'rowModel') return FAMILY_ORDER.indexOf(look);
  return (stitch === 'hdc' ? 21 : 20) + (turned === 'left' ? 2 : turned === 'right' ? 4 : 0);
}

/** Which of the look's orientations a square takes. */
export function orientationOf(look: LookName, col: number, row: number, cols: number, rows: number, empty: boolean, turned: Turned): number {
  switch (look) {
    case 'rowModel':
      if (turned) return (turned === 'left' ? cols - 1 - col : col) & 1;
      return (rows - 1 - row) & 1;
    case 'c2c': case 'weave': return (col + row) & 1;
    case 'filet': return empty ? 1 : 0;
    default: return 0;
  }
}

export const rowStitchOf = (value: string | undefined): RowStitch => (value === 'hdc' ? 'hdc' : 'sc');
