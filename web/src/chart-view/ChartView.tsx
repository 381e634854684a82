// One chart tab's view: the recovery warning and the tab's notice, the
// workspace with the editor (or the opening view), the status bar and the
// first-chart tips. Hidden while its tab is not the active one.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import type { Core } from '../core-record/core';
import { useStore } from '../core-record/core-context';
import type { Theme } from '../render';
import { PRODUCT_NAME } from '../strings';
import type { Density } from '../theme';
import type { ChartViewDocuments, ChartViewTab } from './contract';
import { EditorHost, Spinner } from './EditorHost';
import type { EditorModule } from './editor-module';
import { claimFirstChartTips, tipsMentionMore } from './hints';
import { PieceBar } from '../editor/PieceBar';
import { setOfTab, type SetTab } from '../documents/garment-sets';
import { FinishedGarmentDock, FinishedGarmentToggle, finishedViewOffered, garmentNameFor } from './FinishedGarment';
import type { SetSources } from './garment-set';
import { CombineBanner } from './CombineBanner';
import './chart-view.css';

export interface ChartViewProps {
  core: Core;
  tab: ChartViewTab;
  active: boolean;
  documents: ChartViewDocuments;
  density: Density;
  renderTheme: Partial<Theme>;
  /** The document manager's notice for this tab, drawn by its own view. */
  notice?: ReactNode;
  /** The status bar of this tab. */
  statusBar?: ReactNode;
  /** The id of the tab element that labels this panel. */
  labelledBy?: string;
  loadEditor?: () => Promise<EditorModule>;
}

/** Where the finished-garment view finds the garment's pieces: the open tabs, then files. */
function setSourcesOf(core: Core): SetSources {
  const docs = core.documents;
  return {
    tabs: () => (docs?.getSnapshot().tabs ?? []) as readonly SetTab[],
    subscribeTabs: (listener) => docs?.subscribe(listener) ?? (() => undefined),
    files: core.services.files,
    recents: core.recents,
    readChart: (bytes) => docs.readChartBytes(bytes),
    log: core.log,
    garmentName: (id) => garmentNameFor(core.t, id),
  };
}

/** Hours and minutes in the user's own clock. */
export function clockTime(at: number): string {
  return new Date(at).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
}

function RecoveryWarning({ core, tab, documents }: { core: Core; tab: ChartViewTab; documents: ChartViewDocuments }) {
  const text = tab.lastRecoveryAt !== null ? core.t('recovery.lastGood', { time: clockTime(tab.lastRecoveryAt) }) : core.t('recovery.noGoodCopy');
  return (
    <div className="ql-chart-view__banner" data-tone="warning" role="alert">
      <div className="ql-chart-view__banner-text">
        <strong>{core.t('recovery.writeFailed')}</strong>
        <span>{text}</span>
      </div>
      <div className="ql-chart-view__banner-actions">
        <button type="button" className="ql-button" onClick={() => void documents.saveChart?.(tab.id, { force: true, thumbnail: true })}>
          {core.t('dialog.saveChanges.save')}
        </button>
        <button type="button" className="ql-button" onClick={() => void documents.saveAs?.(tab.id)}>
          {core.t('action.saveElsewhere')}
        </button>
      </div>
    </div>
  );
}

function OpeningView({ core, tab }: { core: Core; tab: ChartViewTab }) {
  const name = tab.name || PRODUCT_NAME;
  return (
    <div className="ql-chart-view__opening">
      {tab.loading?.thumbUrl && <img className="ql-chart-view__thumb" src={tab.loading.thumbUrl} alt="" />}
      <Spinner label={core.t('shell.loading.opening', { name })} />
      <p>{core.t('shell.loading.opening', { name })}</p>
    </div>
  );
}

function FirstChartTips({ core, craft, onDismiss }: { core: Core; craft: string; onDismiss: () => void }) {
  return (
    <section className="ql-chart-view__tips" aria-labelledby="ql-first-chart-title">
      <h2 id="ql-first-chart-title">{core.t('firstChart.title')}</h2>
      <p>{core.t('firstChart.steps')}</p>
      {tipsMentionMore(craft as never) && <p>{core.t('firstChart.more')}</p>}
      <button type="button" className="ql-button" onClick={onDismiss}>
        {core.t('firstChart.dismiss')}
      </button>
    </section>
  );
}

/** Shows the tips once for an eligible active chart, and again whenever the command asks for them. */
function useFirstChartTips(core: Core, tab: ChartViewTab, active: boolean): [boolean, () => void] {
  const [shown, setShown] = useState(false);
  const request = useStore(core.overlays).firstChartTips;
  useEffect(() => {
    if (active && tab.doc && claimFirstChartTips(core.settings, tab.firstChartTipsEligible)) setShown(true);
  }, [core.settings, active, tab.doc, tab.firstChartTipsEligible]);
  useEffect(() => {
    if (request?.tabId === tab.id) setShown(true);
  }, [request, tab.id]);
  return [shown, () => setShown(false)];
}

export function ChartView(props: ChartViewProps) {
  const { core, tab, active, documents } = props;
  const [tipsShown, dismissTips] = useFirstChartTips(core, tab, active);
  const onReport = () => void core.registry.execute('help.reportProblem');
  // The finished garment is offered on tabs of garment pieces while the pattern maker is on.
  const finishedOpen = useStore(core.overlays).finishedGarment;
  const pieceSet = useMemo(() => (finishedViewOffered(core) ? setOfTab(tab as SetTab) : null), [core, tab]);
  const garmentPiece = pieceSet !== null;
  const sources = useMemo(() => setSourcesOf(core), [core]);
  return (
    <section
      className="ql-chart-view"
      role="tabpanel"
      id={`panel-${tab.id}`}
      aria-labelledby={props.labelledBy}
      aria-label={props.labelledBy ? undefined : tab.name}
      hidden={!active}
      data-tab-id={tab.id}
    >
      <div className="ql-chart-view__notices">
        {tab.recoveryFailed && <RecoveryWarning core={core} tab={tab} documents={documents} />}
        {props.notice}
        {pieceSet && active && !tab.garment && tab.path && <CombineBanner core={core} set={pieceSet} />}
      </div>
      {(tab.garment || garmentPiece) && tab.doc && !tab.loading && (
        <div className="ql-chart-view__garment-bar">
          {tab.garment && (
            <PieceBar
              pieces={tab.garment.pieces.map((p) => ({ key: p.key, name: p.name, loaded: p.doc !== null }))}
              active={tab.garment.active}
              t={core.t}
              onSelect={(key) => documents.setActivePiece?.(tab.id, key)}
            />
          )}
          {garmentPiece && <FinishedGarmentToggle core={core} />}
        </div>
      )}
      <div className="ql-chart-view__workspace" data-region={active ? 'workspace' : undefined}>
        {tab.doc && !tab.loading ? (
          <EditorHost
            // Each piece is its own chart: the editor starts afresh on a switch, with that piece's view and labels.
            key={tab.garment?.active ?? ''}
            core={core}
            tab={tab}
            doc={tab.doc}
            active={active}
            documents={documents}
            density={props.density}
            renderTheme={props.renderTheme}
            onReport={onReport}
            loadEditor={props.loadEditor}
          />
        ) : (
          <OpeningView core={core} tab={tab} />
        )}
        {tipsShown && tab.doc && <FirstChartTips core={core} craft={tab.doc.pattern.craft} onDismiss={dismissTips} />}
        {garmentPiece && active && finishedOpen && (
          <FinishedGarmentDock core={core} tab={tab as SetTab} sources={sources} setActivePiece={documents.setActivePiece?.bind(documents)} />
        )}
      </div>
      {props.statusBar}
    </section>
  );
}
