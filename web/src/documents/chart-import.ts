// Bringing in another program's chart file: the picker, the size check before
// reading, the readers, the new chart with its first edit, and the refusal or
// report shown after. One bring-in runs at a time.
import type { Units } from '../core';
import type { BringInReport } from '../imports';
// The refusal and the size limit only: the readers load with the first bring-in.
import { ChartFileError, MAX_CHART_FILE_BYTES, type ChartFileProblem } from '../imports/chart-file-error';
import type { FilesService } from '../services/files';
import type { Lookup } from '../strings';
import type { ChartRequest } from './opening';
import type { DocumentsLog } from './manager-base';
import type { TabsSnapshot } from './tabs';

export const CHART_IMPORT_EXTENSIONS: readonly string[] = ['pat', 'chart'];
export const CHART_IMPORT_HELP = 'open-charts-from-other-programs';
const MAX_MB = 32;

export interface ChartImportDeps {
  files: Pick<FilesService, 'pickFile' | 'stat' | 'read'>;
  documents: {
    createChart(request: ChartRequest, replaceTabId?: string): Promise<string | null>;
    getSnapshot(): TabsSnapshot;
  };
  t: Lookup;
  log: DocumentsLog;
  units(): Units;
  showRefusal(problem: ChartFileProblem, text: string): void;
  showReport(report: BringInReport): void;
  showError(): void;
}

/** The refusal's text for a problem. */
export function refusalText(error: ChartFileError, t: Lookup): string {
  const { problem } = error;
  if (problem === 'damaged') {
    return error.vars.reason ? t('imports.chart.refused.damagedReason', { reason: error.vars.reason }) : t('imports.chart.refused.damaged');
  }
  return t(`imports.chart.refused.${problem}`, problem === 'tooBig' ? { max: MAX_MB } : {});
}

export class ChartImportFlow {
  private running = false;

  constructor(private readonly deps: ChartImportDeps) {}

  get busy(): boolean {
    return this.running;
  }

  /** Runs the flow with a given file, or asks for one; a second request while one runs is ignored. */
  async run(given?: { path: string; name: string }, replaceTabId?: string): Promise<string | null> {
    if (this.running) return null;
    this.running = true;
    try {
      return await this.flow(given, replaceTabId);
    } catch (err) {
      const message = err instanceof Error ? err.message : String(err);
      this.deps.log.error('chart.import.failed', { message: message.slice(0, 120) });
      this.deps.showError();
      return null;
    } finally {
      this.running = false;
    }
  }

  private refuse(error: ChartFileError): null {
    this.deps.log.warn('chart.import.refused', { problem: error.problem });
    this.deps.showRefusal(error.problem, refusalText(error, this.deps.t));
    return null;
  }

  private async flow(given: { path: string; name: string } | undefined, replaceTabId?: string): Promise<string | null> {
    const { files, t, log } = this.deps;
    const picked =
      given ??
      (await files.pickFile({
        title: t('imports.chart.picker.title'),
        filterName: t('imports.chart.picker.filter'),
        extensions: [...CHART_IMPORT_EXTENSIONS],
        allFilesName: t('imports.chart.picker.allFiles'),
      }));
    if (!picked) return null;

    let bytes: Uint8Array;
    try {
      const stat = await files.stat(picked.path);
      if (stat && stat.size > MAX_CHART_FILE_BYTES) return this.refuse(new ChartFileError('tooBig'));
      bytes = await files.read(picked.path);
    } catch {
      return this.refuse(new ChartFileError('unreadable'));
    }
    if (bytes.length > MAX_CHART_FILE_BYTES) return this.refuse(new ChartFileError('tooBig'));

    const { bringInChartFile } = await import('../imports/bring-in');
    let result;
    try {
      result = bringInChartFile(bytes, picked.name, { label: t('imports.chart.editLabel'), untitled: t('imports.chart.baseName') }, this.deps.units());
    } catch (err) {
      if (err instanceof ChartFileError) return this.refuse(err);
      throw err;
    }

    const snapshot = this.deps.documents.getSnapshot();
    const active = snapshot.tabs.find((tab) => tab.id === snapshot.activeId);
    const replace = replaceTabId ?? (active?.kind === 'start' ? active.id : undefined);
    const { command } = result;
    const id = await this.deps.documents.createChart(
      {
        pattern: result.pattern,
        baseName: result.baseName,
        numbered: false,
        initialCommand: (doc) => doc.execute(command),
        notesSourcePath: picked.path,
      },
      replace,
    );
    if (!id) return null;

    const { report } = result;
    log.info('chart.import.done', {
      cols: report.cols,
      rows: report.rows,
      colors: report.colors.length,
      outline: report.outlineLines,
      cautions: report.cautions.map((c) => c.key).join(','),
    });
    for (const c of report.cautions) log.info('chart.import.caution', { key: c.key, detail: c.detail });
    for (const s of report.skippedSections) log.info('chart.import.skipped', { type: s.type, offset: s.offset, size: s.size });
    this.deps.showReport(report);
    return id;
  }
}

/** The report's lines in order, as the dialog shows them. */
export function reportLines(report: BringInReport, t: Lookup): { lines: string[]; cautions: string[] } {
  const lines: string[] = [t('imports.chart.report.intro', { name: report.fileName })];
  lines.push(
    report.fabricCount !== null
      ? t('imports.chart.report.sizeFabric', { cols: report.cols, rows: report.rows, count: report.fabricCount })
      : t('imports.chart.report.sizeBlocks', { cols: report.cols, rows: report.rows }),
  );
  lines.push(t('imports.chart.report.colors', { n: report.colors.length }));
  if (report.unusedColorsDropped > 0) lines.push(t('imports.chart.report.unused', { n: report.unusedColorsDropped }));
  if (report.outlineLines > 0) lines.push(t('imports.chart.report.outline', { n: report.outlineLines }));
  if (report.partStitchSquares > 0) lines.push(t('imports.chart.report.partStitches', { n: report.partStitchSquares }));
  if (report.notes) lines.push(t('imports.chart.report.notes'));
  if (!report.carriesCredits) lines.push(t('imports.chart.report.noCredits'));
  if (report.designer) lines.push(t('imports.chart.report.designer', { name: report.designer }));
  return { lines, cautions: report.cautions.map((c) => t(`imports.chart.caution.${c.key}`)) };
}

export interface ChartImportWiringDeps extends Omit<ChartImportDeps, 'showRefusal' | 'showReport' | 'showError'> {
  openDialog(dialog: { kind: string; [field: string]: unknown }): void;
  toast(toast: { message: string; kind?: 'success' | 'info' | 'error' }): void;
  openHelp(): void;
}

export interface ChartImportCommand {
  id: string;
  labelKey: string;
  group: 'file';
  keywords: readonly string[];
  isEnabled: () => boolean;
  run: () => unknown;
}

/** The flow joined to the dialogs, the manager's hook and its command. */
export function chartImportWiring(deps: ChartImportWiringDeps): {
  flow: ChartImportFlow;
  ui: { importChartFile(path: string, name: string, replaceTabId?: string): void; importChartExtensions: readonly string[] };
  command: ChartImportCommand;
} {
  const flow = new ChartImportFlow({
    ...deps,
    showRefusal: (problem, text) => deps.openDialog({ kind: 'chartImportRefused', problem, text, openHelp: deps.openHelp }),
    showReport: (report) => deps.openDialog({ kind: 'chartImportReport', report, openHelp: deps.openHelp }),
    showError: () => deps.toast({ message: deps.t('error.unexpected'), kind: 'error' }),
  });
  return {
    flow,
    ui: {
      importChartFile: (path, name, replaceTabId) => void flow.run({ path, name }, replaceTabId),
      importChartExtensions: CHART_IMPORT_EXTENSIONS,
    },
    command: {
      id: 'file.importChart',
      labelKey: 'cmd.importChart',
      group: 'file',
      keywords: ['import', 'chart', 'pat', 'cross stitch', 'bring in', 'existing', 'convert', 'open'],
      isEnabled: () => true,
      run: () => {
        const { tabs, activeId } = deps.documents.getSnapshot();
        const active = tabs.find((tab) => tab.id === activeId);
        return flow.run(undefined, active?.kind === 'start' ? active.id : undefined);
      },
    },
  };
}
