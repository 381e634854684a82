/**
 * The English instruction language: every word of the written instructions
 * in English, as a language table of messages. `EN_WORDING` is compiled from
 * it, and every other language is checked against it.
 */
import { US_TERMS } from '../core';
import type { LanguageTable } from './language-table';

const craftNames = {
  crossStitch: 'Cross stitch',
  c2c: 'Corner-to-corner (C2C)',
  graphghan: 'Graphghan (worked in rows)',
  tapestry: 'Tapestry crochet',
  mosaicOverlay: 'Overlay mosaic crochet',
  mosaicInset: 'Inset mosaic crochet',
  filet: 'Filet crochet',
  tunisian: 'Tunisian crochet',
  grannyPixel: 'Granny-square pixel',
  knitStranded: 'Stranded knitting (Fair Isle)',
  knitIntarsia: 'Intarsia knitting',
  diamondPainting: 'Diamond painting',
  beadLoom: 'Bead loom / square stitch',
  beadPeyote: 'Peyote stitch (flat)',
  beadBrick: 'Brick stitch',
  weaving: 'Tapestry weaving (pixel weave)',
};

const ORD = '{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}}';
const sts = (arg: string) => `{${arg}, plural, one {# st} other {# sts}}`;
const stitches = (arg: string) => `{${arg}, plural, one {# stitch} other {# stitches}}`;

const messages: Record<string, string> = {
  // Families
  'lineWord.c2c': 'Row',
  'lineWord.rows': 'Row',
  'lineWord.filet': 'Row',
  'lineWord.knit': 'Row',
  'lineWord.beads': 'Row',
  'lineWord.peyote': 'Row',
  'lineWord.brick': 'Row',
  'lineWord.weaving': 'Pick',
  'lineWord.tunisian': 'Row',
  'lineWord.granny': 'Row',
  'chartUnit.c2c': 'tiles',
  'chartUnit.rows': 'squares',
  'chartUnit.filet': 'squares',
  'chartUnit.knit': 'stitches',
  'chartUnit.beads': 'beads',
  'chartUnit.peyote': 'beads',
  'chartUnit.brick': 'beads',
  'chartUnit.weaving': 'squares',
  'chartUnit.tunisian': 'squares',
  'chartUnit.granny': 'squares',
  'phase.first': 'start',
  'phase.increase': 'inc',
  'phase.decrease': 'dec',
  'phase.incDec': 'inc/dec',
  'phase.decInc': 'dec/inc',
  'side.RS': 'RS',
  'side.WS': 'WS',
  'direction.leftToRight': 'left to right',
  'direction.rightToLeft': 'right to left',
  'direction.upLeft': 'up and to the left',
  'direction.upRight': 'up and to the right',
  'direction.downLeft': 'down and to the left',
  'direction.downRight': 'down and to the right',
  'direction.bottomToTop': 'bottom to top',
  'direction.topToBottom': 'top to bottom',
  'direction.towardsFold': 'towards the fold',
  'direction.awayFromFold': 'away from the fold',
  'edge.top': 'top',
  'edge.bottom': 'bottom',
  'edge.left': 'left',
  'edge.right': 'right',
  'listEdge.top': 'top',
  'listEdge.bottom': 'bottom',
  'listEdge.left': 'left',
  'listEdge.right': 'right',
  'corner.bottomRight': 'bottom right',
  'corner.bottomLeft': 'bottom left',
  'corner.topRight': 'top right',
  'corner.topLeft': 'top left',
  'listCorner.bottomRight': 'bottom right',
  'listCorner.bottomLeft': 'bottom left',
  'listCorner.topRight': 'top right',
  'listCorner.topLeft': 'top left',
  ...Object.fromEntries(Object.entries(craftNames).map(([id, name]) => [`craftName.${id}`, name])),
  'knitConstruction.flat': 'worked flat',
  'knitConstruction.inTheRound': 'worked in the round',
  'emptyCellAdvice.c2c': 'C2C has no gaps — give every tile a color before crocheting.',
  'emptyCellAdvice.rows': 'Every stitch in a row is worked — give these a color before crocheting.',
  'emptyCellAdvice.beads': 'A blank square leaves a gap in the weave — give these a color, or plan to leave the space empty on purpose.',
  'emptyCellAdvice.peyote':
    'A blank leaves a hole, and the beads either side of it in the next row have nothing to sit against — give these a color, or plan the gap on purpose.',
  'emptyCellAdvice.brick':
    'A blank leaves a hole, and it takes with it the thread bridge a bead in the row above would hang from — give these a color, or plan the gap on purpose.',
  'emptyCellAdvice.weaving': 'Every warp end is crossed by every pick — give these a color before weaving.',
  'emptyCellAdvice.granny': 'No square is made for a blank, so it is a hole in the blanket — give these a color, or plan the gap on purpose.',
  'emptyCellAdvice.tunisian': 'Every loop of a forward pass is picked up — give these a color before crocheting.',
  'sizePreset.lovey': 'Lovey / security',
  'sizePreset.baby': 'Baby (receiving)',
  'sizePreset.stroller': 'Stroller',
  'sizePreset.crib': 'Crib',
  'sizePreset.lapghan': 'Lapghan',
  'sizePreset.throw': 'Throw',
  'sizePreset.twin': 'Twin',
  'sizePreset.full': 'Full / double',
  'sizePreset.queen': 'Queen',
  'sizePreset.king': 'King',

  // Words, counts and labels
  blank: 'blank',
  row: 'Row {n}',
  round: 'Rnd {n}',
  pick: 'Pick {n}',
  roundWord: 'Rnd',
  countTiles: '{n, plural, one {# tile} other {# tiles}}',
  countStitches: '{n} {abbr}',
  countSquares: '{n, plural, one {# square} other {# squares}}',
  countBlocks: '{n, plural, one {# block} other {# blocks}}',
  countBeads: '{n, plural, one {# bead} other {# beads}}',
  countEnds: '{n, plural, one {# end} other {# ends}}',
  countDrills: '{n, plural, one {# drill} other {# drills}}',
  countKnitStitches: sts('n'),
  countWorkedStitches: stitches('n'),
  knitTotal: sts('n'),
  block: '{n, plural, one {# block} other {# blocks}}',
  space: '{n, plural, one {# space} other {# spaces}}',
  filetBlockLabel: 'block',
  filetSpaceLabel: 'space',
  filetBlockAbbr: 'blk',
  filetSpaceAbbr: 'sp',
  fromEdge: 'from {edge}',
  c2cTileName: '{tile, select, sc {{abbr} mini tile} other {{abbr} tile}}',
  termsLabel: '{terms} terms',
  handedness: '{left, select, yes {left-handed} other {right-handed}}',

  // C2C
  c2cStart: 'Row 1 is the single tile in the {corner} corner of the chart.',
  c2cAlternate: 'Rows are worked diagonally and alternate direction. Row 2 starts from the {edge} edge; every row says which edge it starts from.',
  graphC2cAlternate: 'Rows are worked diagonally and alternate direction; Row 2 starts from the {edge} edge.',
  graphC2cShapingUnavailable:
    'The No stitch marks give this chart a shape that is not written out for C2C yet: follow the chart for where each diagonal starts and ends.',
  graphC2cTileEdges:
    'At each diagonal’s start and end, follow the chart: make a new first tile where the next diagonal grows, and slip stitch across where it shrinks.',
  graphCrochetRowStart:
    '{n, plural, =0 {Turn after each row and begin the next without a turning chain; follow the chart for the colors.} other {Turn after each row and begin the next with {ch} # (it does not count as a stitch); follow the chart for the colors.}}',
  graphRowNote: '{after, select, yes {After } other {At }}Row {n}:',
  graphGap: 'After working {after} {after, plural, one {stitch} other {stitches}} from the row start, {operation}.',
  graphKnitRoundShaping:
    'This chart has No stitch marks, and shaping in the round is not written out yet: follow the chart for where stitches are bound off and cast on.',
  c2cPhaseKey:
    'inc = increase (row gets one tile longer); dec = decrease (one tile shorter); inc/dec = increase at the start of the row, decrease at the end; dec/inc = decrease at the start, increase at the end.',
  c2cTileRecipe:
    "Each chart square is one tile: {ch} {turnChains} and 3 {stitch}; count the tile once, not its individual stitches or chains. First tile: {ch} {startChains}, {stitch} in the {intoCh} {ch} from the hook and in each of the next 2 {ch}. Each following tile: {slSt} into the next tile's {ch}-{turnChains} space, {ch} {turnChains}, then 3 {stitch} in that same space.",
  c2cTileEdges:
    'Turn after each diagonal. At an increase start, {ch} {startChains} and make a first tile as above; at a decrease start, {slSt} across the 3 {stitch} and into the {ch}-{turnChains} space, then {ch} {turnChains} and work 3 {stitch} in that space. At an increase end, make a tile in the final {ch}-{turnChains} space; at a decrease end, {slSt} into that final space and leave it unworked. Follow the stated start/end phase on every diagonal, including the mixed phases of a rectangle.',
  c2cTileRecipeUnavailable:
    'Each chart square is one tile of {name}. There is no standard recipe for this tile here: work each tile the same way and count it once.',

  // Rows
  crochetRowStart:
    '{alternating, select, yes {From Row 2, turn after each row. } other {For flat rows read in the same direction, cut the yarn at each row end and join new yarn at the next row start with the right side facing. }}{n, plural, =0 {Begin each new row without a turning chain. } other {Begin each new row with {ch} #; this chain does not count as a stitch. }}Work the first stitch in the first stitch of the previous row and the last stitch in its last stitch, following any stated shaping.',
  crochetColorwork:
    'Change colour by completing the final yarn-over of the stitch before the new colour with the new yarn; work the next stitch in the new colour. {tapestry, select, yes {For tapestry, lay unused yarn along the top of the previous row and crochet over it, keeping it loose enough for the fabric to lie flat. Leave a colour at the edge when it is not needed across the row; do not carry it through the whole piece unnecessarily.} other {Use a separate bobbin or ball for each separate colour area, even when the same colour appears again. Drop unused yarn on the wrong side at the colour change; pick it up when returning to that area. Avoid carrying yarn across large areas; cut it with a tail for weaving in when it is no longer needed.}}',
  knitColorwork:
    '{intarsia, select, yes {For flat intarsia, use a separate bobbin or ball for each separate colour area, even when the same colour appears again. Drop the old yarn on the wrong side and bring the new yarn up from under it at every colour change to interlock the strands and avoid a hole. Do not strand yarn across the back of separate areas.} other {For stranded colourwork, carry unused yarn as loose floats on the wrong side. Spread the stitches on the needle before changing colours so the floats do not pull the fabric tight. Keep the yarns in a consistent order and secure long floats as needed without tightening them.}}',
  knitIntarsiaRound:
    'In the round, each colour’s yarn ends up at the wrong end of its area after one round: work the colour areas back and forth in short rows, or cut and rejoin the yarns at each area.',
  crochetFinish:
    'After the final row or diagonal, fasten off: cut the yarn leaving a tail for weaving in, draw the tail through the last loop and secure it. Weave in all ends on the wrong side and block according to the yarn care instructions.',
  knitFinish:
    'After the final row or round, bind off all remaining live stitches loosely in pattern, preserving the edge width. Cut the yarn, draw the tail through the final loop, weave in all ends on the wrong side and block according to the yarn care instructions.',
  chartSize: 'Chart: {cols} × {rows} {unit} (width × height).',
  rowsWorkFrom:
    'Row 1 is the {from} row of the chart. {alternating, select, yes {Rows are worked back and forth: odd rows (RS) read {dir}, even rows (WS) read the other way.} other {Every row is read {dir} with the right side facing.}}',
  rowsWorkSideToSide:
    'Worked side to side: each column of the chart is one row. Row 1 is the {startEdge} column of the chart, starting at the {from}. {alternating, select, yes {Rows are worked back and forth: odd rows (RS) read {dir}, even rows (WS) read the other way.} other {Every row is read {dir} with the right side facing.}}',
  columnOf: 'column {n}',
  plainSideToSide: 'Worked side to side: each column of the chart is one row.',
  cellMeans: 'Each chart block = {cellStitches} {abbr} × {cellRows, plural, one {# row} other {# rows}}.',
  foundation: `Foundation: {ch} {chains} ({stitches} {abbr} + {turning} turning {ch}). Row 1 begins in the ${ORD.replace('{n,', '{intoCh,')} {ch} from the hook. The turning {ch} does not count as a stitch.`,
  filetFoundation: `Foundation: {ch} {chains} for {squares, plural, one {# square} other {# squares}} ({sts} sts per row, counting the turning chain as a {abbr}). Row 1 starts with a {firstIsBlock, select, yes {block: {abbr} in the ${ORD.replace('{n,', '{intoCh,')} {ch} from the hook and in each of the next {w} {ch}, first block made (the 3 skipped {ch} count as the first {abbr}).} other {space: {abbr} in the ${ORD.replace('{n,', '{intoCh,')} {ch} from the hook, first space made (the skipped {ch} count as the first {abbr}, {ch} {w} and {w} skipped {ch}).}}`,
  filetStitches:
    'Block (blk) = {dc} in each of the next {w1} sts; over a space, {w} {dc} in the {ch}-{w} sp and {dc} in the next {dc}. Space (sp) = {ch} {w}, {skip} the next {w} sts (or the {ch}-{w} sp), {dc} in the next {dc}.',
  filetRowStart:
    'From Row 2, a row that starts with a block begins {ch} 3, turn (counts as the first {dc}), then work the first block ({w1} {dc}, as above). A row that starts with a space begins {ch} {w3}, turn (counts as {dc} + {ch} {w}), {skip} the next {w} sts (or the {ch}-{w} sp), {dc} in the next {dc}. Every row ends with the last {dc} in the 3rd {ch} of the turning chain (on Row 2, of the {ch} skipped at the start of Row 1).',

  // Headings, keys and the parts of a row line
  colorsHeading: 'Colors',
  rowsHeading: 'Rows',
  notesHeading: 'Notes',
  abbreviationsHeading: 'Abbreviations',
  abbreviationLine: '{abbr} = {meaning}',
  yarnHeading: 'Yarn',
  cornerNote:
    'Corner reached ({corners}).{hasDec, select, yes { From the next row, decrease along the {dec} {decCount, plural, one {edge} other {edges}}{hasInc, select, yes { and keep increasing along the {inc} {incCount, plural, one {edge} other {edges}}} other {}}.} other {{hasInc, select, yes { From the next row, keep increasing along the {inc} {incCount, plural, one {edge} other {edges}}.} other {}}}}',
  ordinal: ORD,
  runCountFirst: '{n} {label}',
  runCountAfterX: '{label} x{n}',
  runBraced: "'{'{label}'}'x{n}",
  runCompact: '{n}{label}',
  qualifierList: ' ({items})',
  totalSuffix: ' ({text})',
  keyLine: '{same, select, yes {{name}} other {{label} — {name}}}{hasDetail, select, yes {, {detail}} other {}} ({count})',
  yarnKeyLine: '{hasLabel, select, yes {{label}: {fields}} other {{fields}}}',
  colorCode: '#{code}',
  colorNameCode: '{name} #{code}',
  colorFull: '{name} ({inside})',
  dedupeLabel: '{label} ({n})',
  rowListMore: ' … (+{n} more)',

  // Plain summary lines
  plainChartStartsRows: 'Chart starts at the {v} {h}.',
  plainRowsGo: '{hasSecond, select, yes {Rows go {first}, then {second}.} other {Every row goes {first}.}}',
  plainWorkingTowards: 'Starting at the {from}, working towards the {to}.',
  plainChartStartsC2C: 'Chart starts at the {corner} corner.',
  plainC2CRows:
    '{hasThree, select, yes {Row 2 starts from the {two} edge and Row 3 from the {three} edge.} other {Row 2 starts from the {two} edge.}}',
  plainC2CWorking: 'Starting at the {from} corner, working towards the {to} corner.',
  plainC2CShaping:
    '{square, select, yes {Each row is one tile longer until you reach the corner, then one tile shorter to the end.} other {Each row is one tile longer until the first corner, stays the same length (increase on one edge, decrease on the other) until the second corner, then gets one tile shorter to the end.}}',

  // Knitting
  knitRunCountFirst: '{st}{n} {label}',
  knitRunCompact: '{st}{n}{label}',
  knitCastOn:
    '{round, select, yes {Cast on {n, plural, one {# stitch} other {# stitches}} and join to work in the round, being careful not to twist.} other {Cast on {n, plural, one {# stitch} other {# stitches}}.}}',
  knitCellMeans: `Each chart square = ${stitches('cellStitches')} × {cellRows, plural, one {# row} other {# rows}}.`,
  plainKnitFlatDirections: 'Read RS rows right to left, WS rows left to right.',
  plainKnitFlatStitches: 'Knit the RS rows and purl the WS rows.',
  plainKnitRound: 'Every round is read right to left and knitted, with the right side facing.',
  intarsiaColorChanges: '{n, plural, one {# color change} other {# color changes}}',
  warnIntarsiaInTheRound:
    'Intarsia is normally worked flat: in the round, each color’s yarn is left at the wrong end of its area after one round.',

  // Beads
  beadWarp:
    'Warp the loom with {warpThreads} threads — one more than the {beadsPerRow, plural, one {# bead} other {# beads}} in a row, so every bead sits between two warps.',
  beadTotal: 'Beads needed: {total} in total{hasBlanks, select, yes { (blank squares are not beaded).} other {.}}',
  beadSquareStitchNote:
    'The rows go back and forth, so this is worked in square stitch: no loom is needed, and each bead is stitched to the bead below it.',
  plainBeadLoomRows: 'Each row is woven on the loom in one pass: pick up the row’s beads in order and pass them under the warps.',
  plainBeadSquareRows: 'Rows are stitched back and forth in square stitch, each bead sewn to the bead below it.',
  plainPeyoteRows:
    'Each chart row is worked as two rows: the first picks up every other bead, starting with the {first, select, odd {second} other {first}} column, and the second fills the spaces between them.',
  peyoteStartString:
    'Rows 1 and 2 are strung together: string {n, plural, one {# bead} other {# beads}} in the order the first line gives, then work Row 3 back across them.',
  peyoteStartLine: 'Rows 1 & 2 (string, {direction}): {runs}',
  peyoteEveryOtherSpace: 'Every row after the string adds one bead in every other space, so each row holds half of a chart row’s beads.',
  peyoteCountNote:
    '{count, select, even {Even-count peyote: every row after the first string adds {longRow, plural, one {# bead} other {# beads}}, and the turn at the end of a row is the ordinary one.} other {Odd-count peyote: the rows alternate between {longRow} and {shortRow} beads, and one edge has no bead to turn on — that edge needs the odd-count turnaround (the figure-eight through the beads already in place) every other row. The chart is the same either way; the turn is not.}}',
  plainBrickRows: 'Each row is a row of brick stitch: every bead hangs from a thread bridge of the row below.',
  brickFoundation: 'Row 1 is a ladder of {n, plural, one {# bead} other {# beads}}; every later row is stitched onto the bridges of the row below.',
  brickStraightEdge:
    'The chart is a rectangle, so every row holds the same number of beads. A row of N beads only offers N − 1 bridges to the row above, so one bead of every row after the first is worked into the edge thread instead of a bridge — each row says which end. Leave those out and the piece narrows to a triangle.',
  brickEdgeBeadAt: 'edge bead at the {edge}',

  // Weaving
  weavingWarp:
    'Warp {ends, plural, one {# end} other {# ends}}{hasEpi, select, yes { at about {epi, plural, one {# end} other {# ends}} per inch} other {}}; the chart is {picks, plural, one {# pick} other {# picks}} tall.',
  plainWeavingPicks: 'Each pick is one pass of weft across the warp, in the colors the pick gives.',
  weavingCellMeans: 'Each chart square = {cellStitches, plural, one {# end} other {# ends}} × {cellRows, plural, one {# pick} other {# picks}}.',
  beadCellMeans: 'Each chart square = {cellStitches, plural, one {# bead} other {# beads}} × {cellRows, plural, one {# row} other {# rows}}.',

  // Tunisian
  tunisianFoundation:
    'Foundation: {ch} {chains} — one {ch} per stitch, and no turning {ch}. The first forward pass picks up a loop in each {ch} from the 2nd {ch} from the hook, through the back bump; the loop already on the hook is stitch 1, so the row is {stitches, plural, one {# stitch} other {# stitches}}.',
  tunisianPasses:
    'Each row below is ONE row of fabric worked in two passes. Forward pass: pick up one loop per stitch in the colours the row gives, keeping every loop on the hook — {stitches, plural, one {# loop} other {# loops}} at the end of it. Return pass: {yo}, pull through 1, then {yo} and pull through 2 all the way back, working each loop off in the colour it was picked up in. One loop stays on the hook and is stitch 1 of the next row. ({tss} = Tunisian simple stitch, worked under the front vertical bar.)',
  tunisianEdges:
    'Every forward pass: skip the first vertical bar (the loop on the hook is stitch 1), {tss} in the next {plain, plural, one {# bar} other {# bars}}, then work the last stitch under BOTH strands of the edge. Those two edge stitches sit close together — count them, because missing one loses a stitch off the row.',
  tunisianNoTurn: 'Tunisian is never turned: the right side faces you the whole way. Every forward pass runs {forward} and every return pass {back}.',
  tunisianColorChange:
    'To change colour on a forward pass, pick up the next loop with the new colour; on the return pass, work each loop off with the yarn it was picked up in, twisting the yarns at each change so no hole forms.',
  tunisianBindOff: 'After the last row, bind off with a slip stitch in each vertical bar across, keeping the edge as wide as the fabric.',
  tunisianReturn: 'Return pass, {direction}: {runs}.',
  tunisianCellMeans: `Each chart square = ${stitches('cellStitches')} × {cellRows, plural, one {# row} other {# rows}}.`,
  plainTunisianRows: 'Each row is one forward pass that picks up the loops and one return pass that works them off.',

  // Granny squares
  grannyMakeSquares:
    'Lay the chart out {perRow, plural, one {# square} other {# squares}} across and {perColumn} down, and make {total} granny {total, plural, one {square} other {squares}} to fill it.',
  grannyBlanks:
    '{n, plural, one {# square is} other {# squares are}} blank: leave {n, plural, one {its place} other {their places}} empty, or make {n, plural, one {it} other {them}} in a background color.',
  grannyCountsAreTheList: 'Each row below lists the squares of one row of the layout in order: make that many squares of each color and lay them side by side.',
  grannyJoin: 'Join the squares of each row with the right sides facing up, then join the rows to each other.',
  plainGrannyRows: 'Each row is one row of squares in the layout.',

  // Warnings
  warnEmptyCells:
    '{cells} {cells, plural, one {cell has} other {cells have}} no color and {cells, plural, one {is} other {are}} shown as "blank". {advice} {rowCount, plural, one {Row} other {Rows}}: {rows}.',
  warnUnknownKey: 'A cell uses color #{key}, which is not in the palette. It is shown as "#{key}".',
  warnDuplicateLabel: 'Two colors share the label "{label}"; the second one is shown as "{renamed}". Rename one in the palette.',
  warnTooManyCarried:
    '{count} {count, plural, one {row carries} other {rows carry}} more than {max} colors at once, which gets bulky in tapestry crochet. {count, plural, one {Row} other {Rows}}: {rows}.',
  warnNoColors: 'This chart has no colored cells yet.',

  // Dye lots and sizes
  dyeLotNotNeeded: '{color}: not used in this chart.',
  dyeLotNoneOwned:
    '{color}: you need {needed, plural, one {# skein} other {# skeins}}. Buy {needed, plural, one {it} other {them all}} from one dye lot if you can.',
  dyeLotSingle: '{color}: lot {lot} covers it — you have {owned, plural, one {# skein} other {# skeins}} and need {needed}.',
  dyeLotUnknown:
    '{color}: you have {owned, plural, one {# skein} other {# skeins}} (need {needed}) but no lot numbers are recorded — check the labels match.',
  dyeLotHoldingFirst: '{skeins, plural, one {# skein} other {# skeins}} in lot {lot}',
  dyeLotHolding: '{skeins} in lot {lot}',
  dyeLotHoldingUnknown: '{n} with no lot number',
  dyeLotBuyMore:
    "{color}: you have {holdings} — buy {buy} more from lot {bestLot} if you can{enough, select, yes {, or plan the lot change where it won't show} other {}}.",
  sizeStandardNote: 'Standard size, editable — blanket sizes vary by source.',

  // Pieces
  pieceMain: 'Main piece',
  pieceNumbered: 'Piece {n}',
  pieceLeft: 'Left side',
  pieceMiddle: 'Middle',
  pieceMiddleNumbered: 'Middle {n}',
  pieceRight: 'Right side',
  pieceJoined: 'Joined piece',
  pieceRepeat: '{name} {n}',
  pieceHeading:
    '{tag} · {name} · {sameRow, select, yes {Row {from}} other {Rows {from}–{to}}} · {sameCount, select, yes {{last, plural, one {# st} other {# sts}}} other {{first} → {last, plural, one {# st} other {# sts}}}}',
  shapeStartDec: 'Skip the first {n, plural, one {st} other {# sts}} — no stitches there: {slSt} across {n, plural, one {it} other {them}}, then {ch} {tch}.',
  shapeEndDec: 'Stop here and turn — leave the last {n, plural, one {st} other {# sts}} unworked, no stitches there.',
  shapeStartInc:
    'Add {n, plural, one {# st} other {# sts}} at the start: {ch} {chains}, then work the first {st} in the {into, selectordinal, one {#st} two {#nd} few {#rd} other {#th}} {ch} from the hook.',
  shapeEndInc:
    'The last {n, plural, one {st goes} other {# sts go}} past the end of the row below: make {n, plural, one {it} other {them}} as foundation {st} (f{st}).',
  divideSummary: 'The work divides into {pieces} pieces here. Make {name} first.',
  divideStop:
    'Stop here and turn — no stitches in the shaded area. Leave the other {leave, plural, one {# st} other {# sts}} unworked: {names} {count, plural, one {is} other {are}} made from them.',
  joinSummary: 'Now make {name}.',
  joinSkip:
    '{hasSkip, select, yes {Skip the {fromStart, select, yes {first} other {next}} {skip, plural, one {# st} other {# sts}} of Row {row} — no stitches there. With {side} facing, join {color} in the next st.} other {With {side} facing, join {color} in the {fromStart, select, yes {first} other {next}} st of Row {row}.}}',
  mergeSummary: 'This row joins {names} into one piece.',
  mergeStart: 'With {side} facing, join {color} at the start of {piece}.',
  mergeAcross: '{lead, select, yes {Work} other {work}} across {name}',
  mergeBridge: 'make {n} foundation {st} (f{st}) over the gap — no stitches below {n, plural, one {it} other {them}}',
  pieceFoundation:
    'Make a foundation chain of {chains} ({ch} {chains}). Row {row}: {st} in the {into, selectordinal, one {#st} two {#nd} few {#rd} other {#th}} {ch} from the hook and in each {ch} across ({stitches, plural, one {# st} other {# sts}}).',
  endFastenOff: 'Fasten off.',
  endHold: 'Fasten off. A later row joins this piece to the others.',
  gapChain: '{ch} {n} and skip {n, plural, one {# st} other {# sts}} — no stitches here',
  overGapChain:
    '{hasAfter, select, yes {Over the gap: after {after, plural, one {# st} other {# sts}}, work {n, plural, one {# st} other {# sts}} into the {ch}-{n} space.} other {Over the gap: work the first {n, plural, one {# st} other {# sts}} into the {ch}-{n} space.}}',
  knitStartDec: 'Bind off the first {n, plural, one {st} other {# sts}} — no stitches above {n, plural, one {it} other {them}} — then work the row.',
  knitEndDec: 'Stop here: place the last {n, plural, one {st} other {# sts}} on a holder — no stitches above {n, plural, one {it} other {them}}. Turn.',
  knitStartInc: 'Cast on {n, plural, one {# st} other {# sts}} at the start (cable cast-on), then work the row.',
  knitEndInc: 'The last {n, plural, one {st is} other {# sts are}} new: cast {n, plural, one {it} other {them}} on at the end (backward loop).',
  knitDivideStop:
    'Stop here and turn — no stitches in the shaded area. Place the other {leave, plural, one {# st} other {# sts}} on a holder: {names} {count, plural, one {is} other {are}} made from them.',
  knitJoinSkip:
    '{hasSkip, select, yes {With {side} facing, rejoin {color} to the held sts and bind off the next {skip, plural, one {# st} other {# sts}} — no stitches above them.} other {With {side} facing, rejoin {color} to the held sts.}}',
  knitMergeStart: 'With {side} facing, rejoin {color} at the start of {piece}.',
  knitMergeBridge: 'cast on {n, plural, one {# st} other {# sts}} over the gap (backward loop) — no stitches below {n, plural, one {it} other {them}}',
  knitPieceFoundation: 'Cast on {stitches, plural, one {# st} other {# sts}}.',
  knitEndBindOff: 'Bind off all sts.',
  knitEndHold: 'Leave these sts on a holder: a later row joins them to the others.',
  knitGapBindOff: 'bind off {n, plural, one {# st} other {# sts}} — no stitches here',
  knitOverGap:
    '{hasAfter, select, yes {Over the gap: after {after, plural, one {# st} other {# sts}}, cast on {n, plural, one {# st} other {# sts}} (backward loop).} other {Over the gap: cast on {n, plural, one {# st} other {# sts}} first (backward loop).}}',
  foundationStitch: 'foundation {name}',
};


/** Arrows read the same in every language; each table points at this one. */
export const DIRECTION_ARROWS: LanguageTable['raw']['arrow'] = {
  rightToLeft: '←',
  leftToRight: '→',
  upLeft: '↖',
  upRight: '↗',
  downLeft: '↙',
  downRight: '↘',
  bottomToTop: '↑',
  topToBottom: '↓',
  towardsFold: '↓↑',
  awayFromFold: '↑↓',
};

export const EN_TABLE: LanguageTable = {
  _meta: {
    language: 'en',
    locale: 'en-US',
    englishName: 'English',
    nativeName: 'English',
    status: 'source',
    notes: 'The source language: every other table is checked against this one.',
  },
  terms: {
    abbr: { ...US_TERMS.abbr },
    name: { ...US_TERMS.name },
    skip: US_TERMS.skip,
    yarnOver: US_TERMS.yarnOver,
    yarnOverAbbr: US_TERMS.yarnOverAbbr,
    gauge: US_TERMS.gauge,
  },
  raw: {
    rowPrefixDefault: '{R} {n}{q}: ',
    rowPrefixBraced: '{R} {n} :',
    endMarkerBraced: ',END',
    runSeparatorDefault: ', ',
    summarySeparator: ' · ',
    headingSuffix: ':',
    qualifierSeparator: ', ',
    fieldSeparator: ', ',
    rowListSeparator: ', ',
    listConjunction: ' and ',
    thenSeparator: ', then ',
    arrow: DIRECTION_ARROWS,
  },
  messages,
  abbreviations: {
    RS: 'right side',
    WS: 'wrong side',
    inc: 'increase',
    dec: 'decrease',
    'inc/dec': 'increase at the start, decrease at the end',
    'dec/inc': 'decrease at the start, increase at the end',
    Rnd: 'round',
    st: 'stitch',
    sts: 'stitches',
    blk: 'block',
    blks: 'blocks',
    sp: 'space',
    sps: 'spaces',
    C2C: 'corner to corner',
    sk: 'skip',
    tog: 'together',
    rep: 'repeat',
    beg: 'beginning',
    CO: 'cast on',
    BO: 'bind off',
    k2tog: 'knit 2 together',
    p2tog: 'purl 2 together',
    ssk: 'slip, slip, knit',
  },
};
