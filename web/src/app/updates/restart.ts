// Around an install: the user's work is closed as for quitting before it, and
// when the install fails with the work closed, the program restarts with the
// same charts or brings them back in place.
import type { ChartTab, DocumentManager } from '../../documents';
import type { TextStorage } from '../../storage/types';
import { REOPEN_FILE } from '../reopen';
import type { UpdateLog } from './controller';

export type RestartDocuments = Pick<
  DocumentManager,
  'isShutDownForQuit' | 'resumeAfterQuit' | 'hasUnsavedWork' | 'getSnapshot' | 'fileKey' | 'isPathOpen' | 'openPath'
>;

export interface RestartContext {
  documents: RestartDocuments;
  storage: Pick<TextStorage, 'writeText' | 'remove'>;
  log: UpdateLog & { flush(): Promise<void> };
  relaunch?: () => Promise<void>;
  now?: () => number;
}

function chartTabs(documents: RestartDocuments): ChartTab[] {
  return documents.getSnapshot().tabs.filter((t): t is ChartTab => t.kind === 'chart');
}

/** The paths of the open chart tabs that have a file, in tab order. */
export function openChartPaths(documents: RestartDocuments): string[] {
  return chartTabs(documents).flatMap((t) => (t.path ? [t.path] : []));
}

/** The two hooks the update controller calls around an install. */
export function restartHooks(context: RestartContext, prepareToQuit: () => Promise<boolean>) {
  let remembered: string[] = [];
  return {
    async beforeInstall(): Promise<boolean> {
      try {
        return await prepareToQuit();
      } finally {
        remembered = openChartPaths(context.documents);
      }
    },
    afterFailedInstall: () => recoverAfterFailedInstall(context, remembered),
  };
}

export async function recoverAfterFailedInstall(context: RestartContext, paths: readonly string[]): Promise<void> {
  const { documents, log } = context;
  if (!documents.isShutDownForQuit()) {
    log.info('update.recover', { via: 'none', reason: 'notShutDown' });
    return;
  }
  const everyChartSaved = chartTabs(documents).every((t) => t.path !== null && !documents.hasUnsavedWork(t.id));
  if (context.relaunch && everyChartSaved) {
    try {
      const at = (context.now ?? Date.now)();
      await context.storage.writeText('local', REOPEN_FILE, JSON.stringify({ at, paths }));
      log.info('update.recover', { via: 'relaunch', charts: paths.length });
      await log.flush().catch(() => undefined);
      await context.relaunch();
      return;
    } catch {
      log.warn('update.recover.relaunchFailed');
      await context.storage.remove('local', REOPEN_FILE).catch(() => undefined);
    }
  }
  log.info('update.recover', { via: 'resume', charts: paths.length });
  await documents.resumeAfterQuit();
}

/**
 * Opens the charts of the reopen list that this start-up has not opened or
 * been asked to open already (compared by file key); answers the tab ids opened.
 */
export async function reopenCharts(
  documents: Pick<RestartDocuments, 'fileKey' | 'isPathOpen' | 'openPath'>,
  paths: readonly string[],
  alreadyRequested: readonly string[],
): Promise<string[]> {
  const keyOf = (path: string) => documents.fileKey(path).catch(() => path);
  const seen = new Set(await Promise.all(alreadyRequested.map(keyOf)));
  const opened: string[] = [];
  for (const path of paths) {
    const key = await keyOf(path);
    if (seen.has(key) || (await documents.isPathOpen(path).catch(() => false))) continue;
    seen.add(key);
    const id = await documents.openPath(path, { source: 'restart' }).catch(() => null);
    if (id) opened.push(id);
  }
  return opened;
}
