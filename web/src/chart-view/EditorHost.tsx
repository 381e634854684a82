// Mounts the shared editor module for one chart tab. An editor that throws
// while drawing is contained here: its tab shows an error with a report
// button, and the other tabs and the shell carry on.
import { Component, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { Core } from '../core-record/core';
import { useStore } from '../core-record/core-context';
import type { ChartDocument } from '../core';
import type { Theme } from '../render';
import type { Density } from '../theme';
import type { ChartViewDocuments, ChartViewTab } from './contract';
import { loadedEditorModule, loadEditorModule, type EditorModule } from './editor-module';
import { chartClipboardFor } from './chart-clipboard';
import { editorHostInputs } from './host-inputs';
import { ViewReporter } from './view-reporter';

export interface EditorHostProps {
  core: Core;
  tab: ChartViewTab;
  doc: ChartDocument;
  active: boolean;
  documents: ChartViewDocuments;
  density: Density;
  renderTheme: Partial<Theme>;
  /** Opens the report dialog. */
  onReport: () => void;
  /** For tests: how the editor module is fetched. */
  loadEditor?: () => Promise<EditorModule>;
}

interface BoundaryProps {
  fallback: ReactNode;
  onCrash: (error: unknown) => void;
  children: ReactNode;
}

class EditorBoundary extends Component<BoundaryProps, { crashed: boolean }> {
  state = { crashed: false };
  static getDerivedStateFromError() {
    return { crashed: true };
  }
  componentDidCatch(error: unknown) {
    this.props.onCrash(error);
  }
  render() {
    return this.state.crashed ? this.props.fallback : this.props.children;
  }
}

/** The chart view in place of its editor: what went wrong, and the one thing to do about it. */
function EditorFailed({ core, text, action, onAction }: { core: Core; text: string; action: string; onAction: () => void }) {
  return (
    <div className="ql-chart-view__failed" role="alert">
      <p>{core.t(text)}</p>
      <button type="button" className="ql-button" onClick={onAction}>
        {core.t(action)}
      </button>
    </div>
  );
}

export function EditorCrashed({ core, onReport }: { core: Core; onReport: () => void }) {
  return <EditorFailed core={core} text="error.unexpected" action="action.reportProblem" onAction={onReport} />;
}

/** The editor's code (or its fonts) could not be loaded: say so, and let the user try again. */
function EditorLoadFailed({ core, onRetry }: { core: Core; onRetry: () => void }) {
  return <EditorFailed core={core} text="app.view.loadFailed" action="app.view.retry" onAction={onRetry} />;
}

export function Spinner({ label }: { label: string }) {
  return <span className="ql-chart-view__spinner" role="progressbar" aria-label={label} />;
}

function useEditorModule(core: Core, load?: () => Promise<EditorModule>): [EditorModule | 'failed' | null, () => void] {
  // The editor comes with the lettering services (made at the first chart view).
  const lettering = () => (core.loadLettering && !core.lettering ? core.loadLettering() : undefined);
  const [mod, setMod] = useState<EditorModule | 'failed' | null>(() => (load || lettering() ? null : loadedEditorModule()));
  useEffect(() => {
    if (mod) return;
    let live = true;
    Promise.all([(load ?? loadEditorModule)(), lettering()]).then(
      ([m]) => live && setMod(m),
      (error: unknown) => {
        core.log.error('editor.loadFailed', { message: String(error instanceof Error ? error.message : error).slice(0, 120) });
        if (live) setMod('failed');
      },
    );
    return () => {
      live = false;
    };
  }, [core, load, mod]);
  // Both loads forget a failure, so asking again loads again.
  return [mod, () => setMod(null)];
}

/** End-to-end scripts and real-window benchmarks of test builds reach each tab's controller by its id. */
function testEditorHook(tabId: string): ((controller: unknown) => void) | undefined {
  if (!window.__quilloraTestBuild) return undefined;
  return (controller) => {
    const editors = ((window as { __quilloraEditors?: Record<string, unknown> }).__quilloraEditors ??= {});
    if (controller) editors[tabId] = controller;
    else delete editors[tabId];
  };
}

export function EditorHost(props: EditorHostProps) {
  const { core, tab, doc, active, documents, onReport } = props;
  const settings = useStore(core.settings);
  // Switches of the remote configuration reach the editor through its inputs: follow their changes.
  useSyncExternalStore(
    (listener) => (typeof core.remoteConfig?.subscribe === 'function' ? core.remoteConfig.subscribe(listener) : () => {}),
    () => (typeof core.remoteConfig?.getSnapshot === 'function' ? core.remoteConfig.getSnapshot() : null),
  );
  const [mod, retryLoad] = useEditorModule(core, props.loadEditor);
  const reporter = useMemo(
    () => new ViewReporter({ tabId: tab.id, status: core.status, noteView: documents.noteView?.bind(documents) }),
    [core.status, tab.id, documents],
  );
  useEffect(() => () => reporter.dispose(), [reporter]);

  const crashed = <EditorCrashed core={core} onReport={onReport} />;
  if (mod === 'failed') return <EditorLoadFailed core={core} onRetry={retryLoad} />;
  if (!mod) return <Spinner label={core.t('chartView.loadingEditor')} />;
  const inputs = editorHostInputs(tab, doc, {
    core,
    settings,
    density: props.density,
    renderTheme: props.renderTheme,
    documents,
    active,
    onStatus: reporter.report,
  });
  const { ChartEditor } = mod;
  return (
    <EditorBoundary
      key={tab.id}
      fallback={crashed}
      onCrash={(error) => core.log.error('editor.crashed', { message: String(error instanceof Error ? error.message : error).slice(0, 120) })}
    >
      <ChartEditor {...inputs} controllerOptions={{ clipboard: chartClipboardFor(core) }} onController={testEditorHook(tab.id)} />
    </EditorBoundary>
  );
}
