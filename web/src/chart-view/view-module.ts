// The chart view (with the editor host, garment and lettering behind it) and the status bar under
// it are chunks of their own, loaded with the first chart tab with the editor's texts, so the start
// screen paints without them. A failed load is forgotten so the next chart tab tries again; once
// they are in, a view mounted later draws at once instead of waiting a turn.
import { lazy, type ComponentType } from 'react';
import { loadOnce } from '../core/load-once';
import { loadEditorStrings, loadEditorStringsAhead } from '../strings';

export interface ChartViewModules {
  ChartView: typeof import('./ChartView').ChartView;
  StatusBar: typeof import('../status-bar').StatusBar;
}

const chunk = loadOnce((ahead) =>
  Promise.all([import('./ChartView'), import('../status-bar'), ahead ? loadEditorStringsAhead() : loadEditorStrings()]).then(([view, status]): ChartViewModules => ({
    ChartView: view.ChartView,
    StatusBar: status.StatusBar,
  })),
);

export function loadChartViewModules(): Promise<ChartViewModules> {
  return chunk.load();
}

/** The chunk loaded ahead of the first chart tab: a tab that joined it and saw it fail loads it afresh. */
export function loadChartViewModulesAhead(): Promise<ChartViewModules> {
  return chunk.ahead();
}

/** A component of the chunk; when the chunk is already in, the answer is given synchronously so nothing suspends. */
function part<P extends object>(pick: (modules: ChartViewModules) => ComponentType<P>) {
  return lazy(() => {
    const ready = chunk.current();
    if (ready) return { then: (done: (value: { default: ComponentType<P> }) => void) => done({ default: pick(ready) }) } as Promise<{ default: ComponentType<P> }>;
    return loadChartViewModules().then((modules) => ({ default: pick(modules) }));
  });
}

export const ChartViewChunk = part((m) => m.ChartView);
export const StatusBarChunk = part((m) => m.StatusBar);
