/**
 * The copies log as a CSV table for a spreadsheet: a byte-order mark so the
 * spreadsheet reads it as UTF-8, translated column titles, and every cell
 * made safe from being read as a formula.
 */
import { exportToChosenFile, type ExportFiles } from '../../documents';
import type { Lookup } from '../../strings';
import type { CopyRecord } from '../buyers';

const COLUMNS = ['pattern', 'name', 'order', 'madeOn', 'copyId', 'file'] as const;

/**
 * One cell: an apostrophe first when a spreadsheet would take it for a formula
 * (= + - @ tab CR), then quoted when it holds a quote, comma or line break.
 */
export function csvCell(value: string): string {
  const safe = /^[=+\-@\t\r]/.test(value) ? `'${value}` : value;
  return /[",\r\n]/.test(safe) ? `"${safe.replace(/"/g, '""')}"` : safe;
}

/** The whole table: BOM, header row, one row per entry; rows end in CR LF. */
export function copiesCsvText(records: readonly CopyRecord[], t: Lookup): string {
  const rows: string[][] = [
    COLUMNS.map((c) => t(`exports.csv.${c}`)),
    ...records.map((r) => [r.title, r.name, r.order, r.madeOn, r.copyId, r.file]),
  ];
  return `\uFEFF${rows.map((row) => row.map(csvCell).join(',')).join('\r\n')}\r\n`;
}

export interface CopiesCsvDeps {
  files: ExportFiles;
  readLog(): Promise<CopyRecord[]>;
  t: Lookup;
  toast(toast: { message: string; kind?: 'error' }): void;
  log: { warn(event: string, fields?: Record<string, unknown>): void };
}

/**
 * Saves the table where the person picks. A cancelled dialog ends quietly;
 * a failed pick or write says so, since nothing is shown on success and a
 * quiet failure would read as a saved file.
 */
export async function saveCopiesCsv(deps: CopiesCsvDeps): Promise<string | null> {
  const records = await deps.readLog().catch(() => [] as CopyRecord[]);
  try {
    return await exportToChosenFile(
      deps.files,
      { title: deps.t('exports.csv.title'), suggestedName: 'buyer-copies.csv', filterName: deps.t('exports.csv.filter') },
      'csv',
      () => new TextEncoder().encode(copiesCsvText(records, deps.t)),
    );
  } catch (err) {
    deps.log.warn('copies.csv.failed', { message: err instanceof Error ? err.message.slice(0, 120) : 'unknown' });
    deps.toast({ message: deps.t('exports.csv.failed'), kind: 'error' });
    return null;
  }
}
