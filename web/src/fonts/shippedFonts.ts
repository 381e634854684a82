// The fonts shipped with the program: the measured catalogue (frozen at
// start) merged with how the font list presents them.

import SHIPPED_FILE_FACTS from './shippedFontFiles.json';

export type FontCategory = 'DISPLAY' | 'SANS_SERIF' | 'SERIF' | 'HANDWRITING';
export type FontGroup = 'stitching' | 'blocky' | 'serif' | 'script' | 'fun';

export interface ShippedFontRecord extends ShippedFileFacts {
  id: string;
  family: string;
  dir: string;
  /** File names; a font whose file cannot be shipped has none and loads as "missing". */
  files: { regular: string | null; bold?: string };
  licence: 'OFL-1.1' | 'Apache-2.0';
  licenceFile: 'OFL.txt' | 'LICENSE.txt';
  reservedFontNames: string[];
  category: FontCategory;
  capHeightUnits: number;
  unitsPerEm: number;
  grid: { unitsPerCell: number; capCells: number } | null;
  realBold: boolean;
  capitalsOnly: boolean;
  measuredMinRows: number;
  minReadableRows: number;
}

/** What the shipped files say of themselves, recorded by the build (empty for a font without a file). */
export interface ShippedFileFacts {
  copyright: string;
  designer: string;
  version: string;
  /** The npm package and version the files come from. */
  source: string;
  /** By file name. */
  bytes: Record<string, number>;
  sha256: Record<string, string>;
}

export interface FontPresentation {
  id: string;
  dir: string;
  licenceDir: 'ofl' | 'apache';
  group: FontGroup;
  tags: string[];
}

export type ShippedFont = ShippedFontRecord & FontPresentation;

const NO_FILE_FACTS: ShippedFileFacts = { copyright: '', designer: '', version: '', source: '', bytes: {}, sha256: {} };
const FILE_FACTS = SHIPPED_FILE_FACTS as Readonly<Record<string, ShippedFileFacts>>;

export const MEASURED_RANGE = { min: 5, max: 26 } as const;

type Row = [
  key: string, family: string, group: FontGroup, category: FontCategory, bold: boolean, licence: 'OFL-1.1' | 'Apache-2.0',
  cap: number, upm: number, grid: [number, number] | null, realBold: boolean, capitalsOnly: boolean, measured: number, readable: number, tags: string[],
];

const STITCHING_TAGS = ['sporty', 'team', 'knit', 'pixel', 'jersey'];
const JACQUARD_TAGS = ['needlepoint', 'sampler', 'victorian', 'knit', 'fancy'];

// prettier-ignore
const ROWS: Row[] = [
  ['jersey10', 'Jersey 10', 'stitching', 'DISPLAY', false, 'OFL-1.1', 750, 1400, [75, 10], false, false, 7, 10, STITCHING_TAGS],
  ['jersey15', 'Jersey 15', 'stitching', 'DISPLAY', false, 'OFL-1.1', 750, 1350, [50, 15], false, false, 9, 15, STITCHING_TAGS],
  ['jacquardabastarda9', 'Jacquarda Bastarda 9', 'stitching', 'DISPLAY', false, 'OFL-1.1', 720, 1040, [80, 9], false, false, 11, 9, ['blackletter', 'gothic', 'sampler', 'heirloom', 'knit']],
  ['jacquard12', 'Jacquard 12', 'stitching', 'DISPLAY', false, 'OFL-1.1', 720, 1260, [60, 12], false, false, 15, 12, JACQUARD_TAGS],
  ['jacquard24', 'Jacquard 24', 'stitching', 'DISPLAY', false, 'OFL-1.1', 750, 1290, [30, 25], false, false, 18, 25, [...JACQUARD_TAGS, 'large']],
  ['pixelifysans', 'Pixelify Sans', 'blocky', 'DISPLAY', false, 'OFL-1.1', 631, 1000, null, true, false, 7, 7, ['pixel', 'friendly', 'game']],
  ['silkscreen', 'Silkscreen', 'blocky', 'DISPLAY', true, 'OFL-1.1', 625, 1000, [125, 5], true, true, 5, 5, ['pixel', 'tiny', 'small', 'capitals']],
  ['tiny5', 'Tiny5', 'blocky', 'SANS_SERIF', false, 'OFL-1.1', 640, 1024, [128, 5], false, false, 5, 5, ['pixel', 'tiny', 'small', 'date']],
  ['fredoka', 'Fredoka', 'blocky', 'SANS_SERIF', false, 'OFL-1.1', 688, 1000, null, true, false, 8, 8, ['bubbly', 'rounded', 'baby', 'soft', 'cute']],
  ['archivoblack', 'Archivo Black', 'blocky', 'SANS_SERIF', false, 'OFL-1.1', 688, 1000, null, false, false, 10, 10, ['heavy', 'bold', 'strong']],
  ['anton', 'Anton', 'blocky', 'DISPLAY', false, 'OFL-1.1', 1760, 2048, null, false, false, 11, 11, ['condensed', 'narrow', 'tall', 'heavy']],
  ['rubik', 'Rubik', 'blocky', 'SANS_SERIF', false, 'OFL-1.1', 700, 1000, null, true, false, 8, 8, ['rounded', 'soft', 'friendly']],
  ['bungee', 'Bungee', 'blocky', 'DISPLAY', false, 'OFL-1.1', 720, 1000, null, false, true, 7, 7, ['sign', 'block', 'capitals', 'street']],
  ['graduate', 'Graduate', 'serif', 'SERIF', false, 'OFL-1.1', 750, 1000, null, false, false, 7, 7, ['varsity', 'college', 'team', 'slab', 'letterman']],
  ['alfaslabone', 'Alfa Slab One', 'serif', 'DISPLAY', false, 'OFL-1.1', 778, 1000, null, false, false, 9, 9, ['slab', 'heavy', 'poster']],
  ['youngserif', 'Young Serif', 'serif', 'SERIF', false, 'OFL-1.1', 750, 1000, null, false, false, 11, 11, ['soft', 'classic', 'book']],
  ['pacifico', 'Pacifico', 'script', 'HANDWRITING', false, 'OFL-1.1', 847, 1000, null, false, false, 11, 11, ['cursive', 'brush', 'handwriting', 'surf']],
  ['lobster', 'Lobster', 'script', 'DISPLAY', false, 'OFL-1.1', 750, 1000, null, false, false, 17, 17, ['cursive', 'christmas', 'retro', 'handwriting']],
  ['satisfy', 'Satisfy', 'script', 'HANDWRITING', false, 'Apache-2.0', 751, 1024, null, false, false, 13, 13, ['cursive', 'handwriting', 'elegant', 'thin']],
  ['luckiestguy', 'Luckiest Guy', 'fun', 'DISPLAY', false, 'Apache-2.0', 1442, 2048, null, false, true, 9, 9, ['comic', 'kids', 'chunky', 'cartoon']],
  ['chewy', 'Chewy', 'fun', 'DISPLAY', false, 'Apache-2.0', 753, 1024, null, false, false, 5, 5, ['bubbly', 'kids', 'playful', 'hand-cut']],
];

const RESERVED: Record<string, string[]> = { graduate: ['Graduate'], alfaslabone: ['Alfa Slab'], lobster: ['Lobster'] };
// No package carries this family's file, so its record has none.
const UNSHIPPABLE = new Set(['jacquardabastarda9']);

const fileStem = (family: string) => family.replace(/ /g, '');

export const SHIPPED_FONT_CATALOGUE: readonly ShippedFontRecord[] = ROWS.map((r) => ({
  id: `google:${r[0]}`,
  family: r[1],
  dir: r[0],
  files: {
    regular: UNSHIPPABLE.has(r[0]) ? null : `${fileStem(r[1])}-Regular.ttf`,
    ...(r[4] ? { bold: `${fileStem(r[1])}-Bold.ttf` } : {}),
  },
  licence: r[5],
  licenceFile: r[5] === 'OFL-1.1' ? 'OFL.txt' : 'LICENSE.txt',
  reservedFontNames: RESERVED[r[0]] ?? [],
  category: r[3],
  capHeightUnits: r[6],
  unitsPerEm: r[7],
  grid: r[8] ? { unitsPerCell: r[8][0], capCells: r[8][1] } : null,
  realBold: r[9],
  capitalsOnly: r[10],
  measuredMinRows: r[11],
  minReadableRows: r[12],
  ...(FILE_FACTS[`google:${r[0]}`] ?? NO_FILE_FACTS),
}));

export const SHIPPED_FONT_PRESENTATION: readonly FontPresentation[] = ROWS.map((r) => ({
  id: `google:${r[0]}`,
  dir: r[0],
  licenceDir: r[5] === 'OFL-1.1' ? 'ofl' : 'apache',
  group: r[2],
  tags: r[13],
}));

/** Merges the two lists; a presented font without a measured record stops the start. */
export function buildShippedFonts(catalogue: readonly ShippedFontRecord[], presentation: readonly FontPresentation[]): ReadonlyMap<string, ShippedFont> {
  const measured = new Map(catalogue.map((r) => [r.id, r]));
  const fonts = new Map<string, ShippedFont>();
  for (const p of presentation) {
    const record = measured.get(p.id);
    if (!record) throw new Error(`bundled font ${p.id} has not been measured (run measure:fonts)`);
    fonts.set(p.id, Object.freeze({ ...record, ...p }));
  }
  return fonts;
}
