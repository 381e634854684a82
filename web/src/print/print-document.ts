/**
 * The print page plan: a chart and its print settings turned into a
 * document of pages (cover, notes, materials, chart pages, black-and-white
 * sheets, written instructions, terms), each carrying what the painter
 * needs. Documents are values, laid out again whenever an input changes.
 */
import { backstitchOf, fractionalOf, noStitchOf, type CraftId, type Pattern } from '../core';
import { EN_WORDING, type Wording } from '../instructions';
import { buildColourKey, keyYarnLookup, type ColourKey, type KeyYarnLookup, type PrecomputedTotals } from './colour-key';
import { InstructionBlockCache, instructionPages, type InstructionPage, type WrittenInstructions } from './instruction-pages';
import {
  CHART_PAGE, chartGeometry, contentBox, fillChartGeometry, FRAME, MARGIN, noticeLines, pageSize,
  type Box, type ChartGeometry, type StartMark,
} from './page-geometry';
import { fillChartPagination, paginateChart, type ChartPagination, type ChartTile } from './paginate-chart';
import { codeText, printsLots } from './materials-columns';
import type { ChartObjects } from './paint-chart-objects';
import type { PrintFonts } from './pdf-page';
import { c2cGraphNotes } from './graph-notes';
import { sizeLabelGutterFor, SIZE_LABEL, type PrintSizeLine } from './paint-size-lines';
import type { AsWornChart } from './paint-as-worn';
import type { PrintInfo } from './print-info';
import type { ChartMode, NoStitchStyle, PrintSettings } from './print-settings';
import { wrapText } from './print-text';
import type { PrintTranslator, PrintWording } from './print-wording';
import { printInstructions } from './written-instructions';
import { sizeTablePages, type PrintSizeTable, type SizeTablePage } from './size-table-pages';

/** Symbols are drawn only when both cell sides are at least this many points. */
export const SYMBOL_MIN_CELL = 4.5;
const NOTES_HEADING = 34;
const NOTES_LEADING = 13.5;
const NOTES_SIZE = 9.5;
const MATERIALS = { heading: 34, tableHeader: 16, row: 18, ledeLeading: 12, ledeGap: 8, ledeSize: 8.5, footLeading: 10, specRow: 32, specGap: 14, pieceGap: 14, pieceHeading: 22, pieceRow: 16 } as const;
const TERMS = { leadSize: 10.5, leading: 13.5, size: 9.5, closing: 22 } as const;

export interface PrintPicture { width: number; height: number; rgba: Uint8Array }
export interface PrintBrand {
  name: string;
  logo?: PrintPicture | null;
  /** Every page, the first page only, or nowhere. */
  scope: 'every' | 'first' | 'none';
}
export type BuyerMarkPlacement = 'top' | 'bottom' | 'firstPage' | 'hidden';
export interface PrintBuyerMark {
  token: string;
  /** 41 values of 0 or 1 that move the minor grid lines. */
  gridBits: readonly number[];
  /** The visible licence line; empty when hidden. */
  line: string;
  placement: BuyerMarkPlacement;
  metadataXml: string;
}
export interface PrintColorway { id: string; name: string; pattern: Pattern; active: boolean }
export interface PrintPiece { tag: string; name: string; col: number; cols: number; firstRow: number; lastRow: number; stitches: number }

export interface PrintDocumentInput {
  pattern: Pattern;
  settings: PrintSettings;
  fonts: PrintFonts;
  wording: PrintWording;
  info: PrintInfo;
  /** The written-instruction words of the writing language (corner names); English when absent. */
  algorithmWording?: Wording;
  brand?: PrintBrand | null;
  buyerMark?: PrintBuyerMark | null;
  coverPicture?: PrintPicture | null;
  noticeLine?: string;
  /** The chart's colorways in their list order; without them the chart prints as it is. */
  colorways?: readonly PrintColorway[];
  /** A package's colorway set this document prints in, named on its materials and chart pages. */
  colorwayName?: string;
  yarnLookup?: KeyYarnLookup;
  /** The written instructions worked out by the caller; null prints none, absent generates them from the chart. */
  instructions?: WrittenInstructions | null;
  /** The chart is a garment piece: with making essentials its rows keep the English construction. */
  garmentPiece?: boolean;
  /** The construction tag with {terms}; the wording's default when absent. */
  garmentConstructionTag?: string;
  /** The document's translator, for the construction tag. */
  translator?: PrintTranslator;
  pieces?: readonly PrintPiece[];
  /** The designer's terms of use. */
  terms?: string;
  /** Instruction blocks kept between layouts of the same dialog. */
  instructionCache?: InstructionBlockCache;
  pageOffset?: number;
  totalPages?: number;
  /** Size tables of a size package, printed after the notes. */
  sizeTables?: readonly PrintSizeTable[];
  /** Size-table pages a package laid out already, printed after the notes. */
  sizeTablePages?: readonly SizeTablePage[];
  /** Fractional stitches and backstitch lines; the chart's own when absent. */
  objects?: ChartObjects | null;
  /** Making essentials: the making notes print when the written rows do not. */
  includeMakingEssentials?: boolean;
  /** The labels the written rows give each colour, by colour key. */
  writtenColorLabels?: ReadonlyMap<number, readonly string[]>;
  /** The making notes of the written instructions, in order. */
  makingNotes?: readonly string[];
  /** Corner-to-corner graphs print where they start and how their rows turn. */
  includeGraphGeometry?: boolean;
  /** The construction text in English under another writing language. */
  garmentConstructionNote?: string;
  requiredChartsNote?: string;
  /** Notes another document of the same package has printed already. */
  alreadyPrintedNotes?: ReadonlySet<string>;
  /** Size packages: each size's outline over the chart, and the line naming them. */
  sizeLines?: readonly PrintSizeLine[];
  sizeLinesLabel?: string;
  /** A garment piece shown as worn: edge labels and fold lines. */
  asWorn?: AsWornChart | null;
  /** The notes or written rows send the maker to the chart. */
  instructionsReferToChart?: boolean;
  /** The whole chart alone on one page, for chart pictures. */
  poster?: boolean;
  /** A package's front matter: the key counts every piece, not this chart alone. */
  keyTotals?: PrecomputedTotals;
}

export interface CoverPage { kind: 'cover' }
export interface NotesPage { kind: 'notes'; lines: string[]; continued: boolean; mandatory: boolean }
export interface MaterialsPage {
  kind: 'materials'; rows: number[]; continued: boolean; last: boolean; noStitch: boolean;
  footnotes: string[]; legend: ColourKey; colorwayName: string | null;
  /** The pieces whose rows of the piece table print on this page. */
  pieces: number[];
  /** Whether the table of pattern details prints on this page. */
  spec: boolean;
}
export interface ChartPage {
  kind: 'chart'; tile: ChartTile; sheet: number; sheets: number; style: ChartMode; tag: string; lede: string;
  refs: string[]; mandatory: boolean; colorwayName: string | null; pattern: Pattern; legend: ColourKey;
  lineRange: { rows: string; cols: string };
  /** The page map's picture of a further colorway, in that colorway's colours; the document's otherwise. */
  picture?: PrintDocument['picture'];
  /** A sample sheet: several small charts on the one page. */
  samples?: readonly PrintSample[];
}
/** One chart of a sample sheet, placed by the sheet's packer. */
export interface PrintSample {
  titleLines: readonly string[];
  /** Where the sample's block starts on the page. */
  top: number;
  /** Where its cells go. */
  area: Box;
  pattern: Pattern;
  tile: ChartTile;
  cellWidth: number;
  cellHeight: number;
  /** The sample's own colour key; the page's when absent. */
  legend?: ColourKey;
}
export interface TermsPage { kind: 'terms'; lead: string; lines: string[]; last: boolean; continued: boolean }
/** A whole chart on one picture. */
export interface PosterPage { kind: 'poster'; tile: ChartTile }
export type PrintPageSpec = CoverPage | NotesPage | SizeTablePage | MaterialsPage | ChartPage | InstructionPage | TermsPage | PosterPage;

export interface PrintDocument {
  width: number;
  height: number;
  margin: number;
  content: Box;
  pages: PrintPageSpec[];
  pageOffset: number;
  totalPages: number;
  legend: ColourKey;
  pagination: ChartPagination;
  chart: ChartGeometry;
  fill: boolean;
  info: PrintInfo;
  wording: PrintWording;
  settings: PrintSettings;
  chartMode: ChartMode;
  keyMode: ChartMode;
  brand: PrintBrand | null;
  brandHeight: number;
  buyerMark: PrintBuyerMark | null;
  buyerMarkHeight: number;
  coverPicture: PrintPicture | null;
  noticeLines: string[];
  noticeHeight: number;
  headName: string;
  pattern: Pattern;
  fonts: PrintFonts;
  picture: { cols: number; rows: number; scale: number; rgb: Uint8Array };
  rowsBottomUp: boolean;
  colsRightToLeft: boolean;
  noStitch: NoStitchStyle;
  noStitchMask: Uint8Array | null;
  pieces: readonly PrintPiece[];
  objects: ChartObjects;
  sizeLines: readonly PrintSizeLine[];
  sizeLinesLabel: string;
  asWorn: AsWornChart | null;
  sizeLabelGutter: number;
  startCorner: 'topLeft' | 'topRight' | 'bottomLeft' | 'bottomRight' | null;
}

const NO_WORKED_DIRECTION: ReadonlySet<CraftId> = new Set(['crossStitch', 'diamondPainting']);
const SHADE = { r: 228, g: 228, b: 228 };

export function brandShown(brand: PrintBrand | null | undefined): boolean {
  if (!brand || brand.scope === 'none') return false;
  const logo = brand.logo;
  const logoOk = !!logo && logo.width > 0 && logo.height > 0 && logo.rgba.length >= logo.width * logo.height * 4;
  return logoOk || brand.name.trim() !== '';
}

function startCornerOf(pattern: Pattern): PrintDocument['startCorner'] {
  if (NO_WORKED_DIRECTION.has(pattern.craft)) return null;
  const { instructions } = pattern;
  if (pattern.craft === 'knitStranded' || pattern.craft === 'knitIntarsia') {
    return instructions.rowNumbering === 'topDown' ? 'topRight' : 'bottomRight';
  }
  return instructions.startCorner;
}

/** The chart sampled to at most 600 cells on its long side; shaded no-stitch cells grey, empty cells white. */
export function chartThumbnail(pattern: Pattern, legend: ColourKey, mask: Uint8Array | null, noStitch: NoStitchStyle) {
  const { cols, rows } = pattern.grid;
  const long = Math.max(1, cols, rows);
  const step = Math.max(1, long / 600);
  const outCols = Math.max(1, Math.round(cols / step));
  const outRows = Math.max(1, Math.round(rows / step));
  const colours = new Map(legend.rows.map((r) => [r.key, r.rgb]));
  const rgb = new Uint8Array(outCols * outRows * 3).fill(255);
  for (let y = 0; y < outRows; y++) {
    const row = Math.min(rows - 1, Math.floor(y * step));
    for (let x = 0; x < outCols; x++) {
      const index = row * cols + Math.min(cols - 1, Math.floor(x * step));
      const colour = mask?.[index] ? (noStitch === 'shaded' ? SHADE : null) : colours.get(pattern.cells[index] ?? 0);
      if (!colour) continue;
      rgb.set([colour.r, colour.g, colour.b], (y * outCols + x) * 3);
    }
  }
  return { cols: outCols, rows: outRows, scale: Math.max(1, Math.floor(900 / long)), rgb };
}

const rangeText = (wording: PrintWording, kind: 'rowsRange' | 'colsRange', first: number, last: number) => wording[kind]({ first, last });

export function layoutPrintDocument(input: PrintDocumentInput): PrintDocument {
  const { pattern, settings, fonts, wording, info } = input;
  const { cols, rows } = pattern.grid;
  const { width, height } = pageSize(settings.paper, settings.orientation);
  const fill = settings.fillChartPages === true;
  const margin = MARGIN[settings.margin];
  const brand = input.brand ?? null;
  const shown = brandShown(brand);
  const buyerMark = input.buyerMark ?? null;
  const notice = noticeLines(fonts, input.noticeLine ?? '', width - 2 * margin);
  const frame = contentBox({ width, height, margin, brandShown: shown, buyerPlacement: buyerMark?.placement ?? null, noticeLineCount: notice.length });
  const { content } = frame;
  const mask = noStitchOf(pattern)?.mask ?? null;
  const objects = input.objects ?? { fractional: fractionalOf(pattern).entries(), backstitch: backstitchOf(pattern).lines() };
  const keyOptions = {
    noStitch: mask, objects: { fractional: objects.fractional.length > 0, backstitch: objects.backstitch.length > 0 },
    // Lots print only with the "dye lots" setting on, and never on a copy made for a buyer.
    ...(input.yarnLookup ? { yarn: keyYarnLookup(input.yarnLookup, { dyeLots: settings.dyeLots, buyerCopy: buyerMark !== null }) } : {}),
    ...(input.keyTotals ? { totals: input.keyTotals } : {}),
    ...(input.includeMakingEssentials ? { essentials: true, ...(input.writtenColorLabels ? { writtenColorLabels: input.writtenColorLabels } : {}) } : {}),
  };
  const legend = buildColourKey(pattern, wording, keyOptions);
  const rowsBottomUp = pattern.instructions.rowNumbering === 'bottomUp';
  const colsRightToLeft = false;
  const asWorn = input.asWorn ?? null;
  // A chart shown as worn is read by its labels, not from a start corner.
  const startCorner = asWorn ? null : startCornerOf(pattern);
  const startMark: StartMark = startCorner ? (startCorner.startsWith('top') ? 'top' : 'bottom') : null;
  const pieces = input.pieces ?? [];
  const instructions = settings.sections.instructions && !input.poster ? writtenFor(input) : null;
  const wantsBw = settings.bwSheet && settings.mode !== 'symbols';
  const refs = wantsBw || instructions?.state === 'included';
  const keyItems = legend.rows.length + (legend.noStitchCells > 0 ? 1 : 0);
  const geometry = fill
    ? fillChartGeometry({ width, height }, { fonts, craft: pattern.craft, cols, rows, asWorn: !!asWorn, refs: false })
    : chartGeometry(content, {
      fonts, craft: pattern.craft, cols, rows, asWorn: !!asWorn, startMark, overlap: settings.overlap, pageMap: settings.pageMap,
      keyItems, pieceNames: settings.pieceNames, refs, pieceCount: pieces.length, keyOnChartPages: settings.keyOnChartPages,
    });
  // Size lines keep room for their labels right of and below the grid, and a line above it.
  const sizeLines = input.sizeLines ?? [];
  const sizeLabelGutter = sizeLines.length ? sizeLabelGutterFor(fonts, sizeLines, geometry.area.w) : 0;
  if (sizeLines.length) {
    const { area } = geometry;
    geometry.area = { x: area.x, y: area.y + SIZE_LABEL.heading, w: Math.max(10, area.w - sizeLabelGutter), h: Math.max(10, area.h - SIZE_LABEL.heading - SIZE_LABEL.bottom) };
  }
  const paginate = fill && !input.poster ? fillChartPagination : paginateChart;
  const pagination = paginate({
    cols, rows, cellAspect: pattern.grid.cellAspect, areaWidth: geometry.area.w, areaHeight: geometry.area.h,
    sizing: input.poster ? 'fitPage' : settings.sizing, cellMm: settings.cellMm, colsPerPage: settings.colsPerPage, overlap: settings.overlap,
    ...(pattern.grid.offset ? { offset: pattern.grid.offset } : {}), rowsBottomUp, colsRightToLeft,
  });
  const symbolsFit = Math.min(pagination.cellWidth, pagination.cellHeight) >= SYMBOL_MIN_CELL;
  const chartMode: ChartMode = symbolsFit ? settings.mode : 'blocks';
  const bwSheets = wantsBw && symbolsFit;
  const keyMode: ChartMode = bwSheets && chartMode !== 'symbols' ? 'symbols' : chartMode;

  const pages: PrintPageSpec[] = [];
  // Making essentials without charts cannot be followed when the written rows are missing
  // or point at the chart, so the chart comes back and must print.
  const chartRequired = !!input.includeMakingEssentials && settings.sections.instructions && !settings.sections.chart
    && (input.instructions?.state === 'refused' || input.instructions?.state === 'unavailable' || input.instructionsReferToChart === true);
  const sections = chartRequired ? { ...settings.sections, chart: true } : settings.sections;
  const offset = input.pageOffset ?? 0;
  if (input.poster) {
    if (cols > 0 && rows > 0) pages.push({ kind: 'poster', tile: pagination.tiles[0]! });
  } else {
    if (sections.cover) pages.push({ kind: 'cover' });

    // Notes: each page holds as many wrapped lines as fit below its heading; a page that
    // holds part of a note the chart cannot be read without is mandatory.
    const notesPerPage = Math.max(1, Math.floor((content.h - NOTES_HEADING) / NOTES_LEADING));
    const noteLines: { text: string; mandatory: boolean }[] = [];
    const printed = new Set(input.alreadyPrintedNotes ?? []);
    const addNote = (text: string | undefined, mandatory: boolean) => {
      if (!text?.trim() || printed.has(text)) return;
      printed.add(text);
      if (noteLines.length) noteLines.push({ text: '', mandatory });
      for (const line of wrapText(fonts, text, 'sans', NOTES_SIZE, content.w)) noteLines.push({ text: line.text, mandatory });
    };
    for (const note of notesInOrder(input, instructions)) addNote(note.text, note.mandatory);
    for (let i = 0; i < noteLines.length; i += notesPerPage) {
      const slice = noteLines.slice(i, i + notesPerPage);
      pages.push({ kind: 'notes', lines: slice.map((l) => l.text), continued: i > 0, mandatory: slice.some((l) => l.mandatory) });
    }
    for (const table of input.sizeTables ?? []) {
      pages.push(...sizeTablePages(fonts, table, content, (title) => wording.pieceHeadingContinued({ piece: title })));
    }
    pages.push(...(input.sizeTablePages ?? []));

    // Materials and chart pages per colorway, interleaved.
    const colorways = pickColorways(input.colorways, settings.colorwayId, pattern);
    const chartPages: ChartPage[] = [];
    for (const colorway of colorways) {
      const key = colorway.active ? legend : buildColourKey(colorway.pattern, wording, keyOptions);
      const colorwayName = input.colorwayName || (colorways.length > 1 || !colorway.active ? colorway.name : null);
      if (sections.materials) pages.push(...materialsPages(input, key, content, colorwayName));
      if (sections.chart && cols > 0 && rows > 0) {
        const tilePages = chartTilePages(input, colorway.pattern, key, pagination, chartMode, colorwayName, startCorner);
        if (!colorway.active) {
          const picture = chartThumbnail(colorway.pattern, key, mask, settings.noStitch);
          for (const page of tilePages) page.picture = picture;
        }
      for (const page of tilePages) page.mandatory = chartRequired;
        pages.push(...tilePages);
        chartPages.push(...tilePages);
      }
    }
    const bwPages: ChartPage[] = [];
    if (sections.chart && cols > 0 && rows > 0 && bwSheets && chartMode !== 'symbols') {
      bwPages.push(...chartTilePages(input, pattern, legend, pagination, 'symbols', null, startCorner));
      pages.push(...bwPages);
    }

    const firstInstructions = pages.length;
    if (instructions && (instructions.state === 'included' || instructions.state === 'refused')) {
      pages.push(...instructionPages(instructions, {
        fonts, wording, width: content.w, height: content.h, colours: keyItems, ...(input.instructionCache ? { cache: input.instructionCache } : {}),
      }));
    }
    const instructionCount = pages.length - firstInstructions;

    if (sections.terms && (info.copyright.trim() || termsText(input))) pages.push(...termsPages(input, content));

    // References, counting pages from 1 plus the offset.
    const pageNumber = (spec: PrintPageSpec) => pages.indexOf(spec) + 1 + offset;
    const writtenRef = instructions?.state === 'included' && instructionCount > 0
      ? wording.writtenRowsRef({ page: firstInstructions + 1 + offset, first: firstInstructions + 1 + offset, last: firstInstructions + instructionCount + offset })
      : '';
    const bwRef = bwPages.length
      ? wording.bwSheetRef({ page: pageNumber(bwPages[0]!), first: pageNumber(bwPages[0]!), last: pageNumber(bwPages.at(-1)!) })
      : '';
    for (const page of chartPages) page.refs = [bwRef, writtenRef].filter(Boolean);
    const written = pages.slice(firstInstructions, firstInstructions + instructionCount).filter((p): p is InstructionPage => p.kind === 'instructions');
    if (written.length > 1) {
      const rowsRef = (page: InstructionPage) => wording.rowsOnPageRef({ row: page.range!.first, first: page.range!.first, last: page.range!.last, page: pageNumber(page) });
      written.forEach((page, i) => {
        const before = written.slice(0, i).reverse().find((p) => p.range);
        const after = written.slice(i + 1).find((p) => p.range);
        page.refs = [before, after].filter((p): p is InstructionPage => !!p).map(rowsRef);
      });
    }
    for (const page of bwPages) page.refs = [writtenRef].filter(Boolean);
  }

  return {
    width, height, margin, content, pages, pageOffset: offset, totalPages: input.totalPages ?? pages.length + offset,
    legend, pagination, chart: geometry, fill, info, wording, settings, chartMode, keyMode,
    brand, brandHeight: frame.brandHeight, buyerMark, buyerMarkHeight: frame.buyerMarkHeight,
    coverPicture: input.coverPicture ?? null, noticeLines: notice, noticeHeight: frame.noticeHeight,
    headName: info.designer.trim() || (brand && brand.scope === 'every' ? brand.name.trim() : ''),
    pattern, fonts, picture: chartThumbnail(pattern, legend, mask, settings.noStitch),
    rowsBottomUp, colsRightToLeft, noStitch: settings.noStitch, noStitchMask: mask, pieces, objects, startCorner,
    sizeLines, sizeLinesLabel: input.sizeLinesLabel ?? '', sizeLabelGutter, asWorn,
  };
}

/** The caller's instructions, or the chart's own written in the writing language. */
function writtenFor(input: PrintDocumentInput): WrittenInstructions | null {
  if (input.instructions !== undefined) return input.instructions;
  return printInstructions(input.pattern, {
    ...(input.algorithmWording ? { wording: input.algorithmWording } : {}),
    garmentEssentials: !!input.includeMakingEssentials && input.garmentPiece === true,
    ...(input.translator ? { translator: input.translator } : {}),
    ...(input.garmentConstructionTag !== undefined ? { constructionTag: input.garmentConstructionTag } : {}),
  });
}

/** The notes in the order they print, each marked when it must print whatever the sections say. */
function notesInOrder(input: PrintDocumentInput, instructions: WrittenInstructions | null): { text: string; mandatory: boolean }[] {
  const { pattern, settings, wording, info } = input;
  const notes: { text: string; mandatory: boolean }[] = [];
  if (pattern.craft === 'mosaicOverlay' || pattern.craft === 'mosaicInset') {
    notes.push({ text: wording.mosaicDisclosure(), mandatory: true }, { text: wording.mosaicConventions(), mandatory: true });
  }
  if (settings.sections.notes) notes.push({ text: info.notes, mandatory: false });
  if (input.includeGraphGeometry) for (const text of c2cGraphNotes(pattern, input.algorithmWording)) notes.push({ text, mandatory: false });
  notes.push({ text: input.garmentConstructionNote ?? '', mandatory: true }, { text: input.requiredChartsNote ?? '', mandatory: true });
  if (input.includeMakingEssentials && instructions?.state !== 'included') {
    for (const text of input.makingNotes ?? []) notes.push({ text, mandatory: false });
    if (!settings.sections.materials) {
      const facts: [string, string][] = [[wording.specTool(), info.tool], [wording.specGauge(), info.gaugeText], [wording.specFinished(), info.finishedText]];
      for (const [label, value] of facts) if (value.trim()) notes.push({ text: `${label}: ${value}`, mandatory: false });
    }
  }
  return notes;
}

/** The colorways a chart prints in: every one for "all", the one named, else the one in use. */
export function pickColorways(list: readonly PrintColorway[] | undefined, choice: string, pattern: Pattern): PrintColorway[] {
  const active = list?.find((c) => c.active) ?? { id: 'active', name: '', pattern, active: true };
  if (!list || list.length === 0) return [active];
  if (choice === 'all') return [...list];
  return [list.find((c) => c.id === choice) ?? active];
}

/** Whether the tile holds the chart's start corner. */
export function tileHoldsCorner(tile: ChartTile, cols: number, rows: number, corner: NonNullable<PrintDocument['startCorner']>): boolean {
  const top = corner.startsWith('top');
  const left = corner.endsWith('Left');
  return (top ? tile.row === 0 : tile.row + tile.rows === rows) && (left ? tile.col === 0 : tile.col + tile.cols === cols);
}

function chartTilePages(
  input: PrintDocumentInput, pattern: Pattern, legend: ColourKey, pagination: ChartPagination, style: ChartMode,
  colorwayName: string | null, startCorner: PrintDocument['startCorner'],
): ChartPage[] {
  const { wording, info } = input;
  const corners = input.algorithmWording ?? EN_WORDING;
  const { cols, rows } = pattern.grid;
  const styleName = style === 'blocks' ? wording.chartStyleBlocks() : style === 'symbols' ? wording.chartStyleSymbols() : wording.chartStyleBoth();
  const sheets = pagination.tiles.length;
  const bottomUp = pattern.instructions.rowNumbering === 'bottomUp';
  return pagination.tiles.map((tile) => {
    const firstRow = bottomUp ? rows - (tile.row + tile.rows) + 1 : tile.row + 1;
    const lastRow = firstRow + tile.rows - 1;
    const lineRange = {
      rows: rangeText(wording, 'rowsRange', firstRow, lastRow),
      cols: rangeText(wording, 'colsRange', tile.col + 1, tile.col + tile.cols),
    };
    const whole = sheets === 1
      ? wording.chartLedeFull({ size: info.gridText || `${cols} × ${rows}`, cell: info.cellNoun })
      : wording.chartLedeSheet({ range: `${lineRange.rows} · ${lineRange.cols}`, cell: info.cellNoun });
    const start = startCorner && tileHoldsCorner(tile, cols, rows, startCorner)
      ? wording.chartStartAt({ corner: corners.msg(`corner.${startCorner}`) }) : '';
    const lede = start ? `${whole} ${start}` : whole;
    return {
      kind: 'chart', tile, sheet: tile.index + 1, sheets, style, tag: wording.chartTag({ style: styleName, sheet: tile.index + 1, total: sheets }),
      lede, refs: [], mandatory: false, colorwayName, pattern, legend, lineRange,
    } satisfies ChartPage;
  });
}

function materialsFootnotes(input: PrintDocumentInput, legend: ColourKey): string[] {
  const { wording } = input;
  const notes: string[] = [];
  if (legend.hasInvalidStrands) notes.push(wording.invalidStrands());
  if (input.pattern.craft === 'crossStitch' && legend.hasEstimate) notes.push(wording.crossScope());
  if (input.pattern.craft === 'filet') notes.push(wording.filetScope());
  if (legend.hasSkeins) notes.push(wording.skeinNote({ amount: legend.yardsPerCell }), wording.countsFromChart());
  else if (legend.hasEstimate) notes.push(wording.estimateNote({ waste: legend.wastePercent }));
  if (printsLots(input.settings.dyeLots, legend)) notes.push(wording.lotNote());
  if (legend.noStitchCells > 0) notes.push(wording.noStitchNote());
  if (legend.hasEstimate || legend.hasSkeins) notes.push(wording.approximateNote());
  if (legend.emptyCells > 0 && input.pattern.craft !== 'crossStitch') notes.push(`${wording.emptyCells()}: ${legend.emptyCells}`);
  if (legend.hasFractional) notes.push(wording.fractionalNote());
  if (legend.hasBackstitch) notes.push(wording.backstitchNote());
  if (input.includeMakingEssentials) notes.push(...essentialsFootnotes(wording, legend));
  return notes;
}

/** With making essentials, a line per colour with all that identifies it, then the colours without an amount and the total. */
function essentialsFootnotes(wording: PrintWording, legend: ColourKey): string[] {
  const lines = legend.rows.map((row) => {
    const weight = row.entry?.yarn?.weight?.trim() ?? '';
    const parts = [
      [row.letter, row.name].filter(Boolean).join(' '),
      row.material,
      // The code carries "no longer made" with it.
      row.code ? codeText(wording, row) : '',
      weight ? wording.yarnWeight({ weight }) : '',
      row.lot ? `${wording.colLot()} ${row.lot}` : '',
      row.writtenLabels?.length ? row.writtenLabels.join(', ') : '',
      row.strands !== undefined ? wording.strands({ count: row.strands }) : '',
    ];
    return parts.filter(Boolean).join(' · ');
  });
  // Colours the estimates could not cover are named, so the total is read as partial.
  const withoutAmount = legend.rows.filter((row) => row.estimate === '');
  if (withoutAmount.length && withoutAmount.length < legend.rows.length) {
    lines.push(`${wording.colEstimate()} —: ${withoutAmount.map((row) => row.letter || row.name).join(', ')}`);
  }
  if (legend.totalAmount) lines.push(wording.totalAmount({ amount: legend.totalAmount }));
  return lines;
}

/** The table of pattern details's cells, three to a row; empty values are left out. */
export function specCells(info: PrintInfo, w: PrintWording, legend: ColourKey): [string, string][] {
  const cells: [string, string][] = [
    [w.specFinished(), info.finishedText], [w.specStitches(), info.sizeText], [w.specYarn(), info.yarnText], [w.specTool(), info.tool],
    [w.specGauge(), info.gaugeText], [w.specColors(), legend.rows.length ? String(legend.rows.length) : ''], [w.specSize(), info.totalText],
  ];
  return cells.filter(([, value]) => value.trim() !== '');
}

/** The ledes' and footnotes' wrapped line counts decide how many key rows fit. */
function materialsPages(input: PrintDocumentInput, legend: ColourKey, content: Box, colorwayName: string | null): MaterialsPage[] {
  const { fonts, wording, info } = input;
  const lede = wrapText(fonts, wording.materialsLede({ title: info.title }), 'sans', MATERIALS.ledeSize, content.w).length * MATERIALS.ledeLeading + MATERIALS.ledeGap;
  const footnotes = materialsFootnotes(input, legend);
  const footLines = footnotes.map((note) => wrapText(fonts, note, 'sans', 7.5, content.w).length);
  const pieceCount = input.pieces?.length ?? 0;
  const pieceRows = pieceCount >= 2 ? Array.from({ length: pieceCount }, (_, i) => i) : [];
  const specRows = Math.max(1, Math.ceil(specCells(info, wording, legend).length / 3));
  const page = (rows: number[], continued: boolean): MaterialsPage => ({
    kind: 'materials', rows, continued, last: false, noStitch: false, footnotes: [], legend, colorwayName, pieces: [], spec: false,
  });
  const noStitch = legend.noStitchCells > 0;
  const indices = legend.rows.map((_, i) => i);
  if (input.includeMakingEssentials) {
    const pages = flowMaterials({ content, lede, indices, noStitch, pieceRows, specRows, footnotes, footLines }, page);
    pages.at(-1)!.last = true;
    return pages;
  }
  const footHeight = footLines.reduce((a, b) => a + b, 0);
  const perPage = Math.max(1, Math.floor((content.h - MATERIALS.heading - lede - MATERIALS.tableHeader) / MATERIALS.row));
  const tail = MATERIALS.specGap + specRows * MATERIALS.specRow
    + (footnotes.length ? 10 + footHeight * MATERIALS.footLeading : 0)
    + (noStitch ? MATERIALS.row : 0)
    + (pieceRows.length ? MATERIALS.pieceGap + MATERIALS.pieceHeading + pieceRows.length * MATERIALS.pieceRow : 0);
  const pages: MaterialsPage[] = [];
  for (let i = 0; i === 0 || i < indices.length; i += perPage) pages.push(page(indices.slice(i, i + perPage), i > 0));
  const last = pages.at(-1)!;
  const roomForRows = Math.max(0, Math.floor((content.h - MATERIALS.heading - lede - MATERIALS.tableHeader - tail) / MATERIALS.row));
  if (last.rows.length > roomForRows) pages.push(page(last.rows.splice(roomForRows), true));
  Object.assign(pages.at(-1)!, { last: true, noStitch, footnotes, pieces: pieceRows, spec: true });
  return pages;
}

interface MaterialsFlow {
  content: Box; lede: number; indices: number[]; noStitch: boolean; pieceRows: number[]; specRows: number;
  footnotes: string[]; footLines: number[];
}

/**
 * Making essentials run long, so the key rows, the no-stitch row, the piece
 * table, the table of pattern details and the footnotes follow one another page
 * by page, each where it still fits. The piece table keeps at least two rows
 * together and never leaves one piece alone on a page.
 */
function flowMaterials(flow: MaterialsFlow, page: (rows: number[], continued: boolean) => MaterialsPage): MaterialsPage[] {
  const { content } = flow;
  const pages: MaterialsPage[] = [];
  let current = page([], false);
  let room = content.h - MATERIALS.heading - flow.lede;
  let tableOpen = false;
  let piecesOpen = false;
  let footOpen = false;
  const fresh = () => {
    pages.push(current);
    current = page([], true);
    room = content.h - MATERIALS.heading;
    tableOpen = piecesOpen = footOpen = false;
  };
  const empty = () => !current.rows.length && !current.noStitch && !current.pieces.length && !current.spec && !current.footnotes.length;
  /** Takes the height on this page, or on a fresh one when it does not fit (an empty page takes anything). */
  const take = (height: number) => {
    if (height > room && !empty()) fresh();
    room -= height;
  };
  const tableRow = () => {
    const header = tableOpen ? 0 : MATERIALS.tableHeader;
    if (header + MATERIALS.row > room && !empty()) fresh();
    if (!tableOpen) { room -= MATERIALS.tableHeader; tableOpen = true; }
    room -= MATERIALS.row;
  };
  for (const index of flow.indices) { tableRow(); current.rows.push(index); }
  if (flow.noStitch) { tableRow(); current.noStitch = true; }
  let left = flow.pieceRows.slice();
  while (left.length) {
    const heading = piecesOpen ? 0 : MATERIALS.pieceGap + MATERIALS.pieceHeading;
    const fits = Math.max(0, Math.floor((room - heading) / MATERIALS.pieceRow));
    // Every page of the table holds two rows at least, and the last page is never left one.
    let count = fits >= left.length ? left.length : Math.min(fits, left.length - 2);
    if (count < 2) {
      if (!empty()) { fresh(); continue; }
      // A page too short for two rows cannot hold the table better anywhere.
      count = left.length;
    }
    room -= heading + count * MATERIALS.pieceRow;
    piecesOpen = true;
    current.pieces.push(...left.slice(0, count));
    left = left.slice(count);
    if (left.length) fresh();
  }
  take(MATERIALS.specGap + flow.specRows * MATERIALS.specRow);
  current.spec = true;
  flow.footnotes.forEach((note, i) => {
    const height = (footOpen ? 0 : 10) + flow.footLines[i]! * MATERIALS.footLeading;
    if (height > room && !empty()) fresh();
    room -= (footOpen ? 0 : 10) + flow.footLines[i]! * MATERIALS.footLeading;
    footOpen = true;
    current.footnotes.push(note);
  });
  pages.push(current);
  return pages;
}

const termsText = (input: PrintDocumentInput) => input.terms?.trim() ?? '';

function termsPages(input: PrintDocumentInput, content: Box): TermsPage[] {
  const { fonts, info } = input;
  const lead = info.copyright.trim();
  const head = NOTES_HEADING + (lead ? TERMS.leadSize + 12 : 0);
  const perPage = Math.max(1, Math.floor((content.h - head) / TERMS.leading));
  const lines = wrapText(fonts, termsText(input), 'sans', TERMS.size, content.w).map((l) => l.text);
  const definitions = 2 * MATERIALS.specRow + TERMS.closing;
  const pages: TermsPage[] = [];
  for (let i = 0; i === 0 || i < lines.length; i += perPage) {
    pages.push({ kind: 'terms', lead, lines: lines.slice(i, i + perPage), last: false, continued: i > 0 });
  }
  const last = pages.at(-1)!;
  const room = Math.max(0, Math.floor((content.h - head - definitions) / TERMS.leading));
  if (last.lines.length > room) pages.push({ kind: 'terms', lead, lines: last.lines.splice(room), last: false, continued: true });
  pages.at(-1)!.last = true;
  return pages;
}

export { CHART_PAGE, FRAME };
