/**
 * The pattern facts the cover and headers print, in the writing language:
 * size, finished size, gauge, the counted total, the kicker, material, yarn
 * weight, tool and the chart's own title, designer, copyright and notes.
 */
import { craftTool, isDrillsOrBeads, type CraftId, type Pattern } from '../core';
import type { PrintTranslator } from './print-translator';

export interface PrintInfo {
  sizeText: string;
  gridText: string;
  finishedText: string;
  gaugeText: string;
  totalText: string;
  kicker: string;
  material: string;
  yarnText: string;
  notionsText: string;
  tool: string;
  countHeader: string;
  cellNoun: string;
  title: string;
  designer: string;
  copyright: string;
  notes: string;
  /** Set by the seller's copy; the terms page lists them when given. */
  patternNumber?: string;
  version?: string;
  shop?: string;
}

type NounKind = 'stitch' | 'tile' | 'mesh' | 'square' | 'drill' | 'bead' | 'block';

const CELL_NOUN: Readonly<Record<CraftId, NounKind>> = {
  crossStitch: 'stitch', c2c: 'tile', graphghan: 'stitch', tapestry: 'stitch', mosaicOverlay: 'stitch', mosaicInset: 'stitch',
  filet: 'mesh', tunisian: 'stitch', grannyPixel: 'square', knitStranded: 'stitch', knitIntarsia: 'stitch',
  diamondPainting: 'drill', beadLoom: 'bead', beadPeyote: 'bead', beadBrick: 'bead', weaving: 'block',
};
const THREAD_CRAFTS: ReadonlySet<CraftId> = new Set(['crossStitch', 'diamondPainting', 'beadLoom', 'beadPeyote', 'beadBrick']);
/** Crochet crafts, whose written terms differ between US and UK. */
const TERMS_CRAFTS = (craft: CraftId) => craftTool(craft) === 'hook';
const PER_10CM = 10 / 10.16;
const CM_PER_INCH = 2.54;

const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;
/** A printed text with its first letter upper case. */
export const capitalise = (text: string) => text.charAt(0).toLocaleUpperCase() + text.slice(1);

export interface PrintInfoOptions {
  /** Cells counted elsewhere (garment packages) instead of the whole grid. */
  totalCells?: number;
  /** The writing language's own name, for the kicker of a translated pattern. */
  languageTag?: string;
}

export function printInfo(translator: PrintTranslator, pattern: Pattern, options: PrintInfoOptions = {}): PrintInfo {
  const t = translator.text;
  const { craft, grid } = pattern;
  const metric = pattern.units === 'metric';
  const decimals = (digits: number) => new Intl.NumberFormat(translator.locale, { maximumFractionDigits: digits, minimumFractionDigits: digits });
  const upTo1 = new Intl.NumberFormat(translator.locale, { maximumFractionDigits: 1 });
  const whole = new Intl.NumberFormat(translator.locale);
  const noun = (count: number) => t(`noun.${CELL_NOUN[craft]}`, { count });
  const unit = t(metric ? 'unit.cm' : 'unit.in');
  const sideways = pattern.instructions.workDirection === 'sideToSide';

  let finishedText = '';
  const g = pattern.gauge;
  if (craft === 'crossStitch') {
    const count = pattern.fabric?.count;
    if (positive(count)) {
      const scale = metric ? CM_PER_INCH : 1;
      const one = decimals(1);
      finishedText = t('print.doc.finished', { width: one.format((grid.cols / count) * scale), height: one.format((grid.rows / count) * scale), unit });
    }
  } else if (g && positive(g.stitchesPer4in) && positive(g.rowsPer4in)) {
    const across = sideways ? g.rowsPer4in / g.cellRows : g.stitchesPer4in / g.cellStitches;
    const down = sideways ? g.stitchesPer4in / g.cellStitches : g.rowsPer4in / g.cellRows;
    const scale = metric ? CM_PER_INCH : 1;
    const format = sideways ? decimals(1) : decimals(0);
    finishedText = t('print.doc.finished', { width: format.format(((grid.cols * 4) / across) * scale), height: format.format(((grid.rows * 4) / down) * scale), unit });
  }

  let gaugeText = '';
  if (craft === 'crossStitch') {
    if (positive(pattern.fabric?.count)) gaugeText = t('print.doc.fabric', { count: upTo1.format(pattern.fabric.count) });
  } else if (g && positive(g.stitchesPer4in) && positive(g.rowsPer4in) && positive(g.cellStitches) && positive(g.cellRows)) {
    const tilesAcross = g.stitchesPer4in / g.cellStitches;
    const tilesDown = g.rowsPer4in / g.cellRows;
    const per = (per4in: number, perInch: boolean) => upTo1.format(metric ? per4in * PER_10CM : perInch ? per4in / 4 : per4in);
    if (isDrillsOrBeads(craft) || craft === 'weaving') {
      gaugeText = t(metric ? 'print.doc.gauge.cells.cm' : 'print.doc.gauge.cells.in', { across: per(tilesAcross, true), down: per(tilesDown, true) });
    } else if (craft === 'c2c') {
      gaugeText = t(metric ? 'print.doc.gauge.tiles.cm' : 'print.doc.gauge.tiles.in', { across: per(tilesAcross, false), down: per(tilesDown, false) });
    } else {
      gaugeText = t(metric ? 'print.doc.gauge.cm' : 'print.doc.gauge.in', { stitches: per(g.stitchesPer4in, false), rows: per(g.rowsPer4in, false) });
    }
  }

  const total = options.totalCells ?? grid.cols * grid.rows;
  const craftName = t(`craft.${craft}`);
  const terms = pattern.instructions.terms === 'UK' ? 'uk' : 'us';
  let kicker = TERMS_CRAFTS(craft) ? t('print.doc.kicker.terms', { craft: craftName, terms }) : t('print.doc.kicker', { craft: craftName });
  if (options.languageTag) kicker = `${t('print.doc.kicker', { craft: craftName })} · ${options.languageTag}`;

  const weights = new Set(pattern.palette.map((e) => (typeof e.yarn?.weight === 'string' ? e.yarn.weight.trim() : '')));
  const oneWeight = weights.size === 1 ? [...weights][0]! : '';
  const meta = pattern.meta;
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  return {
    sizeText: t('print.doc.size', { cols: whole.format(grid.cols), rows: whole.format(grid.rows), cells: noun(2) }),
    gridText: t('print.doc.gridSize', { cols: whole.format(grid.cols), rows: whole.format(grid.rows) }),
    finishedText,
    gaugeText,
    totalText: `${whole.format(total)} ${noun(total)}`,
    kicker,
    material: t(THREAD_CRAFTS.has(craft) ? 'print.doc.material.thread' : 'print.doc.material.yarn'),
    yarnText: THREAD_CRAFTS.has(craft) || !oneWeight ? '' : capitalise(oneWeight),
    notionsText: text(meta.notions).trim(),
    tool: t(`print.doc.tool.${craftTool(craft)}`),
    countHeader: capitalise(noun(2)),
    cellNoun: noun(1),
    title: text(meta.title),
    designer: text(meta.designer),
    copyright: text(meta.copyright),
    notes: text(meta.notes),
  };
}
