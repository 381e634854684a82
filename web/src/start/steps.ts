// The step each start tab shows, kept while the user visits other tabs and
// dropped with the tab: home (with its section) or the new-chart form.
import type { ProjectId } from './new-chart';
import { PendingChartSource } from '../chart-photo/sources';

export type HomeSection = 'home' | 'recent' | 'templates';

export type StartStep =
  | { name: 'home'; section: HomeSection; templateId?: string }
  | { name: 'new'; project: ProjectId }
  | { name: 'photo'; portrait: boolean; seq: number }
  | { name: 'patternMaker'; from: StartStep; seq: number }
  | { name: 'chartPhoto'; seq: number };

export const HOME: StartStep = Object.freeze({ name: 'home', section: 'home' });

/** The start intents that open the new-chart form of a project. */
export const PROJECT_INTENTS: readonly ProjectId[] = ['crochet', 'knit', 'crossStitch', 'blank'];

/** The intents that open the photo screens: photo to chart and the portrait studio. */
export const PHOTO_SCREEN_INTENTS: readonly string[] = ['photo', 'portrait-studio'];

/** The intent that opens the pattern maker; "pattern-maker:" and a card id opens it on that card. */
export const PATTERN_MAKER_INTENT = 'pattern-maker';

/** The intent that brings in a printed chart. */
export const CHART_PHOTO_INTENT = 'chartPhoto';

export class StartSteps {
  /** The photo or PDF of a chart waiting for the start screen's bring-in flow. */
  readonly chartSources = new PendingChartSource();
  private readonly steps = new Map<string, StartStep>();
  private readonly restarts = new Map<string, number>();
  private readonly listeners = new Set<() => void>();

  /** True once for each new value of the tab's restart counter. */
  takeRestart(tabId: string, restart: number): boolean {
    if ((this.restarts.get(tabId) ?? 0) === restart) return false;
    this.restarts.set(tabId, restart);
    return true;
  }

  get(tabId: string): StartStep {
    return this.steps.get(tabId) ?? HOME;
  }

  set(tabId: string, step: StartStep): void {
    if (this.steps.get(tabId) === step) return;
    this.steps.set(tabId, step);
    for (const l of [...this.listeners]) l();
  }

  /** Forgets the tabs that are gone: a reopened start tab begins at home. */
  keepOnly(tabIds: ReadonlySet<string>): void {
    for (const id of [...this.steps.keys()]) if (!tabIds.has(id)) this.steps.delete(id);
    for (const id of [...this.restarts.keys()]) if (!tabIds.has(id)) this.restarts.delete(id);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}
