/** The lines that explain how a chart is worked, before its rows. */
import type { StartCorner } from '../core';
import type { Direction, Edge, InstructionPlan } from './plan';
import { EN_WORDING, type Wording } from './wording';

const oppositeEdge = (e: Edge): Edge => (e === 'left' ? 'right' : e === 'right' ? 'left' : e === 'top' ? 'bottom' : 'top');
const oppositeCorner: Record<StartCorner, StartCorner> = {
  bottomRight: 'topLeft',
  bottomLeft: 'topRight',
  topRight: 'bottomLeft',
  topLeft: 'bottomRight',
};
const sideOf = (d: Direction | undefined): 'left' | 'right' => (d === 'leftToRight' ? 'left' : 'right');

function context(plan: InstructionPlan, wording: Wording) {
  const { header, rows } = plan;
  const s = header.settings;
  const edge = (e: Edge) => wording.word('edge', e);
  const dir = (d: Direction) => wording.word('direction', d);
  const row1 = rows[0];
  const row2 = rows.find((r) => r.number === 2) ?? rows[1];
  const vEdge: Edge = s.rowNumbering === 'topDown' ? 'top' : 'bottom';
  const firstDir: Direction = row1?.direction ?? (s.rowOrder === 'leftToRight' ? 'leftToRight' : s.leftHanded && s.rowOrder === 'alternating' ? 'leftToRight' : 'rightToLeft');
  const secondDir: Direction | undefined = row2?.direction;
  const cells = header.cellStitches !== 1 || header.cellRows !== 1;
  return { header, rows, s, edge, dir, vEdge, firstDir, secondDir, cells };
}

/** Short lines saying where the chart starts and which way the rows go. */
export function plainSummaryLines(plan: InstructionPlan, wording: Wording = EN_WORDING): string[] {
  const { header, s, edge, dir, vEdge, firstDir, secondDir, cells } = context(plan, wording);
  const out: string[] = [];
  const startLine = () => wording.msg('plainChartStartsRows', { v: edge(vEdge), h: edge(sideOf(firstDir)) });
  const towards = () => {
    if (header.chartRows > 1) out.push(wording.msg('plainWorkingTowards', { from: edge(vEdge), to: edge(oppositeEdge(vEdge)) }));
  };
  const rowsGo = () => {
    const hasSecond = s.rowOrder === 'alternating' && secondDir !== undefined && secondDir !== firstDir;
    out.push(wording.msg('plainRowsGo', { first: dir(firstDir), second: hasSecond ? dir(secondDir) : '', hasSecond }));
  };
  const cellLine = (key: string) => {
    if (cells) out.push(wording.msg(key, { cellStitches: header.cellStitches, cellRows: header.cellRows, abbr: stitchAbbr(plan, wording) }));
  };
  switch (header.kind) {
    case 'c2c': {
      if (header.c2c?.shapingMethodMissing) return out;
      const corner = s.startCorner;
      out.push(wording.msg('plainChartStartsC2C', { corner: wording.word('corner', corner) }));
      if (header.rowCount > 1) {
        const two = header.c2c?.row2Edge;
        const three = header.c2c?.row3Edge;
        out.push(wording.msg('plainC2CRows', { two: two ? edge(two) : '', three: three ? edge(three) : '', hasThree: three !== undefined }));
        out.push(wording.msg('plainC2CWorking', { from: wording.word('corner', corner), to: wording.word('corner', oppositeCorner[corner]) }));
      }
      if (header.chartCols > 1 && header.chartRows > 1) out.push(wording.msg('plainC2CShaping', { square: header.chartCols === header.chartRows }));
      return out;
    }
    case 'knit': {
      out.push(wording.msg('plainChartStartsRows', { v: edge(vEdge), h: edge('right') }));
      if (header.knit?.construction === 'inTheRound') out.push(wording.msg('plainKnitRound'));
      else out.push(wording.msg('plainKnitFlatDirections'), wording.msg('plainKnitFlatStitches'));
      if (header.chartRows > 1) out.push(wording.msg('plainWorkingTowards', { from: edge(vEdge), to: edge(oppositeEdge(vEdge)) }));
      cellLine('knitCellMeans');
      return out;
    }
    case 'tunisian': {
      out.push(startLine(), wording.msg('plainTunisianRows'));
      const back: Direction = firstDir === 'leftToRight' ? 'rightToLeft' : 'leftToRight';
      out.push(wording.msg('tunisianNoTurn', { forward: dir(firstDir), back: dir(back) }));
      towards();
      cellLine('tunisianCellMeans');
      return out;
    }
    case 'granny':
      out.push(startLine(), wording.msg('plainGrannyRows'));
      rowsGo();
      towards();
      return out;
    case 'peyote':
      out.push(startLine(), wording.msg('plainPeyoteRows', { first: plan.rows[0]?.columnParity === 0 ? 'even' : 'odd' }), wording.msg('peyoteEveryOtherSpace'));
      rowsGo();
      towards();
      cellLine('beadCellMeans');
      return out;
    case 'brick':
      out.push(startLine(), wording.msg('plainBrickRows'));
      rowsGo();
      towards();
      cellLine('beadCellMeans');
      return out;
    case 'beads':
    case 'weaving':
      out.push(startLine());
      rowsGo();
      if (header.kind === 'weaving') out.push(wording.msg('plainWeavingPicks'));
      else out.push(wording.msg(s.rowOrder === 'alternating' ? 'plainBeadSquareRows' : 'plainBeadLoomRows'));
      towards();
      cellLine(header.kind === 'weaving' ? 'weavingCellMeans' : 'beadCellMeans');
      return out;
    default:
      break;
  }
  if (header.sideToSide) {
    const { startEdge, from } = header.sideToSide;
    out.push(wording.msg('plainChartStartsRows', { v: edge(from), h: edge(startEdge) }), wording.msg('plainSideToSide'));
    rowsGo();
    if (header.chartCols > 1) out.push(wording.msg('plainWorkingTowards', { from: edge(startEdge), to: edge(oppositeEdge(startEdge)) }));
    cellLine('cellMeans');
    return out;
  }
  out.push(startLine());
  rowsGo();
  towards();
  if (header.kind === 'rows') cellLine('cellMeans');
  return out;
}

function stitchAbbr(plan: InstructionPlan, wording: Wording): string {
  const terms = wording.termsFor(plan.header.settings.terms);
  const st = plan.header.stitch as keyof typeof terms.abbr;
  return Object.hasOwn(terms.abbr, st) ? terms.abbr[st] : plan.header.stitch;
}

export interface DetailedOptions {
  includeMakingEssentials?: boolean;
  graphOnly?: boolean;
}

/** The full header: what the chart is, how it starts, and the notes a maker needs before Row 1. */
export function detailedHeaderLines(plan: InstructionPlan, wording: Wording = EN_WORDING, options: DetailedOptions = {}): string[] {
  const { header, s, edge, dir, vEdge, firstDir } = context(plan, wording);
  const essentials = options.includeMakingEssentials === true;
  const graphOnly = options.graphOnly === true;
  const noRows = graphOnly || plan.rows.length === 0;
  const terms = wording.termsFor(s.terms);
  const craftName = wording.word('craftName', header.craft);
  const sep = wording.raw.summarySeparator;
  const unit = wording.word('chartUnit', header.kind);
  const size = wording.msg('chartSize', { cols: header.chartCols, rows: header.chartRows, unit });
  const plain = () => plainSummaryLines(plan, wording);
  const alternating = s.rowOrder === 'alternating';
  const out: string[] = [];
  const single = !plan.pieces || plan.pieces.length <= 1;
  switch (header.kind) {
    case 'knit': {
      const k = header.knit!;
      out.push([craftName, wording.word('knitConstruction', k.construction)].join(sep), size, ...plain());
      if (single) out.push(wording.msg('knitCastOn', { round: k.construction === 'inTheRound', n: k.castOn }));
      if (essentials) out.push(wording.msg('knitColorwork', { intarsia: k.intarsia }));
      if (graphOnly && k.shapingMethodMissing) out.push(wording.msg('graphKnitRoundShaping'));
      if (k.intarsia && k.construction === 'inTheRound') out.push(wording.msg('knitIntarsiaRound'));
      if (noRows) out.push(wording.msg('knitFinish'));
      return out;
    }
    case 'peyote': {
      const p = header.peyote!;
      out.push(craftName, size, ...plain());
      out.push(wording.msg('peyoteStartString', { n: p.startBeads }));
      out.push(wording.msg('peyoteCountNote', { count: p.count, longRow: p.longRowBeads, shortRow: p.shortRowBeads }));
      out.push(wording.msg('beadTotal', { total: p.totalBeads, hasBlanks: p.totalBeads < header.chartCols * header.chartRows * header.cellStitches }));
      return out;
    }
    case 'brick': {
      const b = header.brick!;
      out.push(craftName, size, ...plain(), wording.msg('brickFoundation', { n: b.foundationBeads }), wording.msg('brickStraightEdge'));
      out.push(wording.msg('beadTotal', { total: b.totalBeads, hasBlanks: b.totalBeads < header.chartCols * header.chartRows * header.cellStitches * header.cellRows }));
      return out;
    }
    case 'beads': {
      const b = header.beads!;
      out.push(craftName, size, ...plain());
      out.push(b.needsWarp ? wording.msg('beadWarp', { warpThreads: b.warpThreads, beadsPerRow: b.beadsPerRow }) : wording.msg('beadSquareStitchNote'));
      out.push(wording.msg('beadTotal', { total: b.totalBeads, hasBlanks: b.totalBeads < header.chartCols * header.chartRows * header.cellStitches * header.cellRows }));
      return out;
    }
    case 'tunisian': {
      const t = header.tunisian!;
      out.push([craftName, wording.msg('handedness', { left: s.leftHanded === true })].join(sep), size, ...plain());
      out.push(wording.msg('tunisianFoundation', { ch: terms.abbr.ch, chains: t.foundationChains, stitches: t.stitches }));
      out.push(wording.msg('tunisianPasses', { stitches: t.stitches, yo: terms.yarnOverAbbr, tss: terms.abbr.tss }));
      out.push(wording.msg('tunisianEdges', { tss: terms.abbr.tss, plain: t.plainStitches }));
      out.push(wording.msg('tunisianColorChange'), wording.msg('tunisianBindOff'));
      return out;
    }
    case 'granny': {
      const g = header.granny!;
      out.push(craftName, size, ...plain());
      out.push(wording.msg('grannyMakeSquares', { perRow: g.squaresPerRow, perColumn: g.squaresPerColumn, total: g.squares - g.blanks }));
      if (g.blanks > 0) out.push(wording.msg('grannyBlanks', { n: g.blanks }));
      out.push(wording.msg('grannyCountsAreTheList'), wording.msg('grannyJoin'));
      return out;
    }
    case 'weaving': {
      const w = header.weaving!;
      out.push(craftName, size, ...plain());
      out.push(wording.msg('weavingWarp', { ends: w.ends, hasEpi: w.endsPerInch > 0, epi: w.endsPerInch, picks: w.picks }));
      return out;
    }
    case 'filet': {
      const w = header.filet!.meshWidth;
      const f = header.foundation!;
      out.push(craftName, size);
      out.push(wording.msg('filetStitches', { dc: terms.abbr.dc, w, ch: terms.abbr.ch, skip: terms.skip }));
      out.push(wording.msg('filetRowStart', { ch: terms.abbr.ch, dc: terms.abbr.dc, w, skip: terms.skip }));
      out.push(wording.msg('rowsWorkFrom', { from: edge(vEdge), alternating, dir: dir(firstDir) }));
      out.push(
        wording.msg('filetFoundation', {
          ch: terms.abbr.ch,
          chains: f.chains,
          squares: header.chartCols,
          abbr: terms.abbr.dc,
          firstIsBlock: f.firstStitchInChFromHook === 4,
          intoCh: f.firstStitchInChFromHook,
          w,
        }),
      );
      return out;
    }
    default:
      break;
  }
  const lead =
    header.kind === 'c2c'
      ? wording.msg('c2cTileName', { tile: s.c2cTile, abbr: terms.abbr[s.c2cTile] })
      : stitchAbbr(plan, wording);
  const termsLabel = wording.msg('termsLabel', { terms: s.terms });
  out.push([craftName, lead, termsLabel, wording.msg('handedness', { left: s.leftHanded === true })].filter((x) => x).join(sep), size);
  if (header.kind === 'c2c') {
    const c = header.c2c!;
    const recipe = () =>
      c.tile === 'sc'
        ? wording.msg('c2cTileRecipeUnavailable', { name: terms.name.sc })
        : wording.msg('c2cTileRecipe', { tile: c.tile, ch: terms.abbr.ch, stitch: terms.abbr[c.tile as 'dc' | 'hdc'], slSt: terms.abbr.slSt });
    if (c.shapingMethodMissing) {
      out.push(recipe(), wording.msg('graphC2cShapingUnavailable'), wording.msg('crochetColorwork', { tapestry: false }));
      return out;
    }
    out.push(wording.msg('c2cStart', { corner: wording.word('corner', s.startCorner) }));
    if (header.rowCount > 1 && c.row2Edge) out.push(wording.msg(graphOnly ? 'graphC2cAlternate' : 'c2cAlternate', { edge: edge(c.row2Edge) }));
    out.push(wording.msg('c2cPhaseKey'));
    if (essentials) {
      out.push(recipe());
      if (c.tile !== 'sc' && graphOnly) out.push(wording.msg('graphC2cTileEdges'));
      else if (c.tile !== 'sc') out.push(wording.msg('c2cTileEdges', { tile: c.tile, ch: terms.abbr.ch, stitch: terms.abbr[c.tile as 'dc' | 'hdc'], slSt: terms.abbr.slSt }));
      out.push(wording.msg('crochetColorwork', { tapestry: false }));
      if (noRows) {
        for (const row of plan.rows) {
          if (!row.cornerMarker) continue;
          const head = graphOnly ? wording.msg('graphRowNote', { after: true, n: row.number }) : wording.msg('row', { n: row.number }) + wording.headingSuffix;
          const m = row.cornerMarker;
          out.push(`${head} ${wording.msg('cornerNote', { corners: m.corners, inc: m.increaseEdges, dec: m.decreaseEdges })}`);
        }
        out.push(wording.msg('crochetFinish'));
      }
    }
    return out;
  }
  const abbr = stitchAbbr(plan, wording);
  const cellMeans = () => wording.msg('cellMeans', { cellStitches: header.cellStitches, abbr, cellRows: header.cellRows });
  const bigCells = header.cellStitches !== 1 || header.cellRows !== 1;
  if (bigCells) out.push(cellMeans());
  if (header.sideToSide) {
    out.push(wording.msg('rowsWorkSideToSide', { startEdge: edge(header.sideToSide.startEdge), from: edge(header.sideToSide.from), alternating, dir: dir(firstDir) }));
  } else {
    out.push(wording.msg('rowsWorkFrom', { from: edge(vEdge), alternating, dir: dir(firstDir) }));
  }
  const f = header.foundation;
  if (f) out.push(wording.msg('foundation', { ch: terms.abbr.ch, chains: f.chains, stitches: f.stitches, abbr, turning: f.turningChain, intoCh: f.firstStitchInChFromHook }));
  if (essentials) {
    if (!bigCells) out.push(cellMeans());
    const turning = f?.turningChain ?? ({ sc: 1, hdc: 2, dc: 3, tr: 4 } as Record<string, number>)[header.stitch] ?? 1;
    out.push(graphOnly ? wording.msg('graphCrochetRowStart', { n: turning, ch: terms.abbr.ch }) : wording.msg('crochetRowStart', { alternating, n: turning, ch: terms.abbr.ch }));
    out.push(wording.msg('crochetColorwork', { tapestry: header.craft === 'tapestry' }));
    if (noRows) out.push(wording.msg('crochetFinish'));
  }
  return out;
}
