/**
 * The written instructions a printed document lays out: generated from the
 * chart, with each row's first line as it stands in the text so the page
 * plan can cut the text at rows. A chart the generator cannot write gives
 * the state that says why, never a failure of the whole print.
 */
import type { Pattern } from '../core';
import { generateInstructions, instructionFailureState, instructionsTextWithSpans, type Wording } from '../instructions';
import type { WrittenInstructions } from './instruction-pages';

export function writtenInstructions(pattern: Pattern, wording?: Wording): WrittenInstructions {
  try {
    const plan = generateInstructions(pattern, wording ? { wording } : {});
    const { text, rowSpans } = instructionsTextWithSpans(plan, undefined, wording ? { wording } : {});
    const lines = text.split('\n');
    const rows = rowSpans.map((span) => {
      const row = plan.rows[span.start]!;
      return { number: row.number, line: lines[span.line] ?? '', verified: row.verified === true };
    });
    return { state: 'included', text, rows };
  } catch (error) {
    const failure = instructionFailureState(error);
    if (failure.state === 'shapingSoon') return { state: 'shapingNotSupported', text: '', rows: [], reason: failure.message };
    return { state: 'unavailable', text: '', rows: [], reason: 'message' in failure ? failure.message : '' };
  }
}
