/**
 * The written instructions a printed document lays out: generated from the
 * chart, with each row's first line as it stands in the text so the page
 * plan can cut the text at rows. A chart the generator cannot write gives
 * the state that says why, never a failure of the whole print.
 */
import type { Pattern } from '../core';
import { EN_WORDING, generateInstructions, instructionFailureState, instructionsTextWithSpans, messageFormatter, type Wording } from '../instructions';
import { englishPrintTranslator, type PrintTranslator } from './print-wording';
import type { WrittenInstructions } from './instruction-pages';

export function writtenInstructions(pattern: Pattern, wording?: Wording): WrittenInstructions {
  return generated(pattern, wording).written;
}

export interface PrintInstructionsOptions {
  /** The writing language's instruction words; English when absent. */
  wording?: Wording;
  /** Making essentials of a garment piece: its construction is kept in English. */
  garmentEssentials?: boolean;
  /** The document's translator, for the construction tag in the writing language. */
  translator?: PrintTranslator;
  /** The caller's own construction tag, with {terms} where the terms system goes. */
  constructionTag?: string;
}

/**
 * The written instructions of a printed document. Making essentials of a
 * garment piece are written with the English instruction words under any
 * other writing language, since the garment construction is only worked out
 * in English, and say so in their tag.
 */
export function printInstructions(pattern: Pattern, options: PrintInstructionsOptions = {}): WrittenInstructions {
  const english = options.garmentEssentials === true && !!options.wording && options.wording.language !== 'en';
  if (!english) return writtenInstructions(pattern, options.wording);
  const { written, terms } = generated(pattern, EN_WORDING);
  if (written.state !== 'included') return written;
  const translator = options.translator ?? englishPrintTranslator();
  const tag = options.constructionTag !== undefined
    ? messageFormatter(translator.locale).format(options.constructionTag, { terms })
    : translator.text('print.doc.garmentConstructionTag', { terms });
  return { ...written, tag };
}

function generated(pattern: Pattern, wording?: Wording): { written: WrittenInstructions; terms: string } {
  try {
    const plan = generateInstructions(pattern, wording ? { wording } : {});
    const { text, rowSpans } = instructionsTextWithSpans(plan, undefined, wording ? { wording } : {});
    const lines = text.split('\n');
    const rows = rowSpans.map((span) => {
      const row = plan.rows[span.start]!;
      return { number: row.number, line: lines[span.line] ?? '', verified: row.verified === true };
    });
    return { written: { state: 'included', text, rows }, terms: String(plan.header.settings.terms ?? 'US') };
  } catch (error) {
    const failure = instructionFailureState(error);
    if (failure.state === 'shapingSoon') return { written: { state: 'shapingNotSupported', text: '', rows: [], reason: failure.message }, terms: '' };
    return { written: { state: 'unavailable', text: '', rows: [], reason: 'message' in failure ? failure.message : '' }, terms: '' };
  }
}
