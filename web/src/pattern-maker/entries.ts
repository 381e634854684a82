// The wizard's entry for each garment template: which card and audience it
// belongs to, its colour parts, numbered measurements, options, finished rows
// and piece tags. The newborn pullover has none: it shows as a coming-soon
// size of the children's pullover.

export type Audience = 'mens' | 'womens' | 'childrens' | 'adults' | 'everyone';
export type CardId = 'varsity' | 'pullover' | 'cardigan' | 'hat' | 'scarf' | 'poncho' | 'pants' | 'skirt' | 'dress' | 'overalls' | 'zipHoodHoodie';

export interface ColourPart {
  id: string;
  sections: readonly string[];
  /** Shown only when this holds for the options and size. */
  when?: (options: Readonly<Record<string, unknown>>, size: string) => boolean;
}

export interface MeasureNumber {
  n: number;
  field: string;
  shapes: string;
  estimated?: boolean;
  group?: 'bust';
}

export type EntryOption =
  | { id: string; kind: 'toggle'; initial: boolean }
  | { id: string; kind: 'choice'; choices: readonly string[]; initial: string }
  | { id: string; kind: 'text'; max: number; initial: string };

export interface FinishedRow {
  label: string;
  field: string;
  /** A second line: the value less `less` inches with its own label. */
  sub?: { label: string; field?: string; less?: number };
}

export interface AdjustDef {
  kind: 'body' | 'sleeve';
  label: string;
  /** The finished value the control shows. */
  field: string;
}

export interface WizardEntry {
  engineId: string;
  key: string;
  cardId: CardId;
  audience: Audience;
  style?: string;
  views: readonly ('front' | 'back')[];
  parts: readonly ColourPart[];
  adjusts: readonly AdjustDef[];
  numbers: readonly MeasureNumber[];
  placeField: string;
  options: readonly EntryOption[];
  finRows: readonly FinishedRow[];
  pieceTags: Readonly<Record<string, string>>;
  cups?: readonly string[];
  fitWords?: Readonly<Record<string, string>>;
  sizeWords?: boolean;
  soonSizes?: readonly string[];
  wide?: boolean;
  noLabelWarn?: boolean;
  /** Rows or rounds, for the gauge texts. */
  lines: 'rows' | 'rounds';
}

const p = (id: string, sections: readonly string[] = [id], when?: ColourPart['when']): ColourPart => ({ id, sections, ...(when ? { when } : {}) });
const num = (fields: readonly (string | [string, string, ('estimated' | 'bust')?, ('estimated' | 'bust')?])[]): MeasureNumber[] =>
  fields.map((f, i) => {
    const [field, shapes, a, b] = typeof f === 'string' ? [f, f] : f;
    const flags = [a, b];
    return { n: i + 1, field, shapes, ...(flags.includes('estimated') ? { estimated: true } : {}), ...(flags.includes('bust') ? { group: 'bust' as const } : {}) };
  });
const fin = (label: string, field: string, sub?: FinishedRow['sub']): FinishedRow => ({ label, field, ...(sub ? { sub } : {}) });
const SLEEVE_ADJUSTS: AdjustDef[] = [{ kind: 'body', label: 'body', field: 'J' }, { kind: 'sleeve', label: 'sleeve', field: 'G' }];
const TOP_ROWS = (around: string, aroundField: string): FinishedRow[] => [
  fin(around, aroundField), fin('long', 'J', { label: 'longSub', less: 0.75 }), fin('shoulders', 'C'), fin('sleeve', 'G', { label: 'sleeveSub', field: 'centreBackNeckToCuff' }),
];
const JACKET_PARTS = [p('body'), p('sleeves'), p('collar'), p('cuffs'), p('waistband'), p('stripes', ['stripeA', 'stripeB']), p('pockets')];
const MENS_TOP_NUMBERS = num([['chest', 'width'], ['hips', 'hipCheck'], ['crossBack', 'shoulders'], ['upperArm', 'check'], ['armholeDepth', 'armhole'], ['neckToWrist', 'sleeve']]);
const CARDIGAN_PARTS = [p('body'), p('sleeves'), p('hem'), p('cuffs'), p('frontBand'), p('pockets', ['pockets'], (o) => o.pockets !== false)];
const RIBS = { hem_rib: 'rib', cuff: 'rib', neckband: 'rib', waistband: 'rib', collar: 'rib' };
const HAT_FITS = { classic: 'standard', roomy: 'relaxed', snug: 'snug' };

const top = (e: Omit<WizardEntry, 'adjusts' | 'placeField' | 'lines'> & Partial<Pick<WizardEntry, 'adjusts' | 'placeField'>>): WizardEntry => ({
  adjusts: SLEEVE_ADJUSTS, placeField: 'chest', lines: 'rows', ...e,
});
const plain = (e: Omit<WizardEntry, 'lines'> & Partial<Pick<WizardEntry, 'lines'>>): WizardEntry => ({ lines: 'rows', ...e });

const hat = (engineId: string, key: string, style: string): WizardEntry => ({
  engineId, key, cardId: 'hat', audience: 'everyone', style, views: ['front'], lines: 'rounds',
  parts: key === 'earflap' ? [p('body'), p('earflaps'), p('edging')] : [p('body'), p('brim')],
  adjusts: [], numbers: num([['head', 'headSize']]), placeField: 'head',
  options: key === 'beanie'
    ? [{ id: 'brim', kind: 'choice', choices: ['ribbed', 'folded'], initial: 'ribbed' }, { id: 'crown', kind: 'choice', choices: ['flat', 'domed'], initial: 'flat' }]
    : [{ id: 'crown', kind: 'choice', choices: ['flat', 'domed'], initial: 'flat' }],
  finRows: [fin('aroundHead', 'B'), fin('tall', 'C'), key === 'earflap' ? fin('flap', 'I') : fin('brim', 'D')],
  pieceTags: { hat_brim: 'rib' },
  fitWords: key === 'slouchy' ? { classic: 'slouchy' } : HAT_FITS,
});

const scarf = (engineId: string, key: string, style: string): WizardEntry => ({
  engineId, key, cardId: 'scarf', audience: 'everyone', style, views: ['front'], lines: 'rows', sizeWords: true, wide: true,
  parts: [p('body')], adjusts: [],
  numbers: num([['width', 'width'], ['length', 'length'], ['height', 'heightCheck'], ...(style === 'infinity' ? [['head', 'loopCheck'] as [string, string]] : []), ['age', 'ageCheck']]),
  placeField: 'width', options: [],
  finRows: [fin('wide', 'A'), fin(style === 'infinity' ? 'loop' : 'scarfLong', 'B'), ...(style === 'infinity' ? [] : [fin('fringe', 'C')])],
  pieceTags: {},
});

const poncho = (engineId: string, audience: Audience, circular: boolean): WizardEntry => ({
  engineId, key: circular ? 'ponchoC' : 'ponchoR', cardId: 'poncho', audience, style: circular ? 'circular' : 'twoRectangle', views: ['front'],
  lines: circular ? 'rounds' : 'rows', wide: true, noLabelWarn: true,
  parts: [p('body'), circular ? p('neck', ['neck'], (o) => o.neckBand !== false) : p('neck')],
  adjusts: [{ kind: 'body', label: 'poncho', field: circular ? 'D' : 'H' }],
  numbers: num([['head', 'neckOpening'], ['crossBack', 'shoulders'], ['neckToWrist', 'drape'], ['backWaistLength', 'length'], ['chest', 'chestClear']]),
  placeField: 'chest',
  options: circular ? [{ id: 'neckBand', kind: 'toggle', initial: true }] : [],
  finRows: circular ? [fin('across', 'F'), fin('drop', 'D'), fin('neck', 'A')] : [fin('wide', 'E'), fin('long', 'H'), fin('neck', 'K')],
  pieceTags: {},
});

const PANTS_NUMBERS = num([['waist', 'waistband'], ['hip', 'seat'], ['rise', 'rise'], ['inseam', 'legLength'], ['thigh', 'thigh'], ['knee', 'knee'], ['ankle', 'cuff']]);
const pants = (engineId: string, audience: Audience): WizardEntry => plain({
  engineId, key: 'pants', cardId: 'pants', audience, views: ['front'],
  parts: [p('body'), p('casing'), p('cuffs'), ...(audience === 'adults' ? [p('drawstring', ['drawstring'], (o) => o.drawstring === true)] : [])],
  adjusts: [], numbers: PANTS_NUMBERS, placeField: 'hip',
  options: audience === 'adults' ? [{ id: 'drawstring', kind: 'toggle', initial: false }] : [],
  finRows: [fin('hip', 'C'), fin('waist', 'A'), fin('inseam', 'I_cuffed'), fin('outseam', 'outseam')],
  pieceTags: { front_left: 'mirror', back_right: 'mirror', cuff: 'rib' },
});

const skirt = (engineId: string, audience: Audience): WizardEntry => plain({
  engineId, key: 'skirt', cardId: 'skirt', audience, views: ['front', 'back'],
  parts: [p('body'), p('waistband')], adjusts: [{ kind: 'body', label: 'skirt', field: 'length' }],
  numbers: num([['waist', 'waistband'], ['hip', 'seat'], ['hipDepth', 'hipDepth', 'estimated']]), placeField: 'hip',
  options: [
    { id: 'skirtStyle', kind: 'choice', choices: ['aLine', 'tiered', 'pencil'], initial: 'aLine' },
    { id: 'skirtLength', kind: 'choice', choices: ['styleDefault', 'mini', 'knee', 'midi', 'maxi'], initial: 'styleDefault' },
  ],
  finRows: [fin('hip', 'hipCircumference'), fin('waist', 'waistCircumference'), fin('long', 'length')],
  pieceTags: { skirt_waistband: 'rib' },
});

const dress = (engineId: string, audience: Audience): WizardEntry => plain({
  engineId, key: 'dress', cardId: 'dress', audience, views: ['front', 'back'],
  parts: [p('body'), p('skirt'), p('neckband'), p('armbands')], adjusts: [],
  numbers: num([
    ['bust', 'width'], ['waist', 'waist'], ['hips', 'seat'], ['crossBack', 'shoulders'], ['armholeDepth', 'armhole'], ['backWaistLength', 'length'],
    ['skirtLength', 'skirtLength', 'estimated'], ['hipDepth', 'hipDepth', 'estimated'], ...(audience === 'womens' ? [['bustPointSpacing', 'apex', 'estimated', 'bust'] as [string, string, 'estimated', 'bust']] : []),
  ]),
  placeField: 'bust', options: [],
  finRows: [fin('bust', 'bustCircumference'), fin('waist', 'waistCircumference'), fin('hip', 'hipCircumference'), fin('long', 'J')],
  pieceTags: {}, ...(audience === 'womens' ? { cups: ['A', 'B', 'C', 'D'] } : {}),
});

const overalls = (engineId: string, audience: Audience): WizardEntry => plain({
  engineId, key: 'overalls', cardId: 'overalls', audience, views: ['front', 'back'],
  parts: [p('body'), p('waistband'), p('bib'), p('straps'), p('pockets'), p('cuffs')], adjusts: [],
  numbers: num([['waist', 'waist'], ['hip', 'seat'], ['rise', 'riseSeated'], ['inseam', 'legLength']]), placeField: 'hip', options: [],
  finRows: [fin('hip', 'hip'), fin('waistButtoned', 'waist'), fin('inseam', 'inseam'), fin('outseam', 'outseam'), fin('bibWidth', 'bibWidth'), fin('bibHeight', 'bibHeight')],
  pieceTags: { front_left: 'mirror', back_right: 'mirror', waistband_front: 'rib', waistband_back: 'rib', cuff: 'rib' },
});

export const WIZARD_ENTRIES: readonly WizardEntry[] = [
  top({
    engineId: 'varsity-jacket-mens', key: 'varsity', cardId: 'varsity', audience: 'mens', views: ['front', 'back'], parts: JACKET_PARTS,
    numbers: num([['chest', 'width'], ['waist', 'waistband'], ['hips', 'waistband'], ['crossBack', 'shoulders'], ['upperArm', 'check'], ['armholeDepth', 'armhole'], ['neckToWrist', 'sleeve']]),
    options: [], finRows: TOP_ROWS('aroundChest', 'chestCircumference'),
    pieceTags: { front_left: 'lapsOver', front_right: 'mirror', collar: 'rib', cuff: 'rib', waistband: 'rib' },
  }),
  top({
    engineId: 'varsity-jacket-womens', key: 'varsityW', cardId: 'varsity', audience: 'womens', views: ['front', 'back'], parts: JACKET_PARTS, placeField: 'bust',
    numbers: num([
      ['bust', 'width'], ['waist', 'waistband'], ['hips', 'waistband'], ['crossBack', 'shoulders'], ['upperArm', 'check'], ['armholeDepth', 'armhole'], ['neckToWrist', 'sleeve'],
      ['backWaistLength', 'length'], ['bustPointSpacing', 'apex', 'estimated', 'bust'],
    ]),
    options: [], finRows: TOP_ROWS('aroundBust', 'bustCircumference'), cups: ['A', 'B', 'C', 'D'],
    pieceTags: { front_right: 'mirror', ...RIBS },
  }),
  top({
    engineId: 'varsity-jacket-kids', key: 'varsityK', cardId: 'varsity', audience: 'childrens', views: ['front'],
    parts: JACKET_PARTS.map((x) => (x.id === 'pockets' ? p('pockets', ['pockets'], (o, size) => o.smallPockets === true || !['NB', '3M', '6M', '12M', '18M', '24M'].includes(size)) : x)),
    numbers: num([['chest', 'width'], ['waist', 'waistband'], ['hips', 'waistband'], ['crossBack', 'shoulders'], ['upperArm', 'check'], ['armholeDepth', 'armhole'], ['sleeveToUnderarm', 'sleeve'], ['backWaistLength', 'length']]),
    options: [], finRows: TOP_ROWS('aroundChest', 'chestCircumference'), pieceTags: { front_right: 'mirror', ...RIBS },
  }),
  top({
    engineId: 'pullover-sweater-mens', key: 'pullover', cardId: 'pullover', audience: 'mens', views: ['front'],
    parts: [p('body'), p('sleeves'), p('hem'), p('cuffs'), p('neckband')], numbers: MENS_TOP_NUMBERS, options: [],
    finRows: TOP_ROWS('aroundChest', 'chestCircumference'), pieceTags: { hem_rib: 'rib', cuff: 'rib', neckband: 'rib' },
  }),
  top({
    engineId: 'pullover-sweater-kids', key: 'pulloverK', cardId: 'pullover', audience: 'childrens', views: ['front'], soonSizes: ['NB'],
    parts: [p('body'), p('sleeves'), p('hem'), p('cuffs'), p('neckband')],
    numbers: num([['chest', 'width'], ['hips', 'hipCheck'], ['crossBack', 'shoulders'], ['upperArm', 'check'], ['armholeDepth', 'armhole'], ['sleeveToUnderarm', 'sleeve'], ['backWaistLength', 'length']]),
    options: [], finRows: TOP_ROWS('aroundChest', 'chestCircumference'),
    pieceTags: { hem_rib: 'rib', cuff: 'rib', neck_trim_front: 'rib', neck_trim_back: 'rib' },
  }),
  top({
    engineId: 'cardigan-mens', key: 'cardigan', cardId: 'cardigan', audience: 'mens', style: 'vNeck', views: ['front'], parts: CARDIGAN_PARTS, numbers: MENS_TOP_NUMBERS,
    options: [{ id: 'pockets', kind: 'toggle', initial: true }], finRows: TOP_ROWS('aroundChest', 'chestCircumference'),
    pieceTags: { front_right: 'mirror', hem_rib: 'rib', cuff: 'rib' },
  }),
  top({
    engineId: 'cardigan-mens-hood', key: 'cardiganHood', cardId: 'cardigan', audience: 'mens', style: 'hood', views: ['front', 'back'],
    parts: [...CARDIGAN_PARTS, p('hood'), p('hoodRim')],
    numbers: [...MENS_TOP_NUMBERS, { n: 7, field: 'head', shapes: 'headSize', estimated: true }, { n: 8, field: 'crownToNeck', shapes: 'hoodHeight', estimated: true }],
    options: [{ id: 'pockets', kind: 'toggle', initial: true }], finRows: TOP_ROWS('aroundChest', 'chestCircumference'),
    pieceTags: { front_right: 'mirror', hood_right: 'mirror', hem_rib: 'rib', cuff: 'rib', hood_rim: 'rib' },
  }),
  top({
    engineId: 'cardigan-womens', key: 'cardiganW', cardId: 'cardigan', audience: 'womens', style: 'vNeck', views: ['front', 'back'], placeField: 'bust',
    parts: [...CARDIGAN_PARTS, p('hood', ['hood'], (o) => o.hood === true), p('hoodRim', ['hoodRim'], (o) => o.hood === true)],
    numbers: num([
      ['bust', 'width'], ['waist', 'waist'], ['hips', 'hipCheck'], ['crossBack', 'shoulders'], ['upperArm', 'check'], ['armholeDepth', 'armhole'], ['neckToWrist', 'sleeve'],
      ['backWaistLength', 'length'], ['head', 'headSize', 'estimated'], ['crownToNeck', 'hoodHeight', 'estimated'],
    ]),
    options: [{ id: 'pockets', kind: 'toggle', initial: true }, { id: 'hood', kind: 'toggle', initial: false }],
    finRows: [fin('aroundBust', 'chestCircumference'), fin('waist', 'waistCircumference'), fin('hip', 'hipCircumference'), ...TOP_ROWS('aroundBust', 'chestCircumference').slice(1)],
    pieceTags: { front_right: 'mirror', hood_right: 'mirror', hem_rib: 'rib', cuff: 'rib', hood_rim: 'rib' },
  }),
  hat('beanie-hat', 'beanie', 'beanie'),
  hat('slouchy-hat', 'slouchy', 'slouchy'),
  hat('earflap-hat', 'earflap', 'earflap'),
  scarf('scarf', 'scarfPlain', 'scarf'),
  scarf('infinity', 'scarfInfinity', 'infinity'),
  scarf('wrap', 'scarfWrap', 'wrap'),
  poncho('poncho-two-rectangle-kids', 'childrens', false),
  poncho('poncho-two-rectangle-womens', 'womens', false),
  poncho('poncho-two-rectangle-mens', 'mens', false),
  poncho('poncho-circular-kids', 'childrens', true),
  poncho('poncho-circular-womens', 'womens', true),
  poncho('poncho-circular-mens', 'mens', true),
  pants('lounge-pants-adult', 'adults'),
  pants('lounge-pants-kids', 'childrens'),
  skirt('skirt-womens', 'womens'),
  skirt('skirt-girls', 'childrens'),
  dress('fit-flare-dress-womens', 'womens'),
  dress('fit-flare-dress-girls', 'childrens'),
  overalls('overalls-adult', 'adults'),
  overalls('overalls-kids', 'childrens'),
  top({
    engineId: 'zip-hood-hoodie', key: 'zipHoodHoodie', cardId: 'zipHoodHoodie', audience: 'adults', views: ['front', 'back'],
    parts: [
      p('body'), p('sleeves'), p('hood'), p('mask'), p('pockets'), p('hem'), p('cuffs'), p('stripes', ['stripeA', 'stripeB']), p('placket'),
      p('lettering', ['letteringFill', 'letteringOutline']),
    ],
    numbers: num([
      ['chest', 'width'], ['hips', 'bodyGirth'], ['upperArm', 'sleeveWidth'], ['armholeDepth', 'armhole'], ['neckToWrist', 'sleeve'], ['headCircumference', 'head'],
      ['backWaistLength', 'length'], ['maskHeight', 'mask'], ['eyeGap', 'eyeGap'],
    ]),
    adjusts: [],
    options: [
      { id: 'hoodUp', kind: 'toggle', initial: false },
      { id: 'letterChest', kind: 'text', max: 32, initial: '' }, { id: 'letterHood', kind: 'text', max: 32, initial: '' },
      { id: 'letterHoodBack', kind: 'text', max: 32, initial: '' }, { id: 'letterSleeve', kind: 'text', max: 32, initial: '' },
    ],
    finRows: [fin('aroundChest', 'chestCircumference'), fin('long', 'totalLength'), fin('sleeve', 'sleeveLength')],
    pieceTags: { front_right: 'mirror', mask_right: 'mirror', hood_right: 'mirror', hem_rib: 'rib', cuff: 'rib' },
  }),
];

export function wizardEntry(engineId: string): WizardEntry | null {
  return WIZARD_ENTRIES.find((e) => e.engineId === engineId) ?? null;
}
