// Closing tabs and quitting: the save-changes question, saving before
// leaving, the stack of closed charts, and the quit preparation that freezes
// every chart and is undone completely when the quit is called off.
import type { ChartDocument } from '../core';
import type { RestoreStep } from '../recovery';
import { DocumentsRecovering } from './recovering';
import { isChartTab, type ChartTab } from './tabs';

/** Tab id → the revision at which the user's choice was carried out. */
type Settled = Map<string, number>;

interface Frozen {
  thaw(): void;
  /** The tab is gone: its worked rows may change again (when it is opened anew). */
  releaseProgress(): void;
}

interface Parked {
  frozen: Frozen;
  schedulers: Map<string, boolean>;
  /** Puts the recovery journal back as it was before the quit ended the session. */
  journal: RestoreStep | null;
  /** Tab id → key of the leases given back for the quit. */
  leases: Map<string, string>;
}

export class DocumentManager extends DocumentsRecovering {
  private parked: Parked | null = null;

  get canReopen(): boolean {
    return this.closed.length > 0;
  }

  // -------------------------------------------------------------------------
  // Freezing

  /** Stops every change to the tabs' documents; the answer gives each back its state. */
  protected freeze(tabs: readonly ChartTab[]): Frozen {
    const held: { doc: ChartDocument; release: () => void; wasReadOnly: boolean; tabId: string }[] = [];
    // Worked rows hold still too: a step taken while the tab goes would be lost with it.
    const progressRelease = this.progress?.freezeMutations(tabs.flatMap((tab) => (tab.path ? [tab.path, tab.id] : [tab.id]))) ?? null;
    try {
      for (const tab of tabs) {
        for (const doc of this.docsOf(tab)) {
          const wasReadOnly = doc.readOnly;
          const release = doc.freezeMutations('cancel');
          doc.setReadOnly(true);
          held.push({ doc, release, wasReadOnly, tabId: tab.id });
        }
      }
    } catch (err) {
      thawAll();
      throw err;
    }
    const self = this;
    function thawAll() {
      progressRelease?.();
      for (const h of held.splice(0)) {
        h.release();
        h.doc.setReadOnly(h.wasReadOnly || self.chartTab(h.tabId)?.readOnly != null);
      }
    }
    return { thaw: thawAll, releaseProgress: () => progressRelease?.() };
  }

  // -------------------------------------------------------------------------
  // Closing

  closeTab(id: string): Promise<boolean> {
    return this.exclusiveTail.run(() => this.closeSteps(id));
  }

  async closeOthers(id: string): Promise<boolean> {
    for (const tab of this.snapshot.tabs.filter((t) => t.id !== id)) {
      if (!(await this.closeTab(tab.id))) return false;
    }
    return true;
  }

  async reopenClosed(): Promise<string | null> {
    const path = this.closed.pop();
    if (path === undefined) {
      this.ui.toast?.({ message: this.t('documents.reopen.none') });
      return null;
    }
    return this.openPath(path, { source: 'reopen' });
  }

  private async closeSteps(id: string): Promise<boolean> {
    if (this.shutDownForQuit) return false;
    const tab = this.tab(id);
    if (!tab) return true;
    if (!isChartTab(tab)) {
      if (tab.kind === 'pdf') void this.files.forgetAccess([tab.path]).catch(() => undefined);
      this.dropTab(id);
      return true;
    }
    let discarded = false;
    if (this.hasUnsavedWork(id)) {
      const settled = await this.askUnsaved([tab]);
      if (!settled?.has(id)) return false;
      discarded = this.hasUnsavedWork(id);
    } else {
      for (const doc of this.docsOf(tab)) if (doc.inTransaction) doc.settleTransactions('cancel');
    }
    const current = this.chartTab(id);
    if (!current) return true;
    return this.removeChart(current, discarded);
  }

  private async removeChart(tab: ChartTab, discarded: boolean): Promise<boolean> {
    const id = tab.id;
    const runtime = this.runtimes.get(id);
    const frozen = this.freeze([tab]);
    const wasPaused = runtime?.scheduler.isPaused ?? true;
    runtime?.scheduler.pause();
    const revision = this.revisionOf(tab);
    await runtime?.saveQueue.idle();
    const now = this.chartTab(id);
    if (!now || (this.revisionOf(now) !== revision && this.hasUnsavedWork(id) && !discarded)) {
      frozen.thaw();
      if (!wasPaused && !now?.readOnly) runtime?.scheduler.resume();
      return false;
    }
    const retained = this.retained.get(id) ?? [];
    const key = this.tabKeys.get(id);
    const leased = runtime?.leased === true && key !== undefined;
    let restore: RestoreStep | null = null;
    try {
      restore = (await this.recovery?.park([id], retained)) ?? null;
      await this.recovery?.resolve(retained);
      await this.recovery?.remove(id);
      await this.recovery?.flush().catch(() => undefined);
      if (leased) await this.locks?.release(key);
      this.retained.delete(id);
      this.disposeRuntime(id);
      this.tabKeys.delete(id);
      if (tab.path) this.closed.push(tab.path);
    } catch (err) {
      await restore?.().catch(() => undefined);
      if (leased && runtime) runtime.leased = (await this.locks?.acquireLease(key)) === 'acquired';
      frozen.thaw();
      if (!wasPaused && !tab.readOnly) runtime?.scheduler.resume();
      throw err;
    }
    this.dropTab(id);
    frozen.releaseProgress();
    return true;
  }

  private dropTab(id: string): void {
    const tabs = this.snapshot.tabs;
    const i = tabs.findIndex((t) => t.id === id);
    if (i < 0) return;
    const next = tabs.filter((t) => t.id !== id);
    const wasActive = this.snapshot.activeId === id;
    const active = wasActive ? (next[Math.min(i, next.length - 1)]?.id ?? null) : this.snapshot.activeId;
    this.publish(next, active);
    if (next.length === 0) this.openStartTab();
  }

  // -------------------------------------------------------------------------
  // The question

  /** Asks about the tabs' unsaved work and carries out the answer; null when called off. */
  private async askUnsaved(tabs: readonly ChartTab[]): Promise<Settled | null> {
    const revisions = new Map(tabs.map((t) => [t.id, this.revisionOf(t)]));
    const items = tabs.map((t) => ({ id: t.id, name: t.name, isNew: !(this.runtimes.get(t.id)?.onDisk ?? false) }));
    const ask = this.ui.confirmSaveChanges;
    let choice: 'save' | 'discard' | 'cancel' = 'cancel';
    try {
      choice = ask ? await ask(items) : 'cancel';
    } catch {
      choice = 'cancel';
    }
    this.log.info('chart.unsaved.choice', { choice, count: items.length });
    if (choice === 'cancel') return null;
    const settled: Settled = new Map();
    for (const tab of tabs) {
      const now = this.chartTab(tab.id);
      // A chart edited while the question was open was not part of the answer.
      if (!now || this.revisionOf(now) !== revisions.get(tab.id)) continue;
      if (choice === 'discard') {
        for (const doc of this.docsOf(now)) if (doc.inTransaction) doc.settleTransactions('cancel');
      } else if (!(await this.saveBeforeLeaving(tab.id))) return null;
      const after = this.chartTab(tab.id);
      if (after) settled.set(tab.id, this.revisionOf(after));
    }
    return settled;
  }

  /** Saves a chart the user is leaving; true when leaving may go on. */
  private async saveBeforeLeaving(id: string): Promise<boolean> {
    const tab = this.chartTab(id);
    if (!tab) return true;
    if (!tab.path) return this.saveAs(id, true, true);
    for (const doc of this.docsOf(tab)) if (doc.inTransaction) doc.settleTransactions('commit');
    const outcome = await this.queueSave(id, { force: true, thumbnail: true });
    if (outcome === 'saved') return !this.hasUnsavedWork(id);
    if (outcome !== 'failed') return false;
    const now = this.chartTab(id);
    if (!now) return true;
    let answer: 'saveElsewhere' | 'close' | 'cancel' = 'cancel';
    try {
      answer = (await this.ui.confirmCloseUnsaved?.(now.name)) ?? 'cancel';
    } catch {
      answer = 'cancel';
    }
    if (answer === 'saveElsewhere') return this.saveAs(id, true);
    return answer === 'close';
  }

  // -------------------------------------------------------------------------
  // Quitting

  prepareToQuit(): Promise<boolean> {
    if (this.quitPreparation) return this.quitPreparation.result;
    const preparation = { result: Promise.resolve(false), cleaning: false };
    preparation.result = this.exclusiveTail.run(() => this.quitSteps(preparation));
    this.quitPreparation = preparation;
    preparation.result.then(
      (ok) => {
        if (!ok && this.quitPreparation === preparation) this.quitPreparation = null;
      },
      () => {
        if (this.quitPreparation === preparation) this.quitPreparation = null;
      },
    );
    return preparation.result;
  }

  private async quitSteps(preparation: { cleaning: boolean }): Promise<boolean> {
    const settled: Settled = new Map();
    for (;;) {
      await Promise.all([...this.opening.values()].map((p) => p.catch(() => null)));
      const asking = this.unsavedCharts().filter((t) => settled.get(t.id) !== this.revisionOf(t));
      if (asking.length === 0) break;
      const answer = await this.askUnsaved(asking);
      if (!answer) return false;
      // Tabs edited during the question are left out of the answer and asked about again.
      for (const [id, revision] of answer) settled.set(id, revision);
    }
    preparation.cleaning = true;
    const charts = this.snapshot.tabs.filter(isChartTab);
    for (const tab of charts) {
      if (this.hasUnsavedWork(tab.id)) continue;
      for (const doc of this.docsOf(tab)) if (doc.inTransaction) doc.settleTransactions('cancel');
    }
    const noted = new Map(charts.map((t) => [t.id, { docs: this.docsOf(t), revision: this.revisionOf(t) }]));
    const unchanged = () => {
      const now = this.snapshot.tabs.filter(isChartTab);
      if (now.length !== noted.size) return false;
      return now.every((t) => {
        const before = noted.get(t.id);
        const docs = this.docsOf(t);
        return (
          before !== undefined &&
          before.revision === this.revisionOf(t) &&
          docs.length === before.docs.length &&
          docs.every((d, i) => d === before.docs[i]) &&
          (!this.hasUnsavedWork(t.id) || settled.get(t.id) === this.revisionOf(t))
        );
      });
    };

    const frozen = this.freeze(charts);
    this.parked = { frozen, schedulers: new Map(), journal: null, leases: new Map() };
    try {
      if (!unchanged()) {
        this.restoreParked(false);
        return false;
      }
      for (const [id, runtime] of this.runtimes) {
        this.parked.schedulers.set(id, runtime.scheduler.isPaused);
        runtime.scheduler.pause();
      }
      await Promise.all([...this.runtimes.values()].map((r) => r.saveQueue.idle()));
      if (!unchanged()) {
        this.restoreParked(false);
        return false;
      }
      // The session ends cleanly: no recovery copy or lease of this instance stays behind.
      const retained = this.allRetained();
      this.parked.journal = (await this.recovery?.park([...this.runtimes.keys()], retained)) ?? null;
      await this.recovery?.resolve(retained);
      await this.recovery?.endCleanly();
      for (const [id, runtime] of this.runtimes) {
        const key = this.tabKeys.get(id);
        if (runtime.leased && key !== undefined) this.parked.leases.set(id, key);
      }
      await this.locks?.releaseAll();
      this.shutDownForQuit = true;
      if (!unchanged()) throw new Error('Documents changed during quit cleanup');
      return true;
    } catch (err) {
      this.restoreParked(false);
      throw err;
    }
  }

  /** A lease given back for a quit that was called off; failing that, the tab becomes read-only as on opening. */
  private async retakeLease(id: string, key: string): Promise<void> {
    const reason = await this.leaseFor(id, key);
    if (reason && this.chartTab(id)) this.leaveReadOnly(id, reason);
  }

  /** Undoes a quit preparation that was called off after it answered. */
  async resumeAfterQuit(): Promise<void> {
    await this.exclusiveTail.run(() => this.restoreParked(true));
  }

  private restoreParked(resuming: boolean): void {
    const parked = this.parked;
    this.parked = null;
    if (parked) {
      if (resuming) {
        for (const id of parked.schedulers.keys()) {
          const runtime = this.runtimes.get(id);
          if (runtime && this.hasUnsavedWork(id)) runtime.recoveryDirty = true;
        }
      }
      parked.frozen.thaw();
      for (const [id, wasPaused] of parked.schedulers) {
        if (wasPaused || this.chartTab(id)?.readOnly) continue;
        this.runtimes.get(id)?.scheduler.resume();
      }
      if (parked.journal) void parked.journal().catch(() => undefined);
      for (const [id, key] of parked.leases) void this.retakeLease(id, key);
    }
    this.shutDownForQuit = false;
    this.quitPreparation = null;
  }
}
