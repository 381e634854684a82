/**
 * Painting one page of a print document on any page surface, so the PDF
 * file, the preview and printing show the same page; and the short label
 * the preview gives each page.
 */
import type { ColourKey, ColourKeyRow } from './colour-key';
import { blockHeight, INSTRUCTIONS, type InstructionBlock, type InstructionPage } from './instruction-pages';
import { pieceDiagram } from './piece-diagram';
import type { PageSurface, Rgb } from './page-surface';
import { CHART_PAGE, FILL_PAGE_MARGIN } from './page-geometry';
import { gridWeights, hatchRect, paintChartTile, SYMBOL_FILL } from './paint-chart-tile';
import { paintFrame, paintHeading, paintHiddenMark, printedPageNumber } from './paint-frame';
import { specCells, tileHoldsCorner, type ChartPage, type PrintSample, type MaterialsPage, type NotesPage, type PrintDocument, type TermsPage } from './print-document';
import { INK } from './print-ink';
import { paintAsWorn } from './paint-as-worn';
import { paintSizeLines } from './paint-size-lines';
import { paintSizeTable } from './paint-size-table';
import { drawText, fitText, MAX_LINE_CHARS, measureText, wrapText } from './print-text';
import { codeText, materialsColumns, printsLots } from './materials-columns';

export function paintPrintPage(document: PrintDocument, pageIndex: number, surface: PageSurface): void {
  const page = document.pages[pageIndex];
  if (!page) return;
  surface.fillRect(0, 0, document.width, document.height, INK.white);
  if (page.kind === 'poster') {
    paintChartTile(surface, tileInput(document, { tile: page.tile, style: document.chartMode, pattern: document.pattern, legend: document.legend }, false));
    return;
  }
  if (page.kind === 'chart' && document.fill) {
    paintFillChartPage(surface, document, page, pageIndex);
    return;
  }
  paintFrame(surface, document, pageIndex, { brandInHeader: page.kind === 'cover' && !!document.brand && document.brandHeight > 0 });
  switch (page.kind) {
    case 'cover': paintCover(surface, document); break;
    case 'notes': paintNotes(surface, document, page); break;
    case 'materials': paintMaterials(surface, document, page); break;
    case 'chart': paintChartPage(surface, document, page); break;
    case 'instructions': paintInstructions(surface, document, page); break;
    case 'terms': paintTerms(surface, document, page); break;
    case 'sizeTable': paintSizeTable(surface, document, page); break;
  }
}

const styleName = (document: PrintDocument, page: ChartPage) => (page.style === 'blocks'
  ? document.wording.chartStyleBlocks() : page.style === 'symbols' ? document.wording.chartStyleSymbols() : document.wording.chartStyleBoth());

const chartTitle = (document: PrintDocument, page: ChartPage) => {
  const title = page.sheets > 1 ? document.wording.chartSheet({ sheet: page.sheet, total: page.sheets }) : document.info.title || document.wording.chartTitle();
  return page.colorwayName ? document.wording.colorwayHeading({ title, colorway: page.colorwayName }) : title;
};

export function describePrintPage(document: PrintDocument, pageIndex: number): string {
  const page = document.pages[pageIndex];
  if (!page) return '';
  const w = document.wording;
  switch (page.kind) {
    case 'cover':
    case 'poster': return document.info.title;
    case 'sizeTable': return page.title;
    case 'notes': return page.continued ? w.notesContinued() : w.notesTitle();
    case 'terms': return page.continued ? w.termsContinued() : w.termsTitle();
    case 'instructions': return page.continued ? w.instructionsContinued() : w.instructionsTitle();
    case 'materials': return materialsTitle(document, page);
    case 'chart': return [chartTitle(document, page), styleName(document, page), page.lineRange.rows, page.lineRange.cols].join(' · ');
  }
}

// ---------------------------------------------------------------------------
// Cover

function documentSpecCells(document: PrintDocument): [string, string][] {
  return specCells(document.info, document.wording, document.legend);
}

/** Labels and values three to a row; returns the height used. */
function paintSpecTable(surface: PageSurface, document: PrintDocument, cells: [string, string][], x: number, y: number, width: number): number {
  const { fonts } = document;
  const columnWidth = width / 3;
  let top = y;
  for (let i = 0; i < cells.length; i += 3) {
    cells.slice(i, i + 3).forEach(([label, value], j) => {
      const cx = x + j * columnWidth;
      drawText(surface, fonts, fitText(fonts, label, 'mono', 6.5, columnWidth - 8), cx, top + 9, 'mono', 6.5, INK.muted);
      drawText(surface, fonts, fitText(fonts, value, 'sansBold', 10, columnWidth - 8), cx, top + 9 + 12, 'sansBold', 10, INK.ink);
    });
    top += 32;
  }
  return top - y;
}

function paintCover(surface: PageSurface, document: PrintDocument): void {
  const { fonts, content, info, wording, brand } = document;
  let y = content.y;
  if (brand && document.brandHeight > 0) {
    const name = brand.name.trim();
    let x = content.x;
    const logo = brand.logo;
    if (logo && logo.width > 0 && logo.height > 0 && logo.rgba.length >= logo.width * logo.height * 4) {
      const scale = Math.min(26 / logo.height, Math.min(150, name ? content.w / 2 : content.w) / logo.width);
      surface.image(x, y, logo.width * scale, logo.height * scale, logo.width, logo.height, logo.rgba);
      x += logo.width * scale + 10;
    }
    if (name) drawText(surface, fonts, fitText(fonts, name, 'sans', 11, content.x + content.w - x), x, y + 17, 'sans', 11, INK.ink);
    y += 36;
  }
  if (info.kicker) { drawText(surface, fonts, fitText(fonts, info.kicker, 'mono', 7.5, content.w), content.x, y + 8, 'mono', 7.5, INK.muted); y += 18; }
  let size = 26;
  // Three lines never hold more than a line's worth of characters each.
  const title = info.title.slice(0, 3 * MAX_LINE_CHARS);
  let lines = wrapText(fonts, title, 'sansBold', size, content.w);
  if (lines.length > 2) { size = 20; lines = wrapText(fonts, title, 'sansBold', size, content.w); }
  const shown = lines.slice(0, 3).map((l) => l.text);
  if (lines.length > 3) shown[2] = fitText(fonts, `${shown[2]} ${lines.slice(3).map((l) => l.text).join(' ')}`, 'sansBold', size, content.w, true);
  for (const line of shown) { y += 1.12 * size; drawText(surface, fonts, line, content.x, y, 'sansBold', size, INK.ink); }
  if (info.designer) { y += 22; drawText(surface, fonts, fitText(fonts, wording.byDesigner({ designer: info.designer }), 'sans', 11, content.w), content.x, y, 'sans', 11, INK.muted); }
  y += 12;
  const cells = documentSpecCells(document);
  const specHeight = Math.ceil(cells.length / 3) * 32;
  const specTop = content.y + content.h - specHeight;
  paintSpecTable(surface, document, cells, content.x, specTop, content.w);
  const room = specTop - y - 20;
  if (room > 60) {
    const picture = document.coverPicture;
    const pw = picture ? picture.width : document.picture.cols;
    const ph = picture ? picture.height : document.picture.rows;
    const scale = Math.min(content.w / pw, Math.min(room, 0.9 * content.w) / ph);
    const w = pw * scale;
    const h = ph * scale;
    const x = content.x + (content.w - w) / 2;
    if (picture) surface.image(x, y, w, h, picture.width, picture.height, picture.rgba);
    else {
      surface.cellsImage(x, y, w, h, document.picture.cols, document.picture.rows, document.picture.rgb);
      surface.strokeRect(x, y, w, h, INK.hairline, 0.5);
    }
    drawText(surface, fonts, fitText(fonts, wording.previewCaption(), 'mono', 6.5, content.w), content.x + content.w / 2, y + h + 12, 'mono', 6.5, INK.muted, 'center');
  }
}

// ---------------------------------------------------------------------------
// Notes and terms

function paintNotes(surface: PageSurface, document: PrintDocument, page: NotesPage): void {
  const { fonts, content, wording } = document;
  paintHeading(surface, document, page.continued ? wording.notesContinued() : wording.notesTitle(), '');
  page.lines.forEach((line, i) => drawText(surface, fonts, line, content.x, content.y + 34 + 9.5 + i * 13.5, 'sans', 9.5, INK.ink));
}

const VALUE_MARK = '\u0001';

/**
 * A wording entry such as "Pattern number: {number}" split into its label
 * and value, so the definitions print as a table of pattern details in any
 * language whatever its punctuation.
 */
function definition(entry: (args: Record<string, string>) => string, name: string, value: string): [string, string] {
  const [before = '', after = ''] = entry({ [name]: VALUE_MARK }).split(VALUE_MARK);
  return [`${before}${after}`.trim().replace(/\s*[:：]$/u, ''), value.trim()];
}

export function termsDefinitions(document: PrintDocument): [string, string][] {
  const { wording: w, info } = document;
  return [
    definition(w.termsPattern, 'title', info.title), definition(w.termsDesigner, 'designer', info.designer),
    definition(w.termsPatternNumber, 'number', info.patternNumber ?? ''), definition(w.termsVersion, 'version', info.version ?? ''),
    definition(w.termsShop, 'shop', info.shop ?? ''),
  ].filter(([, value]) => value !== '');
}

function paintTerms(surface: PageSurface, document: PrintDocument, page: TermsPage): void {
  const { fonts, content, wording, info } = document;
  paintHeading(surface, document, page.continued ? wording.termsContinued() : wording.termsTitle(), '');
  let y = content.y + 34;
  if (page.lead && !page.continued) {
    y += 10.5;
    drawText(surface, fonts, fitText(fonts, page.lead, 'sansBold', 10.5, content.w), content.x, y, 'sansBold', 10.5, INK.ink);
    y += 12;
  }
  for (const line of page.lines) { y += 13.5; drawText(surface, fonts, line, content.x, y, 'sans', 9.5, INK.ink); }
  if (!page.last) return;
  y += 14 + paintSpecTable(surface, document, termsDefinitions(document), content.x, y + 14, content.w);
  drawText(surface, fonts, fitText(fonts, wording.approximateColorsNote(), 'sans', 7.5, content.w), content.x, y + 14, 'sans', 7.5, INK.muted);
}

// ---------------------------------------------------------------------------
// Materials and colour key

function materialsTitle(document: PrintDocument, page: MaterialsPage): string {
  const w = document.wording;
  const lists = page.legend.hasMaterial;
  const title = lists ? (page.continued ? w.materialsContinued() : w.materialsTitle()) : (page.continued ? w.colorKeyContinued() : w.colorKeyTitle());
  return page.colorwayName ? w.colorwayHeading({ title, colorway: page.colorwayName }) : title;
}

/** A 12-point swatch: the colour square, or in symbols mode the symbol square and the colour beside it. */
function paintSwatch(surface: PageSurface, document: PrintDocument, row: ColourKeyRow, x: number, y: number, size: number, symbols: boolean): number {
  if (symbols) {
    surface.fillRect(x, y, size, size, INK.white);
    surface.strokeRect(x, y, size, size, INK.hairline, 0.5);
    if (row.symbolIndex >= 0) surface.symbol(row.symbolIndex, x + size * 0.11, y + size * 0.11, size * SYMBOL_FILL, row.entry?.printSymbolColor ?? INK.black);
    else drawText(surface, document.fonts, row.letter || row.label, x + size / 2, y + size * 0.75, 'monoBold', size * 0.6, INK.ink, 'center');
    x += size + 3;
  }
  surface.fillRect(x, y, size, size, row.rgb);
  surface.strokeRect(x, y, size, size, INK.hairline, 0.5);
  return x + size;
}

function paintNoStitchChip(surface: PageSurface, document: PrintDocument, x: number, y: number, size: number): void {
  if (document.noStitch === 'blank') {
    surface.fillRect(x, y, size, size, INK.white);
    surface.strokeRect(x, y, size, size, INK.black, 1);
    return;
  }
  surface.fillRect(x, y, size, size, INK.noStitchShade);
  hatchRect(surface, x, y, size, size, Math.max(1.6, size / 4), 0.35, INK.noStitchHatch);
  surface.strokeRect(x, y, size, size, INK.major, 0.5);
}

/** A material in sans 8, or two lines of sans 7 when one line is too short for it. */
function paintMaterialText(surface: PageSurface, document: PrintDocument, text: string, x: number, top: number, width: number): void {
  const { fonts } = document;
  if (measureText(fonts, text, 'sans', 8) <= width) {
    drawText(surface, fonts, text, x, top + 12, 'sans', 8, INK.ink);
    return;
  }
  const lines = wrapText(fonts, text.slice(0, 2 * MAX_LINE_CHARS), 'sans', 7, width).map((l) => l.text);
  const second = lines.length > 2 ? fitText(fonts, lines.slice(1).join(' '), 'sans', 7, width, true) : lines[1] ?? '';
  drawText(surface, fonts, fitText(fonts, lines[0] ?? '', 'sans', 7, width), x, top + 8, 'sans', 7, INK.ink);
  if (second) drawText(surface, fonts, second, x, top + 15.5, 'sans', 7, INK.ink);
}

function paintMaterials(surface: PageSurface, document: PrintDocument, page: MaterialsPage): void {
  const { fonts, content, wording, info } = document;
  const legend: ColourKey = page.legend;
  paintHeading(surface, document, materialsTitle(document, page), page.continued ? '' : wording.materialsTag());
  let y = content.y + 34;
  if (!page.continued) {
    for (const line of wrapText(fonts, wording.materialsLede({ title: info.title }), 'sans', 8.5, content.w)) {
      y += 12;
      drawText(surface, fonts, line.text, content.x, y - 3, 'sans', 8.5, INK.ink);
    }
    y += 8;
  }
  const symbols = document.keyMode === 'symbols';
  const cols = materialsColumns({ fonts, wording, legend, x: content.x, width: content.w, symbols, lots: printsLots(document.settings.dyeLots, legend) });
  const right = (c: { x: number; width: number }) => c.x + c.width;
  const header = (text: string, x: number, align: 'left' | 'right' = 'left') => drawText(surface, fonts, text, x, y + 10, 'mono', 6.5, INK.muted, align);
  // A page that carries only the end of the making essentials has no key rows to head.
  if (page.rows.length || page.noStitch || !page.continued) {
    header(symbols ? wording.colSymbol() : wording.colKey(), cols.key.x);
    if (cols.material) header(document.pattern.craft === 'crossStitch' ? wording.colThread() : wording.colYarn(), cols.material.x);
    header(wording.colColor(), cols.name.x);
    if (cols.code) header(wording.colCode(), cols.code.x);
    header(info.countHeader, right(cols.count), 'right');
    const amounts: [typeof cols.fractional, string][] = [
      [cols.fractional, wording.colFractional()], [cols.backstitch, wording.colBackstitch()], [cols.skeins, wording.colSkeins()], [cols.estimate, wording.colEstimate()],
    ];
    for (const [column, text] of amounts) if (column) header(fitText(fonts, text, 'mono', 6.5, column.width), right(column), 'right');
    if (cols.lot) header(wording.colLot(), cols.lot.x);
    y += 16;
    surface.line(content.x, y - 2, content.x + content.w, y - 2, INK.ink, 0.8);
  }
  for (const index of page.rows) {
    const row = legend.rows[index];
    if (!row) continue;
    paintSwatch(surface, document, row, content.x, y + 3, 12, symbols);
    if (row.letter) drawText(surface, fonts, fitText(fonts, row.letter, 'monoBold', 8, cols.key.x + cols.key.width - cols.letterX), cols.letterX, y + 12, 'monoBold', 8, INK.ink);
    if (cols.material) paintMaterialText(surface, document, row.material, cols.material.x, y, cols.material.width);
    drawText(surface, fonts, fitText(fonts, row.name, 'sansBold', 8.5, cols.name.width), cols.name.x, y + 12, 'sansBold', 8.5, INK.ink);
    if (cols.code && row.code) drawText(surface, fonts, fitText(fonts, codeText(wording, row), 'mono', 7.5, cols.code.width), cols.code.x, y + 12, 'mono', 7.5, INK.muted);
    drawText(surface, fonts, String(row.count), right(cols.count), y + 12, 'mono', 7.5, INK.ink, 'right');
    const values: [typeof cols.fractional, string][] = [
      [cols.fractional, row.fractionalQuarters ? wording.formatNumber(row.fractionalQuarters / 4) : ''],
      [cols.backstitch, row.backstitchLength ? wording.formatNumber(row.backstitchLength, 1) : ''],
      [cols.skeins, row.skeins],
      [cols.estimate, cols.skeins ? (row.skeinCount === undefined ? row.estimate : '') : row.estimate],
    ];
    for (const [column, text] of values) if (column && text) drawText(surface, fonts, fitText(fonts, text, 'mono', 7.5, column.width), right(column), y + 12, 'mono', 7.5, INK.ink, 'right');
    if (cols.lot) {
      if (row.lot) drawText(surface, fonts, fitText(fonts, row.lot, 'mono', 7.5, cols.lot.width), cols.lot.x, y + 12, 'mono', 7.5, INK.ink);
      else surface.line(cols.lot.x, y + 13, right(cols.lot), y + 13, INK.muted, 0.5);
    }
    y += 18;
    surface.line(content.x, y, content.x + content.w, y, INK.hairline, 0.5);
  }
  if (page.noStitch) {
    paintNoStitchChip(surface, document, content.x, y + 3, 12);
    drawText(surface, fonts, wording.noStitchKey(), cols.name.x, y + 12, 'sansBold', 8.5, INK.ink);
    drawText(surface, fonts, String(legend.noStitchCells), right(cols.count), y + 12, 'mono', 7.5, INK.ink, 'right');
    y += 18;
  }
  const pieces = page.pieces.map((i) => document.pieces[i]).filter((p) => p !== undefined);
  if (pieces.length) {
    y += 14 + 16;
    drawText(surface, fonts, wording.piecesTitle(), content.x, y, 'sansBold', 11, INK.ink);
    y += 6;
    for (const piece of pieces) {
      const right = [wording.rowsRange({ first: piece.firstRow, last: piece.lastRow }), wording.pieceStitches({ count: piece.stitches })].join(' · ');
      const rightWidth = drawText(surface, fonts, right, content.x + content.w, y + 11, 'mono', 7.5, INK.muted, 'right');
      const tagWidth = drawText(surface, fonts, piece.tag, content.x, y + 11, 'monoBold', 8, INK.ink);
      drawText(surface, fonts, fitText(fonts, piece.name, 'sans', 8.5, content.w - tagWidth - rightWidth - 16), content.x + tagWidth + 6, y + 11, 'sans', 8.5, INK.ink);
      y += 16;
    }
  }
  if (page.spec) {
    y += 14;
    y += paintSpecTable(surface, document, documentSpecCells(document), content.x, y, content.w);
  }
  if (page.footnotes.length) y += 10;
  for (const note of page.footnotes) {
    for (const line of wrapText(fonts, note, 'sans', 7.5, content.w)) {
      drawText(surface, fonts, line.text, content.x, y, 'sans', 7.5, INK.muted);
      y += 10;
    }
  }
}

// ---------------------------------------------------------------------------
// Chart pages

function paintPageMap(surface: PageSurface, document: PrintDocument, page: ChartPage, x: number, y: number): void {
  const { pagination, pattern } = document;
  const picture = page.picture ?? document.picture;
  const box = CHART_PAGE.mapBox;
  const scale = Math.min(box.w / Math.max(1, pattern.grid.cols), box.h / Math.max(1, pattern.grid.rows));
  const w = pattern.grid.cols * scale;
  const h = pattern.grid.rows * scale;
  const left = x + (box.w - w) / 2;
  const top = y + (box.h - h) / 2;
  const rgb = page.style === 'symbols' ? greyPicture(picture.rgb) : picture.rgb;
  surface.cellsImage(left, top, w, h, picture.cols, picture.rows, rgb);
  surface.fillRect(left, top, w, h, INK.white, 0.55);
  for (const tile of pagination.tiles) {
    const tx = left + tile.col * scale;
    const ty = top + tile.row * scale;
    if (tile.index !== page.tile.index) surface.strokeRect(tx, ty, tile.cols * scale, tile.rows * scale, INK.muted, 0.3);
  }
  const t = page.tile;
  surface.strokeRect(left + t.col * scale, top + t.row * scale, t.cols * scale, t.rows * scale, INK.ink, 1.2);
  surface.strokeRect(left, top, w, h, INK.muted, 0.4);
}

function greyPicture(rgb: Uint8Array): Uint8Array {
  const out = new Uint8Array(rgb.length);
  for (let i = 0; i + 2 < rgb.length; i += 3) {
    const v = Math.round(0.2126 * rgb[i]! + 0.7152 * rgb[i + 1]! + 0.0722 * rgb[i + 2]!);
    out[i] = v; out[i + 1] = v; out[i + 2] = v;
  }
  return out;
}

function tileInput(document: PrintDocument, page: Pick<ChartPage, 'tile' | 'style' | 'pattern' | 'legend'>, compact: boolean) {
  const { pagination, chart, settings } = document;
  const side = Math.min(pagination.cellWidth, pagination.cellHeight);
  const fillColour = compact && page.style !== 'symbols';
  return {
    fonts: document.fonts, cells: page.pattern.cells, chartCols: page.pattern.grid.cols, chartRows: page.pattern.grid.rows,
    ...(page.pattern.grid.offset ? { offset: page.pattern.grid.offset } : {}),
    tile: page.tile, cellWidth: pagination.cellWidth, cellHeight: pagination.cellHeight, area: chart.area,
    style: page.style, legend: page.legend, noStitchMask: document.noStitchMask, noStitch: document.noStitch,
    weights: gridWeights(side, !compact && settings.sizing === 'cell'),
    minorColour: fillColour ? INK.minorLight : INK.minor,
    rowsBottomUp: document.rowsBottomUp, colsRightToLeft: document.colsRightToLeft, compact,
    gridBits: document.buyerMark?.gridBits ?? null, objects: document.objects,
  };
}

function paintStartMark(surface: PageSurface, document: PrintDocument, page: ChartPage, box: { x: number; y: number; w: number; h: number }): void {
  const corner = document.startCorner;
  if (!corner) return;
  if (!tileHoldsCorner(page.tile, page.pattern.grid.cols, page.pattern.grid.rows, corner)) return;
  const top = corner.startsWith('top');
  const left = corner.endsWith('Left');
  const side = Math.min(document.pagination.cellWidth, document.pagination.cellHeight);
  const arm = Math.max(6, Math.min(CHART_PAGE.startArmMax, 1.2 * side));
  const x = left ? box.x - 3 : box.x + box.w + 3;
  const y = top ? box.y - 3 : box.y + box.h + 3;
  const dx = left ? arm : -arm;
  const dy = top ? arm : -arm;
  surface.line(x, y, x + dx, y, INK.ink, 1.4);
  surface.line(x, y, x, y + dy, INK.ink, 1.4);
  const labelY = top ? box.y - CHART_PAGE.startStrip + CHART_PAGE.startLabelSize + 2 : box.y + box.h + CHART_PAGE.startStrip - 3;
  drawText(surface, document.fonts, document.wording.startHere(), left ? box.x : box.x + box.w, labelY, 'sansBold', CHART_PAGE.startLabelSize, INK.ink, left ? 'left' : 'right');
}

function paintCentreMarks(surface: PageSurface, document: PrintDocument, page: ChartPage, box: { x: number; y: number; w: number; h: number }): void {
  if (document.pattern.craft !== 'crossStitch') return;
  const { tile } = page;
  const { cols, rows } = page.pattern.grid;
  const { cellWidth: cw, cellHeight: ch } = document.pagination;
  const triangle = (points: number[]) => {
    for (let i = 0; i < points.length; i += 2) {
      const j = (i + 2) % points.length;
      surface.line(points[i]!, points[i + 1]!, points[j]!, points[j + 1]!, INK.ink, 0.7);
    }
  };
  const midCol = cols / 2 - tile.col;
  const midRow = rows / 2 - tile.row;
  if (midCol >= 0 && midCol <= tile.cols) {
    const x = box.x + midCol * cw;
    if (tile.row === 0) triangle([x - 2.5, box.y - 8 - 6, x + 2.5, box.y - 8 - 6, x, box.y - 8]);
    if (tile.row + tile.rows === rows) triangle([x - 2.5, box.y + box.h + 8 + 6, x + 2.5, box.y + box.h + 8 + 6, x, box.y + box.h + 8]);
  }
  if (midRow >= 0 && midRow <= tile.rows) {
    const y = box.y + midRow * ch;
    if (tile.col === 0) triangle([box.x - 8 - 6, y - 2.5, box.x - 8 - 6, y + 2.5, box.x - 8, y]);
    if (tile.col + tile.cols === cols) triangle([box.x + box.w + 8 + 6, y - 2.5, box.x + box.w + 8 + 6, y + 2.5, box.x + box.w + 8, y]);
  }
}

function paintKeyStrip(surface: PageSurface, document: PrintDocument, page: ChartPage, top: number): void {
  const { fonts, content, chart } = document;
  const { tile, pattern } = page;
  const used = new Set<number>();
  let noStitch = false;
  for (let r = tile.row; r < tile.row + tile.rows; r++) {
    for (let c = tile.col; c < tile.col + tile.cols; c++) {
      const index = r * pattern.grid.cols + c;
      if (document.noStitchMask?.[index]) noStitch = true;
      else used.add(pattern.cells[index] ?? 0);
    }
  }
  const rows = page.legend.rows.filter((row) => used.has(row.key));
  const itemWidth = content.w / chart.keyItemsPerRow;
  const items = rows.length + (noStitch ? 1 : 0);
  for (let i = 0; i < items; i++) {
    const x = content.x + (i % chart.keyItemsPerRow) * itemWidth;
    const y = top + 10 + Math.floor(i / chart.keyItemsPerRow) * 13;
    const row = rows[i];
    if (!row) {
      paintNoStitchChip(surface, document, x, y, 9);
      drawText(surface, fonts, fitText(fonts, document.wording.noStitchChip(), 'sans', 7, itemWidth - 14), x + 12, y + 7.5, 'sans', 7, INK.ink);
      continue;
    }
    surface.fillRect(x, y, 9, 9, row.rgb);
    surface.strokeRect(x, y, 9, 9, INK.hairline, 0.5);
    const text = [row.letter, row.name, row.code ? `#${row.code}` : ''].filter(Boolean).join(' ');
    drawText(surface, fonts, fitText(fonts, text, 'sans', 7, itemWidth - 14), x + 12, y + 7.5, 'sans', 7, INK.ink);
  }
}

function paintPieceNames(surface: PageSurface, document: PrintDocument, page: ChartPage, box: { x: number; y: number }): void {
  if (!document.chart.pieceBand) return;
  const { fonts, pagination } = document;
  for (const piece of document.pieces) {
    const from = Math.max(piece.col, page.tile.col);
    const to = Math.min(piece.col + piece.cols, page.tile.col + page.tile.cols);
    if (to <= from) continue;
    const x = box.x + (from - page.tile.col) * pagination.cellWidth;
    const w = (to - from) * pagination.cellWidth;
    const y = box.y - document.chart.colGutter - 2;
    surface.line(x, y, x + w, y, INK.muted, 0.4);
    const tagWidth = drawText(surface, fonts, fitText(fonts, piece.tag, 'monoBold', 6.5, w), x, y - 2, 'monoBold', 6.5, INK.ink);
    const name = fitText(fonts, piece.name, 'sans', 6.5, w - tagWidth - 4);
    if (name) drawText(surface, fonts, name, x + tagWidth + 4, y - 2, 'sans', 6.5, INK.muted);
  }
}

function paintChartSizeLines(surface: PageSurface, document: PrintDocument, page: ChartPage, box: { x: number; y: number; w: number; h: number }): void {
  if (!document.sizeLines.length) return;
  const { fonts, chart, pagination } = document;
  if (document.sizeLinesLabel) {
    drawText(surface, fonts, fitText(fonts, document.sizeLinesLabel, 'sansBold', 7, chart.area.w), box.x, chart.area.y - chart.colGutter - chart.pieceBand - 3, 'sansBold', 7, INK.ink);
  }
  paintSizeLines(surface, {
    fonts, lines: document.sizeLines, tile: page.tile, cellWidth: pagination.cellWidth, cellHeight: pagination.cellHeight, box,
    gutter: document.sizeLabelGutter, rowGutter: chart.rowGutter, colGutter: chart.colGutter,
  });
}

/** Each sample's title lines, its tile in its own area and its start mark; none of a chart page's own furniture. */
function paintSampleSheet(surface: PageSurface, document: PrintDocument, page: ChartPage, samples: readonly PrintSample[]): void {
  const { fonts, content } = document;
  for (const sample of samples) {
    sample.titleLines.forEach((line, i) => drawText(surface, fonts, fitText(fonts, line, 'sansBold', 10, content.w), sample.area.x, sample.top + 10 + i * 14, 'sansBold', 10, INK.ink));
    const samplePage = { ...page, tile: sample.tile, pattern: sample.pattern, legend: sample.legend ?? page.legend };
    const input = { ...tileInput(document, samplePage, false), area: sample.area, cellWidth: sample.cellWidth, cellHeight: sample.cellHeight,
      weights: gridWeights(Math.min(sample.cellWidth, sample.cellHeight), document.settings.sizing === 'cell') };
    const box = paintChartTile(surface, input);
    paintStartMark(surface, { ...document, pagination: { ...document.pagination, cellWidth: sample.cellWidth, cellHeight: sample.cellHeight } }, samplePage, box);
  }
}

function paintChartPage(surface: PageSurface, document: PrintDocument, page: ChartPage): void {
  if (page.samples?.length) {
    paintSampleSheet(surface, document, page, page.samples);
    return;
  }
  const { fonts, content, chart, pagination } = document;
  const several = pagination.tiles.length > 1;
  const mapShown = !!chart.mapBox && several;
  paintHeading(surface, document, chartTitle(document, page), mapShown ? '' : page.tag);
  const ledeWidth = content.w - (mapShown ? CHART_PAGE.mapBox.w + 12 : 0);
  drawText(surface, fonts, fitText(fonts, page.lede, 'sans', CHART_PAGE.ledeSize, ledeWidth), content.x, content.y + 34 + CHART_PAGE.ledeSize, 'sans', CHART_PAGE.ledeSize, INK.ink);
  const banded = page.tile.bandLeft + page.tile.bandRight + page.tile.bandTop + page.tile.bandBottom > 0;
  if (banded) drawText(surface, fonts, fitText(fonts, document.wording.overlapNote(), 'sans', 7, ledeWidth), content.x, content.y + 34 + 13 + 7, 'sans', 7, INK.muted);
  if (mapShown) {
    const mx = content.x + content.w - CHART_PAGE.mapBox.w;
    paintPageMap(surface, document, page, mx, content.y);
    drawText(surface, fonts, fitText(fonts, page.tag, 'mono', 7, content.w / 2), content.x + content.w, content.y + CHART_PAGE.mapBox.h + 8 + 7, 'mono', 7, INK.muted, 'right');
  }
  const box = paintChartTile(surface, tileInput(document, page, false));
  paintChartSizeLines(surface, document, page, box);
  paintChartAsWorn(surface, document, page, box);
  paintStartMark(surface, document, page, box);
  paintCentreMarks(surface, document, page, box);
  paintPieceNames(surface, document, page, box);
  const bottom = content.y + content.h;
  if (chart.keyStripHeight) paintKeyStrip(surface, document, page, bottom - chart.refsHeight - chart.keyStripHeight);
  if (page.refs.length) drawText(surface, fonts, fitText(fonts, page.refs.join(' '), 'sans', 7, content.w), content.x, bottom - 3, 'sans', 7, INK.muted);
}

function paintChartAsWorn(surface: PageSurface, document: PrintDocument, page: ChartPage, box: { x: number; y: number; w: number; h: number }): void {
  if (!document.asWorn) return;
  const { chart, pagination } = document;
  paintAsWorn(surface, {
    fonts: document.fonts, asWorn: document.asWorn, tile: page.tile, chartCols: page.pattern.grid.cols, chartRows: page.pattern.grid.rows,
    cellWidth: pagination.cellWidth, cellHeight: pagination.cellHeight, box, rowGutter: chart.rowGutter, colGutter: chart.colGutter,
  });
}

function paintFillChartPage(surface: PageSurface, document: PrintDocument, page: ChartPage, pageIndex: number): void {
  const { fonts, width, height, info, wording } = document;
  const m = FILL_PAGE_MARGIN;
  const right = wording.compactChartLabel({ chart: page.sheets > 1 ? wording.chartSheet({ sheet: page.sheet, total: page.sheets }) : wording.chartTitle(), rows: page.lineRange.rows, cols: page.lineRange.cols });
  const rightWidth = drawText(surface, fonts, fitText(fonts, right, 'mono', 7, (width - 2 * m) / 2), width - m, m + 7, 'mono', 7, INK.ink, 'right');
  const leftParts = [info.title, page.colorwayName ?? '', document.settings.bwSheet ? styleName(document, page) : ''].filter(Boolean).join(' · ');
  drawText(surface, fonts, fitText(fonts, leftParts, 'sans', 7, width - 2 * m - rightWidth - 12), m, m + 7, 'sans', 7, INK.ink);
  surface.line(m, m + 12, width - m, m + 12, INK.hairline, 0.4);
  const box = paintChartTile(surface, tileInput(document, page, true));
  paintChartAsWorn(surface, document, page, box);
  paintCentreMarks(surface, document, page, box);
  if (page.refs.length) drawText(surface, fonts, fitText(fonts, page.refs.join(' '), 'sans', 7, width / 2), m, height - m, 'sans', 7, INK.muted);
  drawText(surface, fonts, wording.pageOf({ page: printedPageNumber(document, pageIndex), total: document.totalPages }), width - m, height - m, 'mono', 7, INK.ink, 'right');
  paintHiddenMark(surface, document);
}

// ---------------------------------------------------------------------------
// Written instructions

/** The no-stitch marker as it stands in instruction text. */
export const NO_STITCH_MARKER = '\uE000\uE000';

function paintInstructions(surface: PageSurface, document: PrintDocument, page: InstructionPage): void {
  const { fonts, content, wording, legend } = document;
  paintHeading(surface, document, page.continued ? wording.instructionsContinued() : wording.instructionsTitle(), page.tag);
  let y = content.y + INSTRUCTIONS.heading;
  for (const line of page.lede) { y += INSTRUCTIONS.ledeLeading; drawText(surface, fonts, line, content.x, y - 3, 'sans', INSTRUCTIONS.ledeSize, INK.muted); }
  if (page.lede.length) y += INSTRUCTIONS.ledeGap;
  // The colour key as chips.
  const perRow = Math.max(1, Math.floor(content.w / INSTRUCTIONS.keyItemWidth));
  const chips: (ColourKeyRow | null)[] = [...legend.rows, ...(legend.noStitchCells > 0 ? [null] : [])];
  chips.forEach((row, i) => {
    const x = content.x + (i % perRow) * INSTRUCTIONS.keyItemWidth;
    const cy = y + Math.floor(i / perRow) * INSTRUCTIONS.keyItemHeight;
    if (!row) { paintNoStitchChip(surface, document, x, cy, 8); drawText(surface, fonts, wording.noStitchChip(), x + 11, cy + 7, 'sans', 7, INK.ink); return; }
    surface.fillRect(x, cy, 8, 8, row.rgb);
    surface.strokeRect(x, cy, 8, 8, INK.hairline, 0.5);
    drawText(surface, fonts, fitText(fonts, [row.letter, row.name].filter(Boolean).join(' '), 'sans', 7, INSTRUCTIONS.keyItemWidth - 14), x + 11, cy + 7, 'sans', 7, INK.ink);
  });
  y += Math.ceil(chips.length / perRow) * INSTRUCTIONS.keyItemHeight + INSTRUCTIONS.keyPad;
  if (page.heading) { y += 14; drawText(surface, fonts, fitText(fonts, page.heading, 'sansBold', 9, content.w), content.x, y, 'sansBold', 9, INK.ink); y += 6; }
  for (const line of page.note) {
    for (const wrapped of wrapText(fonts, line, 'sans', 9, content.w)) { y += INSTRUCTIONS.leading; drawText(surface, fonts, wrapped.text, content.x, y, 'sans', 9, INK.ink); }
  }
  let section = -1;
  for (const block of page.blocks) {
    if (block.sectionLabel && block.section !== section && block.chunk === 0) {
      const rows = page.blocks.filter((b) => b.section === block.section && b.row !== null).map((b) => b.row!);
      y += 14;
      drawText(surface, fonts, wording.sectionHeading({ label: block.sectionLabel, first: Math.min(...rows), last: Math.max(...rows) }), content.x, y, 'sansBold', 9, INK.ink);
      y += 6;
    }
    section = block.section;
    if (block.piece) {
      y = paintPieceHeading(surface, document, block, y);
      continue;
    }
    for (const line of block.lines) {
      y += INSTRUCTIONS.leading;
      paintInstructionLine(surface, document, line.text, content.x + line.indent, y, line.bold ? 'sansBold' : 'sans');
    }
  }
  const foot: string[] = [];
  if (page.pageRows) foot.push(`✓ ${wording.verifiedOnPage({ checked: page.verifiedRows, total: page.pageRows })}`);
  foot.push(...page.refs);
  const lines = wrapText(fonts, foot.join(' '), 'sans', 7.5, content.w).slice(0, 3);
  lines.forEach((line, i) => drawText(surface, fonts, line.text, content.x, content.y + content.h - (lines.length - 1 - i) * 10 - 2, 'sans', 7.5, INK.muted));
}

/** The piece's diagram with its heading and lead beside it; returns the new baseline. */
function paintPieceHeading(surface: PageSurface, document: PrintDocument, block: InstructionBlock, y: number): number {
  const { fonts, content } = document;
  const I = INSTRUCTIONS;
  const top = y + I.pieceMargin;
  const diagram = block.piece ? pieceDiagram(document, block.piece.index) : null;
  if (diagram) {
    const scale = Math.min(I.diagramWidth / diagram.width, I.diagramHeight / diagram.height);
    const w = diagram.width * scale;
    const h = diagram.height * scale;
    surface.cellsImage(content.x, top, w, h, diagram.width, diagram.height, diagram.rgb);
    const cell = w / diagram.cols;
    const o = diagram.outline;
    for (let i = 0; i + 3 < o.length; i += 4) surface.line(content.x + o[i]! * cell, top + o[i + 1]! * cell, content.x + o[i + 2]! * cell, top + o[i + 3]! * cell, INK.ink, 0.9);
    surface.strokeRect(content.x, top, w, h, INK.muted, 0.4);
  }
  const x = content.x + I.diagramWidth + I.diagramGap;
  drawText(surface, fonts, fitText(fonts, block.piece?.heading ?? '', 'sansBold', I.pieceSize, content.x + content.w - x), x, top + I.pieceSize, 'sansBold', I.pieceSize, INK.ink);
  block.lines.forEach((line, i) => drawText(surface, fonts, line.text, x + line.indent, top + I.pieceHeading + (i + 1) * I.leading - 3, 'sans', I.size, INK.ink));
  return y + blockHeight(block);
}

function paintInstructionLine(surface: PageSurface, document: PrintDocument, text: string, x: number, y: number, font: 'sans' | 'sansBold'): void {
  const parts = text.split(NO_STITCH_MARKER);
  let at = x;
  parts.forEach((part, i) => {
    if (i > 0) { paintNoStitchChip(surface, document, at + 1, y - 7, 7); at += 10; }
    at += drawText(surface, document.fonts, part, at, y, font, 9, INK.ink);
  });
}

export type { Rgb };
