/**
 * What the written-instructions view shows for a chart: the outcome of the
 * generator in the chart's language and format, the row lines, and where
 * each row sits on the chart. No React here, so the commands and the panel
 * read the same answer.
 */
import { extensionEdit, isWorkedInRows, layerStackOf, setInstructionSettings, type CraftId, type Pattern } from '../../core';
import {
  abbreviationsUsed,
  defaultInstructionLanguage,
  INSTRUCTIONS_EXTENSION,
  instructionsMarkdown,
  instructionsText,
  planFormat,
  readInstructionFormat,
  readInstructionLanguage,
  rowFormatter,
  tryInstructions,
  wordingFor,
  yarnKeyLines,
  type InstructionFormat,
  type InstructionLanguage,
  type InstructionPlan,
  type RowFormatter,
  type RowPlan,
  type Wording,
} from '../../instructions';
import type { ChartDocument } from '../../core';
import { backgroundKeyOf } from '../paint-colors';

export const PLAIN_ROWS_FLAG = 'quillora.editor.plainRows';
const MOSAIC: readonly CraftId[] = ['mosaicOverlay', 'mosaicInset'];

export type InstructionsOutcome =
  | { kind: 'noRows'; craft: CraftId }
  | { kind: 'empty'; plainRowsAllowed: boolean }
  | { kind: 'notYet' }
  | { kind: 'shaping'; message: string }
  | { kind: 'failed' }
  | { kind: 'rows'; rows: InstructionRows };

export interface InstructionRows {
  plan: InstructionPlan;
  wording: Wording;
  format: InstructionFormat;
  formatter: RowFormatter;
  /** A row's formatted line, head included: what Copy takes. Written when first asked for. */
  line(index: number): string;
  count: number;
  /** Each row's place on the chart: its chart row, its column when worked side to side, or its diagonal. */
  positions: number[];
  text(): string;
  markdown(): string;
  abbreviations(): { abbr: string; meaning: string }[];
  yarnKey(): string[];
}

/** A value worked out on first use and kept. */
function once<T>(make: () => T): () => T {
  let done = false;
  let value: T;
  return () => {
    if (!done) {
      value = make();
      done = true;
    }
    return value;
  };
}

export interface LanguageChoice {
  lang: InstructionLanguage;
  region: string | null;
}

/** The user's own language, for charts that have not chosen one. */
function userLanguage(): string | undefined {
  return typeof navigator !== 'undefined' && typeof navigator.language === 'string' ? navigator.language : undefined;
}

export function languageOf(pattern: Pattern): LanguageChoice {
  const stored = Object.hasOwn(pattern.extensions, INSTRUCTIONS_EXTENSION) ? pattern.extensions[INSTRUCTIONS_EXTENSION] : undefined;
  return readInstructionLanguage(stored) ?? { lang: defaultInstructionLanguage(userLanguage()), region: null };
}

export function wordingOf(pattern: Pattern): Wording {
  const { lang, region } = languageOf(pattern);
  return wordingFor(lang, region);
}

export const rowPosition = (row: RowPlan): number => row.chartCol ?? row.chartRow ?? row.number - 1;

/** One colour over every square, and that colour empty or the background: nothing to write yet. */
function onlyBackground(pattern: Pattern): boolean {
  const cells = pattern.cells;
  if (cells.length === 0) return true;
  const first = cells[0]!;
  for (let i = 1; i < cells.length; i++) if (cells[i] !== first) return false;
  return first === 0 || first === backgroundKeyOf(pattern);
}

/** The format the chart is written in: its own, else the user's saved default, else the standard one. */
export function chartFormatSetting(pattern: Pattern, userDefault: unknown): unknown {
  return pattern.instructions.format ?? (userDefault ?? undefined);
}

function rowsOf(pattern: Pattern, userDefault: unknown): InstructionsOutcome {
  if (!isWorkedInRows(pattern.craft)) return { kind: 'noRows', craft: pattern.craft };
  const plainRows = pattern.extensions[PLAIN_ROWS_FLAG] === true;
  const plainRowsAllowed = !MOSAIC.includes(pattern.craft);
  if (!plainRows && onlyBackground(pattern)) return { kind: 'empty', plainRowsAllowed };
  const wording = wordingOf(pattern);
  const formatSetting = chartFormatSetting(pattern, userDefault);
  const result = tryInstructions(pattern, { wording, settings: formatSetting ? { format: formatSetting as Record<string, unknown> } : {} });
  switch (result.state) {
    case 'ready':
      break;
    case 'noneForCraft':
      return { kind: 'noRows', craft: pattern.craft };
    case 'empty':
      return { kind: 'empty', plainRowsAllowed };
    case 'notYet':
      return { kind: 'notYet' };
    case 'shapingSoon':
      return { kind: 'shaping', message: result.message };
    default:
      return { kind: 'failed' };
  }
  try {
    const plan = result.plan;
    const { format } = planFormat(plan, wording);
    const formatter = rowFormatter(plan, format, { wording });
    const lines: (string | undefined)[] = new Array(plan.rows.length);
    const line = (i: number): string => {
      const row = plan.rows[i];
      if (!row) return '';
      return (lines[i] ??= formatter.prefix(row) + formatter.line(row));
    };
    return {
      kind: 'rows',
      rows: {
        plan,
        wording,
        format,
        formatter,
        line,
        count: plan.rows.length,
        positions: plan.rows.map(rowPosition),
        text: () => instructionsText(plan, format, { wording }),
        markdown: () => instructionsMarkdown(plan, format, { wording }),
        abbreviations: once(() => abbreviationsUsed(plan, format, { wording })),
        yarnKey: once(() => (format.yarnKey === 'key' ? yarnKeyLines(plan, format, wording) : [])),
      },
    };
  } catch {
    return { kind: 'failed' };
  }
}

/**
 * The outcome for a chart, worked out once per document revision (and
 * format default): a memo of pure results, dropped with the document.
 */
const memo = new WeakMap<ChartDocument, { revision: number; userDefault: unknown; outcome: InstructionsOutcome }>();

/** The outcome for the chart as it stands this moment, past the memo (an edit being told about has not moved the revision yet). */
export const outcomeNow = (pattern: Pattern, userDefault?: unknown): InstructionsOutcome => rowsOf(pattern, userDefault);

export function instructionsOutcome(doc: ChartDocument, userDefault?: unknown): InstructionsOutcome {
  const kept = memo.get(doc);
  if (kept && kept.revision === doc.revision && kept.userDefault === userDefault) return kept.outcome;
  const outcome = rowsOf(doc.pattern, userDefault);
  memo.set(doc, { revision: doc.revision, userDefault, outcome });
  return outcome;
}

/** The index of the current row in the list, or -1. */
export function currentIndex(rows: InstructionRows | null, position: number | null): number {
  if (!rows || position === null) return -1;
  return rows.positions.indexOf(position);
}

/** One step through the rows: from no current row, forward is the first row and back the last; else clamped. */
export function steppedIndex(count: number, current: number, delta: 1 | -1): number {
  if (count === 0) return -1;
  if (current < 0) return delta > 0 ? 0 : count - 1;
  return Math.max(0, Math.min(count - 1, current + delta));
}

export function hiddenLayerCount(pattern: Pattern): number {
  const stack = layerStackOf(pattern);
  return stack ? stack.layers.filter((l) => !l.visible).length : 0;
}

// ---------------------------------------------------------------------------
// Edits of the view's settings

export const languageEdit = (choice: { lang: InstructionLanguage; region: string | null }) =>
  extensionEdit('setInstructionLanguage', 'Changed instruction language', () => ({
    [INSTRUCTIONS_EXTENSION]: choice.region ? { lang: choice.lang, region: choice.region } : { lang: choice.lang },
  }));

export const plainRowsEdit = () => extensionEdit('setPlainRows', 'Write plain rows', () => ({ [PLAIN_ROWS_FLAG]: true }));

/** Settings edits keep only the fields the format reader accepts. */
const normalizeFormat = (value: unknown): Record<string, unknown> | null => {
  const { format, problems } = readInstructionFormat(value);
  return problems.length > 0 ? null : (format as unknown as Record<string, unknown>);
};

export const settingsEdit = (settings: Record<string, unknown>) => setInstructionSettings(settings, { normalizeFormat });

/** The history label of a settings change. */
export function settingsLabel(settings: Record<string, unknown>): string {
  if ('format' in settings) return 'Change instruction format';
  if ('rowNumbering' in settings) return 'Changed row numbering';
  if ('workDirection' in settings) return 'Chose how to work the chart';
  if ('stitchesTurned' in settings) return 'Changed how the finished look shows the stitches';
  return 'Changed instruction settings';
}
