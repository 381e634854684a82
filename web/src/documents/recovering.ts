// Bringing back work of a stopped session, chart leases turned into read-only
// tabs, and going back to the version a chart was opened with.
import type { ChartDocument, Pattern } from '../core';
import type { ChartReadResult } from '../format';
import type { TabGarment } from '../garment/garment-record';
import type { Candidate } from '../recovery';
import { samePath } from './file-key';
import { DocumentsSaving } from './saving';
import { isChartTab, type ChartTab, type ReadOnlyReason } from './tabs';

function errorCode(err: unknown): string {
  const code = (err as { code?: unknown } | null)?.code;
  return typeof code === 'string' && code !== '' ? code : 'unknown';
}

export class DocumentsRecovering extends DocumentsSaving {
  /** Candidates restored into a tab whose own copy is not settled yet: resolved when the tab closes. */
  protected readonly retained = new Map<string, Candidate[]>();

  // -------------------------------------------------------------------------
  // Restoring

  /** Opens each candidate's work; a candidate that cannot be opened stays offered. */
  async reopenRecovered(candidates: readonly Candidate[]): Promise<void> {
    const resolved: Candidate[] = [];
    for (const c of candidates) {
      try {
        const copy = c.snapshot ? ((await this.recovery?.readSnapshot(c)) ?? null) : null;
        if (!c.path && !copy) {
          resolved.push(c);
          continue;
        }
        const read: ChartReadResult | null = copy ? await this.serializer.deserialize(copy) : null;
        let id: string | null = null;
        if (c.path && !read?.readOnly) {
          id = await this.openPath(c.path, {
            source: 'recovery',
            ...(copy ? { recoveredBytes: copy, recoveredMtime: c.mtime ?? null } : {}),
          });
        } else if (copy && read) {
          const keptRaw = read.readOnly || read.hasDroppedEntries;
          id = await this.createChart({
            pattern: read.pattern,
            readGarment: read.garment,
            baseName: c.name || read.pattern.meta.title,
            numbered: false,
            newPattern: false,
            assets: read.assets,
            extraEntries: read.extraEntries,
            thumbnail: read.thumbnail,
            verbatimReadOnly: read.readOnly ? copy : null,
            hasDroppedEntries: read.hasDroppedEntries,
            rawRecoveryBytes: keptRaw ? copy : null,
          });
        }
        if (!id) continue;
        const runtime = this.runtimes.get(id);
        await runtime?.saveQueue.idle();
        const settled =
          runtime !== undefined &&
          !runtime.rawRecoveryBytes &&
          !runtime.recoveryDirty &&
          (!copy || this.recovery?.hasSnapshot(id) === true);
        if (settled) resolved.push(c);
        else this.retained.set(id, [...(this.retained.get(id) ?? []), c]);
      } catch (err) {
        this.log.warn('chart.recovery.reopenFailed', { code: errorCode(err) });
      }
    }
    await this.recovery?.resolve(resolved).catch(() => undefined);
  }

  protected allRetained(): Candidate[] {
    return [...this.retained.values()].flat();
  }

  /** Names of the charts whose latest changes have no recovery copy yet. */
  chartsWithoutRecoveryCopy(): string[] {
    return this.unsavedCharts()
      .filter((tab) => {
        const runtime = this.runtimes.get(tab.id);
        return !runtime || runtime.recoveryDirty || !this.recovery?.hasSnapshot(tab.id);
      })
      .map((tab) => tab.name);
  }

  /** When the active chart's last good recovery copy was made (the crash screen says so). */
  lastGoodRecoveryOfActive(): number | null {
    const id = this.snapshot.activeId;
    return id ? (this.recovery?.lastGoodAt(id) ?? null) : null;
  }

  // -------------------------------------------------------------------------
  // Leases

  /** Takes the lease of a chart about to be edited here; the answer's read-only reason, or null. */
  protected async leaseFor(id: string, key: string): Promise<ReadOnlyReason | null> {
    const { leased, reason } = await this.takeLease(key);
    const runtime = this.runtimes.get(id);
    if (runtime) runtime.leased = leased;
    return reason;
  }

  protected override leaseLost(key: string): void {
    for (const [id, k] of this.tabKeys) {
      if (k !== key) continue;
      const runtime = this.runtimes.get(id);
      const tab = this.chartTab(id);
      if (runtime) runtime.leased = false;
      if (!tab || tab.readOnly) continue;
      this.log.warn('chart.leaseLost');
      const write = this.hasUnsavedWork(id) ? this.writeRecovery(id) : Promise.resolve(true);
      void write.finally(() => this.leaveReadOnly(id, 'openElsewhere'));
    }
  }

  private locksRetry: Promise<void> | null = null;

  /** On window focus: charts that could not tell whether they are open elsewhere ask again (one pass at a time). */
  override retryLocks(): Promise<void> {
    if (!this.locksRetry) {
      this.locksRetry = this.retryLocksOnce().finally(() => {
        this.locksRetry = null;
      });
    }
    return this.locksRetry;
  }

  private async retryLocksOnce(): Promise<void> {
    if (!this.locks) return;
    const waiting = this.snapshot.tabs.filter(
      (t): t is ChartTab => isChartTab(t) && t.readOnly === 'lockUnavailable' && t.path !== null && !this.hasUnsavedWork(t.id),
    );
    for (const tab of waiting) {
      const key = this.tabKeys.get(tab.id);
      if (!key || !tab.path) continue;
      const answer = await this.locks.acquireLease(key);
      if (answer === 'held') this.updateChart(tab.id, { readOnly: 'openElsewhere', notice: { kind: 'readOnly', reason: 'openElsewhere', version: null } });
      else if (answer === 'acquired') {
        this.log.info('chart.locks.recovered');
        // The reopened tab takes the lease again as it opens.
        await this.locks.release(key);
        this.tabKeys.delete(tab.id);
        this.disposeRuntime(tab.id);
        await this.recovery?.remove(tab.id).catch(() => undefined);
        await this.openPath(tab.path, { source: 'lockRetry', replaceTabId: tab.id });
      }
    }
  }

  // -------------------------------------------------------------------------
  // Going back to the opened version

  canRevert(id: string): boolean {
    const tab = this.chartTab(id);
    return tab?.canRevert === true && !tab.readOnly && !tab.trackingLocked;
  }

  async revertToOpened(id: string): Promise<boolean> {
    const tab = this.chartTab(id);
    const runtime = this.runtimes.get(id);
    if (!tab?.doc || !runtime || tab.readOnly || tab.trackingLocked) return false;
    const bytes = runtime.revertEntry ? await this.revert?.read(runtime.revertEntry) : runtime.openedBytes;
    if (!bytes) return false;
    const read = await this.serializer.deserialize(bytes);
    if (read.readOnly || read.hasDroppedEntries) return false;
    const now = this.chartTab(id);
    const doc = now?.doc;
    if (!now || !doc || doc.readOnly) return false;
    // Each piece goes back to its opened chart; a garment whose pieces no longer match is left alone.
    const pairs = revertPairs(now.garment, read, doc);
    if (!pairs) return false;
    try {
      for (const [pieceDoc, pattern] of pairs) pieceDoc.execute(this.kit.replaceContent('revert', this.t('revert.done'), pattern));
    } catch (err) {
      if (this.isGridLimit(err)) return false;
      throw err;
    }
    return true;
  }

  /** "Open the last good copy" of a damaged file: the copy opens as unsaved work over that file. */
  async openLastGoodCopy(tabId: string, path: string): Promise<string | null> {
    const entry = await this.revert?.latestFor(path, (a, b) => samePath(a, b, this.os));
    const bytes = entry ? await this.revert?.read(entry) : null;
    if (!bytes) return null;
    return this.openPath(path, { source: 'backup', recoveredBytes: bytes, replaceTabId: tabId });
  }
}

/** Each open document with the chart it goes back to, or null when the file's pieces do not match the tab's. */
function revertPairs(garment: TabGarment | null, read: ChartReadResult, doc: ChartDocument): [ChartDocument, Pattern][] | null {
  if (!garment) return read.garment ? null : [[doc, read.pattern]];
  const pieces = read.garment?.pieces;
  if (!pieces || pieces.length !== garment.pieces.length) return null;
  const pairs: [ChartDocument, Pattern][] = [];
  for (let i = 0; i < pieces.length; i++) {
    const was = pieces[i]!;
    const open = garment.pieces[i]!;
    if (was.key !== open.key || (was.status === 'ok') !== (open.doc !== null)) return null;
    if (was.status === 'ok' && open.doc) pairs.push([open.doc, i === 0 ? read.pattern : was.pattern]);
  }
  return pairs;
}
