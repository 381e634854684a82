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

  'mid.same1': '{sc} in the same st',
  'mid.sameNext1': '{sc} in the same st and in the next st',
  'mid.same': '{sc} in the same st and in the next {count} sts',
  'mid.mergeFirst': '{sc} in each of the {sts} of the {piece}',
  'mid.mergeThen': 'then {sc} in each of the {sts} of the {piece}',
  'mid.mergeBridge': 'make {count} {fsc} across the gap',
  'mid.sts': '{n} sts',
  'mid.oneSt': '1 st',

  // Holes
  'hole.skip': '{ch} {count}, {skip} next {count} sts',
  'hole.over': '{sc} in each of the next {count} {ch}',
  'hole.skipSpace': '{ch} {count} over the chain space below',

  // Joins
  'start.joinFirst': 'With the {side} facing, join {color} in the first st of the {piece}, {ch} {n}',
  'start.joinMarked': 'With the {side} facing, join {color} in the marked st of Row {row}, {ch} {n}',
  'start.joinCounted': 'With the {side} facing, join {color} in the {ordinal} st of Row {row}, {ch} {n}',
  'start.joinShoulderCounted': 'With the {side} facing, skip the {skip} neck sts and join {color} in the {ordinal} st of Row {row}, {ch} {n}',

  // Ends of a row
  'end.inc1': '2 {sc} in last st',
  'end.fsc': 'make {count} {fsc} at the end of the row',
  'end.dec1': '{sc2tog}, {sc} in last st',
  'end.fasten': 'Fasten off.',
  'end.keep': 'Do not fasten off.',
  'tail.colors': 'Colors, in the order worked: {runs}.',
  'tail.leave1': 'Turn, leaving last st unworked.',
  'tail.leave': 'Turn, leaving last {count} sts unworked.',
  'tail.divideMarker': 'Turn, leaving the last {count} sts unworked; place a marker in the first of them for the {name}.',
  'tail.divideNeck': 'Turn, leaving the last {count} sts unworked: {skip} for the neck and {rest} for the {name}.',
  'tail.divideOne': 'Turn, leaving the last {count} sts unworked for the {name}.',
  'tail.divideMany': 'Turn, leaving the last {count} sts unworked for the {names}.',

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
  'landmark.scarfZoneEnd': 'This row ends a zone of the scarf.',
  'landmark.pocketTop': 'This is the top of the pocket opening; leave these stitches until the rows join again.',

  // Marks on a row's prefix
  'mark.bust': 'bust',
  'mark.pocketOpens': 'pocket opens',
  'mark.pocketCloses': 'pocket closes',

  // Stripes
  'stripes.table': 'Stripes, across the chart from left to right: {table}.',
  'stripes.change': 'Change color at the edge of each stripe as you work across the row, carrying the colors not in use along the top of the row below.',
  'stripes.rsFromEnd': 'Right-side rows start at the right edge, so they meet the stripes from the last one in the list.',
  'stripes.rsFromStart': 'Right-side rows start at the left edge, so they meet the stripes in the order listed.',
  'landmark.stripLast': 'The strip is about {inches} in long{ending}.',

  // Graph notes: working from the chart alone
  'graph.roundWorked': 'Worked in joined rounds: read every round of the chart from right to left, right side facing.',
  'graph.row': 'Row {n}: {items}.',
  'graph.startIncrease': 'add {n} sts at the start',
  'graph.startIncreaseOne': 'add 1 st at the start',
  'graph.startDecrease': 'leave {n} sts unworked at the start',
  'graph.startDecreaseOne': 'leave 1 st unworked at the start',
  'graph.endIncrease': 'add {n} sts at the end',
  'graph.endIncreaseOne': 'add 1 st at the end',
  'graph.endDecrease': 'leave {n} sts unworked at the end',
  'graph.endDecreaseOne': 'leave 1 st unworked at the end',
  'graph.garmentShaping': 'Make a stitch added at the start or end as 2 {sc} in one stitch, more than one with chains or foundation stitches; leave stitches at the start by slipping across them, at the end by turning before them.',
  'graph.ponchoRound': 'Each round starts with {ch} 3, which counts as the first {sc}, and ends with a {slst} into its top. Keep four markers on the quarter lines of the chart.',
  'graph.ponchoIncrease': 'Each growing round adds 12 stitches: make three increases in each marked quarter, spaced as the chart shows and moved along on every other growing round so they do not stack.',
  'graph.ponchoFlat': 'Every row starts with {ch} 3, which counts as the first {sc}; turn at the end of every row. At the neck the panel splits: work each shoulder on its own.',
  'graph.ponchoBand': 'Work every row through the back loop only; at the neck end of every second row, join to the foundation ring with slip stitches as the join schedule says.',
  'graph.edging': 'Work one round of {sc} evenly along the edge; join with a {slst} to the first {sc}.',
  'graph.cardiganBand': 'Work six rows: 2 sts fewer on each even row and 2 more on each odd one. On row 3 make the buttonholes ({ch} {size} and skip {size} sts) starting at stitches {holes}.',
  'graph.ribFoundation': 'Foundation: {ch} {chains}, then work the rib sideways in rows.',
  'graph.ribJoins': 'At the end of every second row, slip stitch into the body to join, advancing this many body stitches each time: {schedule}.',
  'graph.ankleJoins': 'At the leg edge of every second row, slip stitch into the leg to join, advancing this many leg stitches each time: {schedule}.',
  'graph.spiral': 'Start with a magic ring of 6 {sc}; each round of the chart adds its increases spread evenly around.',
  'graph.attached': 'Join yarn at the marked body stitch and work the rows of the chart onto it, turning at the end of each row.',
  'graph.spiralPickedUp': 'Work the chart as joined rounds of {sc} around the picked-up edge.',
  'graph.eyelets': 'Rounds {first} and {second} make the drawstring eyelets: {ch} 2 over 2 skipped sts, twice in each round, with {middle} sts between them.',
  'graph.frontNeckJoins': 'At the base of the mask, join each row to the neck edge of {front} with slip stitches as the join schedule says.',
  'graph.backLoop': 'From Row {row} on, work through the back loop only (BLO).',
  'graph.finish': 'Fasten off and weave in the ends.',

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
  'rib.foundation': '{ch} {chains}, {sc} in 2nd {ch} from hook and in each {ch} across',
  'rib.foundationColors': '{ch} {chains}, {sc} in 2nd {ch} from hook and in each {ch} across, changing colors as you go: {runs}',
  'rib.across': '{sc} in each st across',
  'rib.colors': '{sc} in each st across in these colors: {runs}',
  'rib.firstTurn': 'ch 1, turn',
  'rib.join': '{slst} through both loops in each of the next {advance} body sts, do not ch 1, turn (join slip stitches do not count)',
  'pantsRib.foundation': '{Ch} {chains}, {sc} in 2nd {ch} from hook and in each {ch} across to the free edge, {ch} 1, turn.',
  'pantsRib.towardEdge': '{Sc} in each st across to the leg edge,',
  'pantsRib.join': '{slst} in each of the next {advance} leg sts, turn (join slip stitches do not count).',
  'pantsRib.joinStay': '{slst} in the same leg st, turn (join slip stitches do not count).',
  'pantsRib.fromEdge': 'Skip the join slip stitches, {sc} in each st across to the free edge, {ch} 1, turn.',
  'pantsRib.finish': 'Fasten off, leaving a long tail, and sew the first row to the last row to close the cuff.',

  // Casing and opening rounds
  'round.prefix': 'Round {n}: ',
  'round.pickup': 'With the right side facing, join yarn at a side seam of the waist edge and work {n} {sc} evenly around; join with a {slst} to the first {sc}.',
  'round.pickup.neckline': 'With the right side facing, join yarn at a shoulder seam and work {n} {sc} evenly around the neckline; join with a {slst} to the first {sc}.',
  'round.pickup.armhole': 'With the right side facing, join yarn at the underarm and work {n} {sc} evenly around the armhole; join with a {slst} to the first {sc}.',
  'round.plain': '{Ch} 1, {sc} in each st around; join with a {slst} to the first {sc}.',
  'round.eyelet': '{Ch} 1, {sc} in first st, {ch} 2, skip 2 sts, {sc} in next {middle} sts, {ch} 2, skip 2 sts, {sc} in last st; join with a {slst} to the first {sc}.',
  'round.eyeletOver': '{Ch} 1, {sc} in first st, {ch} 2, skip the {ch}-2 space, {sc} in next {middle} sts, {ch} 2, skip the {ch}-2 space, {sc} in last st; join with a {slst} to the first {sc}.',
  'round.closeEyelet': '{Ch} 1, {sc} in first st, 2 {sc} in the {ch}-2 space, {sc} in next {middle} sts, 2 {sc} in the {ch}-2 space, {sc} in last st; join with a {slst} to the first {sc}.',
  'round.eyeletCount': '({n} sts and 2 {ch}-2 spaces)',
  'round.fold': 'The casing folds in half along this round.',

  // Bust short rows
  'row.bust': '{Ch} {n}, {sc} in first {lead} sts, then work the bust passes of the bust shaping, which finish the row',
  'bust.intro': 'Bust shaping on Row {row}: after the first {lead} sts, work {passes} short passes to and fro across part of the row, then finish the row.',
  'bust.prefix': 'Pass {n} ({side}): ',
  'bust.first': '{Ch} 1, {sc} in first {lead} sts of Row {row}, then {sc} in next {width} sts',
  'bust.same': '{Ch} 1, {sc} in each of the {width} sts of Pass {index}',
  'bust.narrow': '{Ch} 1, {sc} in next {width} sts of Pass {index}',
  'bust.widen': '{Ch} 1, {sc} in each of the {previous} sts of Pass {index}, then {sc} in the next {k} sts, worked in Pass {older} but not in Pass {newer}',
  'bust.widenLast': '{Ch} 1, {sc} in each of the {previous} sts of Pass {index}, then {sc} in the next {k} sts, worked in Pass {older} but not in Pass {newer}',
  'bust.finish': 'then {sc} in each remaining st to the end of Row {row}',
  'bust.leave': 'turn, leaving {k} sts of the pass before unworked',
  'bust.turn': 'turn',
  'bust.lastCount': '(Row {row}: {n} sts)',
  'bust.check': 'Check: Row {row} has {total} sts when the passes are done.',

  // The cardigan's six-row band
  'band.row1': 'With the right side facing, join yarn at the lower edge of the right front and pick up {total} {sc} evenly: {right} along the right front, {vRight} along the right V-neck, {neck} across the back neck, {vLeft} along the left V-neck and {left} along the left front. {Ch} 1, turn.',
  'band.row2': '{Ch} 1, {sc2tog}, {sc} in each st to the last 2 sts, {sc2tog}. Turn.',
  'band.row3': '{Ch} 1, 2 {sc} in first st, {holes}, {sc} in each st to the last st, 2 {sc} in last st. Turn. Buttonholes made: {count}.',
  'band.hoodRow3': '{Ch} 1, 2 {sc} in first st, {holes}, {sc} in each st to the last st, 2 {sc} in last st. Turn. Buttonholes made: {count}, each {size} sts wide.',
  'band.row4': '{Ch} 1, {sc2tog}, {sc} in each st and in each {ch} to the last 2 sts, {sc2tog}. Turn.',
  'band.row5': '{Ch} 1, 2 {sc} in first st, {sc} in each st to the last st, 2 {sc} in last st. Turn.',
  'band.row6': '{Ch} 1, {sc2tog}, {sc} in each st to the last 2 sts, {sc2tog}. Fasten off.',
  'band.first': '{sc} in next {count} sts',
  'band.first1': '{sc} in next st',
  'band.holeRun': '{ch} 2, skip 2 sts, {sc} in next {count} sts',
  'band.hoodHoleRun': '{ch} {size}, skip {size} sts, {sc} in next {count} sts',
  'band.lastHole': '{ch} 2, skip 2 sts',
  'band.hoodLastHole': '{ch} {size}, skip {size} sts',

  // The hood mask's joins to the jacket fronts
  'frontNeck.left': 'the left front',
  'frontNeck.right': 'the right front',
  'frontNeck.advance': 'Join: {slst} in each of the next {n} neck-edge sts of {front}.',
  'frontNeck.stay': 'Join: {slst} in the same neck-edge st of {front}.',

  // Ponchos
  'poncho.foundationRing': 'Foundation: {ch} {n}; join with a {slst} to the first {ch} to make a ring, taking care not to twist it.',
  'poncho.chain': '{ch} 3 (counts as the first {sc})',
  'poncho.ringNext': '{sc} in each of the next {n} {ch} of the ring',
  'poncho.next': '{sc} in each of the next {n} sts',
  'poncho.next1': '{sc} in the next st',
  'poncho.inc': '2 {sc} in the next st',
  'poncho.repeat3': '*{block}; repeat from * 2 more times',
  'poncho.joinRound': 'join with a {slst} to the top of the beginning {ch}-3',
  'poncho.flatFirst': '{Sc} in 4th {ch} from hook and in each {ch} across',
  'poncho.flatEnd': 'the last {sc} in the top of the turning {ch}',
  'poncho.rejoin': 'skip the next {skip} sts of Row {below}, join yarn in the next st',
  'poncho.turn': 'turn',
  'poncho.colors': 'Colors, in the order worked: {runs}.',
  'poncho.edging': 'With the right side facing, join yarn at a shoulder seam and work {n} {sc} evenly around the neck opening; join with a {slst} to the first {sc}.',
  'poncho.bandFoundation': 'Foundation: {ch} {chains}.',
  'poncho.bandFirst': '{Sc} in 2nd {ch} from hook and in each {ch} across, {ch} 1, turn.',
  'poncho.bandJoin': 'Working in the back loop only, {sc} in each of the {n} sts toward the neck, {slst} along the foundation ring as the join schedule says, turn without {ch} 1.',
  'poncho.bandBack': 'Skip the join slip stitches; working in the back loop only, {sc} in each of the {n} sts to the outer edge, {ch} 1, turn.',
};

/** US spellings the UK wording changes; whole words only, keeping a leading capital. */
const UK_SPELLINGS: readonly [RegExp, string][] = [
  [/\b([Cc])enter(s|ed|ing)?\b/g, '$1entre$2'],
  [/\b([Cc])olor(s|ed|ing|ful)?\b/g, '$1olour$2'],
  [/\bcentimeters\b/g, 'centimetres'],
];

/** UK spellings of a text; {placeholders} are names, not words, and keep their spelling. */
export const toUkSpelling = (text: string): string =>
  text
    .split(/(\{[A-Za-z0-9_]+\})/)
    .map((part) => (part.startsWith('{') ? part : UK_SPELLINGS.reduce((t, [re, to]) => t.replace(re, to), part)))
    .join('');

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
