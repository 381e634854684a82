/**
 * The side panel: docked beside the chart, laid over it, or a bottom sheet on
 * small screens. It shows one view at a time under the big actions; the views
 * arrive with their features.
 */
import { useRef, useSyncExternalStore, type PointerEvent } from 'react';
import type { CommandRecord } from '../../commands';
import type { MessageVars } from '../../strings';
import type { EditorController } from '../canvas/controller';
import { ChartRow, ChartSection } from './ChartSection';
import { FinishedLookPanel } from './FinishedLookPanel';
import { ColorPanel } from './ColorPanel';
import { HistoryPanel } from './HistoryPanel';
import { InstructionsPanel } from './InstructionsPanel';
import { NotesPanel } from './NotesPanel';
import { ProgressPanel } from './ProgressPanel';
import { LayersPanel } from './LayersPanel';
import { MaterialsPanel } from './MaterialsPanel';
import { OutlinePanel } from './OutlinePanel';
import { CloseLinesPanel } from './CloseLinesPanel';
import { TidyPanel } from './TidyPanel';
import { ShadingPanel } from './ShadingPanel';
import { ColorCheckPanel } from './ColorCheckPanel';
import { colorCheckOf } from '../color-check-state';
import { PiecePanel } from './PiecePanel';
import { SelectionPanel, useSelectionTick } from './SelectionPanel';
import { selectionExists, showsSelectionView } from './tool-options';
import { ToolOptions } from './ToolOptions';
import { YarnNeededRow } from './YarnNeededRow';
import { BorderPanel } from './BorderPanel';
import { DraftBar } from './DraftBar';
import { LibraryPanel } from './LibraryPanel';
import { FontLabPanel } from './FontLabPanel';
import { TextPanel } from './TextPanel';
import { instructionsOutcome } from './instructions-view';
import { showInstructionRow, useEditorShare } from './share-rows';
import { TesterNotesPill, TesterNotesView } from '../../share-ui/TesterNotesView';
import {
  backFrom, BIG_ACTION_COMMANDS, bigActions, closePanelPatch, hasBackButton, openNotesPatch, sheetGesture, showsNotesButton,
  sidePanelShown, sidePanelView, SHEET_DRAG_PX, type BigAction, type PanelForm, type SidePanelView,
} from '../layout';
import { useDocumentRevision, useUiState } from '../react-bindings';

/** The tester notes of a running test: the pill in the default view, and their own view. */
function TesterNotes({ ctl, view }: { ctl: EditorController; view: SidePanelView }) {
  const share = ctl.props.share;
  if (!share) return null;
  const t = (key: string, vars?: MessageVars) => ctl.t(key, vars);
  if (view === 'default') {
    return <TesterNotesPill record={share} t={t} onOpen={() => ctl.store.set({ testerNotesOpen: true })} />;
  }
  if (view !== 'testerNotes') return null;
  const { grid } = ctl.doc.pattern;
  const outcome = instructionsOutcome(ctl.doc, ctl.props.instructionFormatDefault);
  return (
    <TesterNotesView
      record={share}
      t={t}
      gridRows={grid.rows}
      gridCols={grid.cols}
      rowCount={outcome.kind === 'rows' ? outcome.rows.count : 0}
      showCell={(row, col) => ctl.setCursor(col, row)}
      showRow={(index) => showInstructionRow(ctl, index)}
    />
  );
}

export interface SidePanelProps {
  ctl: EditorController;
  form: PanelForm;
  run: (id: string, args?: Record<string, unknown>) => void;
  commandOf: (id: string) => CommandRecord | undefined;
  enabled: (id: string) => boolean;
  /** Short labels for the big actions. */
  compact: boolean;
  /** As an overlay, how far above the editor's foot the panel stops (the palette strip's height). */
  overlayBottom?: number;
}

const ACTION_LABEL: Record<BigAction, [string, string]> = {
  instructions: ['panel.instructions', 'panel.instructions'],
  progress: ['panel.progress', 'panel.progressShort'],
  print: ['panel.print', 'panel.printShort'],
};

function BigActions({ ctl, view, run, commandOf, compact }: SidePanelProps & { view: SidePanelView }) {
  const s = useUiState(ctl.store);
  const actions = bigActions(view, ctl.doc.pattern.craft);
  if (actions.length === 0) return null;
  const pressed: Record<BigAction, boolean> = { instructions: view === 'instructions', progress: view === 'progress', print: false };
  const press = (action: BigAction) => {
    const id = BIG_ACTION_COMMANDS[action].find((c) => commandOf(c));
    if (id) run(id);
    else if (action === 'instructions') ctl.store.set({ instructionsOpen: !s.instructionsOpen });
    else ctl.toast(ctl.t('panel.comingSoon'));
  };
  return (
    <div className="ql-side__actions" role="group" aria-label={ctl.t('panel.actions')}>
      {actions.map((a) => (
        <button
          key={a}
          type="button"
          className="ql-side__action"
          aria-pressed={a === 'print' ? undefined : pressed[a]}
          aria-label={ctl.t(ACTION_LABEL[a][0])}
          onClick={() => press(a)}
        >
          {ctl.t(ACTION_LABEL[a][compact ? 1 : 0])}
        </button>
      ))}
    </div>
  );
}

function NotesButton({ ctl, form }: { ctl: EditorController; form: PanelForm }) {
  useDocumentRevision(ctl.doc);
  const hasNotes = ctl.doc.pattern.meta.notes.trim() !== '';
  return (
    <button type="button" className="ql-side__notes" onClick={() => ctl.store.set(openNotesPatch(form))}>
      {ctl.t('panel.notes')}
      {hasNotes && <span className="ql-side__badge">{ctl.t('panel.hasNotes')}</span>}
    </button>
  );
}

/** The finished look's panel: in a finished mode with the redesign on, while no draft takes the panel. */
export function finishedPanelShown(s: { displayMode: string; draftOpen: boolean }, redesign: boolean): boolean {
  return redesign && (s.displayMode === 'virtual' || s.displayMode === 'virtualSymbols') && !s.draftOpen;
}

export function SidePanel(props: SidePanelProps) {
  const { ctl, form } = props;
  const s = useUiState(ctl.store);
  const dragFrom = useRef<number | null>(null);
  const dragged = useRef(false);
  useSelectionTick(ctl, true);
  const colorCheck = colorCheckOf(ctl);
  const colorCheckOpen = useSyncExternalStore(colorCheck.subscribe, () => colorCheck.get().open);
  const testing = useEditorShare(ctl).test !== null;
  const view = sidePanelView(s, { craft: ctl.doc.pattern.craft, colorCheckOpen, selectionView: showsSelectionView(s, selectionExists(ctl)), testing });
  const piece = view === 'selection' && s.floating === 'paste';
  if (!sidePanelShown(form, s)) return null;
  const t = (key: string) => ctl.t(key);

  const grabStart = (ev: PointerEvent<HTMLButtonElement>) => {
    dragFrom.current = ev.clientY;
  };
  const grabEnd = (ev: PointerEvent<HTMLButtonElement>) => {
    if (dragFrom.current === null) return;
    const dy = ev.clientY - dragFrom.current;
    dragFrom.current = null;
    dragged.current = Math.abs(dy) > SHEET_DRAG_PX;
    if (dragged.current) {
      ctl.store.set(sheetGesture(ctl.store.get(), dy, false));
    }
  };

  return (
    <aside
      className={`ql-side ql-side--${form}${form === 'sheet' ? ` ql-side--${s.sheetDetent}` : ''}`}
      style={form === 'overlay' && props.overlayBottom ? { bottom: props.overlayBottom } : undefined}
      aria-label={t('panel.label')}
      data-view={view}
    >
      {form === 'sheet' && (
        <button
          type="button"
          className="ql-side__grabber"
          aria-label={t('panel.grabber')}
          onPointerDown={grabStart}
          onPointerUp={grabEnd}
          onClick={() => {
            // The click that ends a drag is not a tap.
            if (dragged.current) dragged.current = false;
            else ctl.store.set(sheetGesture(ctl.store.get(), 0, true));
          }}
        />
      )}
      <div className="ql-side__bar">
        {hasBackButton(view) && (
          <button type="button" onClick={() => ctl.store.set(backFrom(view, ctl.store.get()))}>{t('panel.back')}</button>
        )}
        {form !== 'docked' && (
          <button type="button" onClick={() => ctl.store.set(closePanelPatch())}>{t('panel.close')}</button>
        )}
      </div>
      <BigActions {...props} view={view} />
      <DraftBar ctl={ctl} run={props.run} enabled={props.enabled} />
      <FontLabPanel ctl={ctl} />
      {showsNotesButton(view) && <NotesButton ctl={ctl} form={form} />}
      <TesterNotes ctl={ctl} view={view} />
      {view === 'history' && <HistoryPanel ctl={ctl} />}
      {view === 'instructions' && <InstructionsPanel ctl={ctl} run={props.run} enabled={props.enabled} />}
      {view === 'progress' && <ProgressPanel ctl={ctl} run={props.run} enabled={props.enabled} />}
      {view === 'notes' && <NotesPanel ctl={ctl} onClose={() => ctl.store.set(backFrom(view, ctl.store.get()))} />}
      {view === 'color' && <ColorPanel ctl={ctl} run={props.run} />}
      {view === 'layers' && <LayersPanel ctl={ctl} run={props.run} enabled={props.enabled} full />}
      {view === 'outline' && <OutlinePanel ctl={ctl} run={props.run} />}
      {view === 'closeLines' && <CloseLinesPanel ctl={ctl} run={props.run} />}
      {view === 'enhance' && <TidyPanel ctl={ctl} run={props.run} />}
      {view === 'shading' && <ShadingPanel ctl={ctl} run={props.run} />}
      {view === 'colorcheck' && <ColorCheckPanel ctl={ctl} />}
      {view === 'default' && finishedPanelShown(s, ctl.props.finishedRedesign === true) && <FinishedLookPanel ctl={ctl} run={props.run} />}
      {view === 'default' && <ToolOptions ctl={ctl} run={props.run} enabled={props.enabled} />}
      {view === 'default' && <BorderPanel ctl={ctl} />}
      {view === 'default' && <TextPanel ctl={ctl} />}
      {view === 'library' && <LibraryPanel ctl={ctl} run={props.run} />}
      {piece && <PiecePanel ctl={ctl} run={props.run} enabled={props.enabled} commandOf={props.commandOf} />}
      {view === 'selection' && !piece && (
        <SelectionPanel ctl={ctl} run={props.run} enabled={props.enabled} exists={(id) => props.commandOf(id) !== undefined} />
      )}
      {(view === 'default' || piece) && <LayersPanel ctl={ctl} run={props.run} enabled={props.enabled} />}
      {view === 'chart' && <ChartSection ctl={ctl} form={form} run={props.run} commandOf={props.commandOf} enabled={props.enabled} />}
      {view === 'default' && <ChartRow ctl={ctl} form={form} />}
      {view === 'materials' && <MaterialsPanel ctl={ctl} run={props.run} commandOf={props.commandOf} />}
      {view === 'default' && <YarnNeededRow ctl={ctl} form={form} />}
    </aside>
  );
}
