/**
 * The sharing snapshot of an open chart: its written rows (for crafts worked
 * in rows) in the chart's own instruction format, else the user's, else the
 * standard one.
 */
import { isWorkedInRows, type Pattern } from '../core';
import { plainSummaryLines, planFormat, rowFormatter, tryInstructions, type InstructionPlan } from '../instructions';
import { buildSnapshot, type ShareSnapshot } from './snapshot';

export interface SharingTexts {
  title?: string | null;
  designer?: string | null;
  note?: string | null;
}

const STANDARD_FORMAT = { preset: 'quillora' };

function planOf(pattern: Pattern, userFormat: unknown): InstructionPlan | null {
  if (!isWorkedInRows(pattern.craft)) return null;
  const format = (pattern.instructions.format ?? userFormat ?? STANDARD_FORMAT) as Record<string, unknown>;
  const result = tryInstructions(pattern, { settings: { format } });
  return result.state === 'ready' ? result.plan : null;
}

/** Raises the snapshot's own refusal when the chart cannot be shared. */
export function snapshotForSharing(pattern: Pattern, userFormat: unknown, texts: SharingTexts): ShareSnapshot {
  const plan = planOf(pattern, userFormat);
  const formatter = plan ? rowFormatter(plan, planFormat(plan).format) : null;
  return buildSnapshot({
    pattern,
    result: plan,
    line: (row) => (formatter ? formatter.prefix(row) + formatter.line(row) : ''),
    rowNote: (row) => formatter?.note(row),
    header: plan ? plainSummaryLines(plan) : [],
    title: texts.title ?? null,
    designer: texts.designer ?? null,
    note: texts.note ?? null,
  });
}
