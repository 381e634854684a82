/**
 * The English phrases of garment rows, US spellings (center, color). The UK
 * wording is the same table with the spellings changed (`toUkSpelling`); the
 * pattern maker's own texts build on this table.
 */
export const GARMENT_ROW_TEXT_US: Readonly<Record<string, string>> = {
  // Piece chart headers
  'header.worked': 'Worked {direction}.',
  'header.rowsOf': 'in rows of {scName} ({sc}), {terms} terms',
  'header.size': 'Chart: {cols} stitches × {rows} rows.',
  'header.gauge': 'Gauge: {stitches} sts and {rows} rows = 4 in. Make a swatch first and check yours.',
  'header.finished': 'Finished piece: about {width} in wide and {length} in long.',
  'header.oneColor': 'Worked in one color.',
  'header.stripSize': 'Strip: {cols} stitches × {rows} rows.',
  'header.roundSize': '{rounds} rounds, {stitches} stitches at the widest.',
  'header.ponchoRoundSize': '{rounds} rounds of double crochet.',
  'header.roundWorked': 'Worked in joined rounds.',
  'header.pantsRoundSize': '{rounds} rounds, {stitches} stitches around.',
  'header.openingRoundSize': 'Opening of {stitches} stitches.',

  // Names, leads and headings
  'name.joined': '{piece}, joined part',
  'lead.foundation': 'Foundation: {ch} {chains}.',
  'piece.heading': '{name} - {rows} ({sts})',
  'piece.row': 'Row {from}',
  'piece.rows': 'Rows {from}-{to}',
  'piece.sts': '{n} sts',
  'piece.stsRange': '{from}-{to} sts',

  // Whole rows
  'row.foundation': '{Sc} in 2nd {ch} from hook and in each {ch} across.',
  'row.foundationColors': '{Sc} in 2nd {ch} from hook and in each {ch} across, changing colors as you go: {runs}.',
  'row.blo': 'Work in the back loop only (BLO).',

  // Starts of a row
  'start.ch': '{Ch} {n}',
  'start.inc1': '{Ch} {n}, 2 {sc} in first st',
  'start.inc3': '{Ch} {n}, 3 {sc} in first st',
  'start.incN': '{Ch} {chain}, {sc} in 2nd {ch} from hook and in next {more}',
  'start.dec1': '{Ch} {n}, {sc} in first st, {sc2tog}',
  'start.bind1': '{Slst} in first st, {ch} {n}',
  'start.bind': '{Slst} in each of first {count} sts, {ch} {n}',

  // Middles of a row
  'mid.across': '{sc} in each st across',
  'mid.acrossColors': '{sc} in each st across in these colors: {runs}',
  'mid.toLastSt': '{sc} in each st to last st',
  'mid.toLastSts': '{sc} in each st to last {count} sts',
  'mid.then': 'then {words}',
  'mid.first': '{sc} in first {count} sts',
  'mid.next': '{sc} in next {count} sts',
  'mid.first1': '{sc} in first st',
  'mid.next1': '{sc} in next st',

  // Ends of a row
  'end.inc1': '2 {sc} in last st',
  'end.fsc': 'make {count} {fsc} at the end of the row',
  'end.dec1': '{sc2tog}, {sc} in last st',
  'end.fasten': 'Fasten off.',
  'end.keep': 'Do not fasten off.',
  'tail.colors': 'Colors, in the order worked: {runs}.',
  'tail.leave1': 'Turn, leaving last st unworked.',
  'tail.leave': 'Turn, leaving last {count} sts unworked.',

  // Counts and ranges
  'count.total': '({n} sts)',
  'count.number': '({n})',
  'range.rows': 'Rows {from}-{to}',
  'range.turn': '{Ch} {n}, ',
  'range.endTurn': ', turn',
  'range.repeat': 'Repeat Rows {from}-{to} until you have {rows} rows.',
  'range.repeatFromFoundation': 'Repeat Rows {from}-{to} until you have {rows} rows, counting the foundation row as Row {from}.',

  // Landmarks
  'landmark.underarm': 'Underarm: about {inches} in so far{ending}.',
  'landmark.armholeTop': 'Top of the armhole: about {inches} in so far{ending}.',
  'landmark.knee': 'Knee: about {inches} in so far{ending}.',
  'landmark.fork': 'Fork of the legs: about {inches} in so far{ending}.',
  'landmark.seat': 'Seat: about {inches} in so far{ending}.',
  'landmark.backRise': 'Back rise: about {inches} in so far{ending}.',
  'landmark.ending': ', ending on a {side} row',
  'landmark.last': 'About {inches} in long{ending}.',
  'landmark.stripLast': 'The strip is about {inches} in long{ending}.',

  // Notes, colours and glossary
  'colors.line': '{name} - {count}',
  'colors.count': '{n} stitches',
  'colors.heading': 'Colors',
  'gloss.sc2tog': 'single crochet 2 together (decrease)',
  'gloss.blo': 'back loop only',

  // Hat crowns, earflaps and edge rounds
  'crochet.ring': 'make a magic ring',
  'crochet.attach': 'attach yarn at the marked body stitch',
  'crochet.edge': 'attach yarn at the marked stitch of the edge',
  'crochet.ringStitches': 'work {n} {sc} in the ring{color}',
  'crochet.edgeStitches': 'work {n} {sc} evenly along the edge{color}',
  'crochet.sc': '{sc} in each of the next {n} sts{color}',
  'crochet.inc': '2 {sc} in the next st{color}',
  'crochet.incColors': '2 {sc} in the next st, the first in {first} and the second in {second}',
  'crochet.dec': '{sc2tog} over the next 2 sts{color}',
  'crochet.color': ' in {color}',
  'crochet.turn': 'ch 1, turn (the ch does not count)',

  // Ribs joined to an edge
  'rib.join': '{slst} through both loops in each of the next {advance} body sts, do not ch 1, turn (join slip stitches do not count)',
};

/** US spellings the UK wording changes; whole words only, keeping a leading capital. */
const UK_SPELLINGS: readonly [RegExp, string][] = [
  [/\b([Cc])enter(s|ed|ing)?\b/g, '$1entre$2'],
  [/\b([Cc])olor(s|ed|ing|ful)?\b/g, '$1olour$2'],
  [/\bcentimeters\b/g, 'centimetres'],
];

export const toUkSpelling = (text: string): string => UK_SPELLINGS.reduce((t, [re, to]) => t.replace(re, to), text);

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/** Fills {name} placeholders from own keys only; an unknown placeholder stays as it stands. */
export function fillGarmentPlaceholders(text: string, values?: Record<string, string | number>): string {
  if (!values) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) => (Object.hasOwn(values, name) ? String(values[name]) : whole));
}

export type GarmentTexts = (key: string, values?: Record<string, string | number>) => string;

const UK_ROW_TEXT: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(Object.entries(GARMENT_ROW_TEXT_US).map(([k, v]) => [k, toUkSpelling(v)])),
);

/** The row phrases in the chart's terms; a key without text comes back as the key itself. */
export function garmentRowTexts(terms: 'US' | 'UK'): GarmentTexts {
  const table = terms === 'UK' ? UK_ROW_TEXT : GARMENT_ROW_TEXT_US;
  return (key, values) => (Object.hasOwn(table, key) ? fillGarmentPlaceholders(table[key]!, values) : key);
}
