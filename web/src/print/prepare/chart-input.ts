/**
 * The page-plan input of one chart printed as it is: the same function on
 * the interface thread and in the preparation worker, so both lay out the
 * same pages from the same request.
 */
import type { PaletteEntry, Pattern } from '../../core';
import type { KeyYarnLookup } from '../colour-key';
import type { PrintFonts } from '../pdf-page';
import type { PrintDocumentInput, PrintPicture } from '../print-document';
import type { PrintSettings } from '../print-settings';
import { documentWording, englishPrintTranslator, type PrintLanguageChoice } from '../print-wording';
import { defaultItemKind, stashEntryFor, type StashEntry, type YarnLibrary } from '../../yarn';
import type { ChartInputOptions, YarnFact, YarnLookupFacts, YarnLot } from './types';

export interface ChartInputRequest {
  pattern: Pattern;
  settings: PrintSettings;
  fonts: PrintFonts;
  locale: string;
  choice: PrintLanguageChoice;
  options: ChartInputOptions;
  coverPicture: PrintPicture | null;
  yarnLookup: YarnLookupFacts;
}

/** What the yarn library knows of the shades the charts use: whether each is still made, and whether its code is an item number. */
export function yarnFactsOf(patterns: readonly (Pattern | null)[], library: Pick<YarnLibrary, 'findShade'>): YarnFact[] {
  const facts = new Map<string, YarnFact>();
  for (const pattern of patterns) {
    for (const entry of pattern?.palette ?? []) {
      const lineId = entry.yarn?.lineId;
      const colorCode = entry.yarn?.colorCode;
      if (typeof lineId !== 'string' || typeof colorCode !== 'string' || !lineId || !colorCode) continue;
      const key = `${lineId}\u0000${colorCode}`;
      if (facts.has(key)) continue;
      const shade = library.findShade(lineId, colorCode);
      if (shade) facts.set(key, { lineId, colorCode, discontinued: shade.discontinued, itemCode: shade.codeKind === 'item' });
    }
  }
  return [...facts.values()];
}

/** What My yarn matches a colour by: its key, its name and its yarn. */
export const lotColourOf = (entry: Pick<PaletteEntry, 'key' | 'name' | 'yarn'>): string => JSON.stringify([entry.key, entry.name, entry.yarn ?? null]);

/**
 * The dye lots "My yarn" records for the charts' colours: an owned entry's
 * lots, the largest holding first. Pieces of different crafts may own the
 * same colour as different kinds of yarn, so a colour that would name
 * different lots in two charts prints none rather than the wrong one.
 */
export function yarnLotsOf(patterns: readonly (Pattern | null)[], owned: readonly StashEntry[], library: Pick<YarnLibrary, 'findShade'> | null): YarnLot[] {
  const lots = new Map<string, { entry: number; lot: string | null }>();
  if (owned.length === 0) return [];
  for (const pattern of patterns) {
    if (!pattern) continue;
    const kind = defaultItemKind(pattern.craft);
    for (const entry of pattern.palette) {
      const held = stashEntryFor(owned, entry, library, kind)?.lots ?? [];
      const text = [...held].filter((l) => l.lot.trim() !== '').sort((a, b) => b.skeins - a.skeins).map((l) => l.lot.trim()).join(', ');
      const colour = lotColourOf(entry);
      const before = lots.get(colour);
      if (before === undefined) lots.set(colour, { entry: entry.key, lot: text });
      else if (before.lot !== text) before.lot = null;
    }
  }
  return [...lots].flatMap(([colour, { entry, lot }]) => (lot ? [{ entry, colour, lot }] : []));
}

/** The yarn library's facts and the maker's lots as the colour key asks for them. */
export function yarnLookupFrom(facts: YarnLookupFacts): KeyYarnLookup {
  const byShade = new Map(facts.facts.map((f) => [`${f.lineId}\u0000${f.colorCode}`, f]));
  const lots = new Map(facts.lots.map((l) => [l.colour, l.lot]));
  // A colour names its line by id; older records only by the line's name.
  const factOf = (entry: Parameters<NonNullable<KeyYarnLookup['isDiscontinued']>>[0]) => {
    const line = entry.yarn?.lineId || entry.yarn?.line;
    return line && entry.yarn?.colorCode ? byShade.get(`${line}\u0000${entry.yarn.colorCode}`) : undefined;
  };
  return {
    isDiscontinued: (entry) => factOf(entry)?.discontinued === true,
    isItemCode: (entry) => factOf(entry)?.itemCode === true,
    ...(lots.size > 0 ? { lotOf: (entry) => lots.get(lotColourOf(entry)) } : {}),
  };
}

export function chartDocumentInput(request: ChartInputRequest): PrintDocumentInput {
  const { pattern, options } = request;
  const words = documentWording(englishPrintTranslator(request.locale), pattern, request.choice);
  const info = { ...words.info };
  if (options.patternNumber) info.patternNumber = options.patternNumber;
  if (options.version) info.version = options.version;
  if (options.shop) info.shop = options.shop;
  return {
    pattern,
    settings: request.settings,
    fonts: request.fonts,
    wording: words.wording,
    info,
    algorithmWording: words.algorithmWording,
    translator: words.translator,
    brand: options.brand ?? null,
    coverPicture: request.coverPicture,
    yarnLookup: yarnLookupFrom(request.yarnLookup),
    ...(options.noticeLine ? { noticeLine: options.noticeLine } : {}),
    ...(options.terms ? { terms: options.terms } : {}),
    ...(options.includeMakingEssentials ? { includeMakingEssentials: true } : {}),
    ...(options.requiredChartsNote ? { requiredChartsNote: options.requiredChartsNote } : {}),
    ...(options.garmentConstructionNote ? { garmentConstructionNote: options.garmentConstructionNote } : {}),
    ...(options.buyerMark ? { buyerMark: options.buyerMark } : {}),
  };
}
