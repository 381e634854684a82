/**
 * The chart editor the editor host mounts: the chart canvas with its renderer
 * and gestures, the keyboard cursor keys, and the editor's own toast and menu
 * for hosts that offer none.
 */
import { ProgressSession } from './progress-session';
import { linkPieceTags } from './canvas/piece-tags';
import { spaceMarksDone } from './commands/progress-commands';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { ChartRenderer } from '../render';
import { bindEditorCommands, runEditorCommand, type EditorRegistry } from './commands/command-binding';
import { editorLayout, sidePanelShown, toggleSidePanel, UNMEASURED, type PanelForm } from './layout';
import { FloatBar, HighlightPill, hostNode, ReadOnlyBanner, RowGutterView, ShowPanelButton, TinySquaresNotice, ZoomControl } from './canvas/CanvasSurroundings';
import { isCommandEnabled } from '../commands';
import { AddColorPopover } from './panels/AddColorPopover';
import { OffChartSquares, PieceBar } from './canvas/PieceBar';
import { TurnHandle } from './canvas/TurnHandle';
import { TextDraftFrame } from './canvas/TextDraftFrame';
import { GradientLine } from './canvas/GradientLine';
import { EditorToast } from './canvas/EditorToast';
import { ColorCheckBanner } from './ColorCheckBanner';
import { CloseLinesPreview } from './CloseLinesPreview';
import { claimHostPictures, dropFiles } from './picture-paste';
import { AddRowsColumnsDialog } from './panels/AddRowsColumnsDialog';
import { InsertLinesDialog } from './panels/InsertLinesDialog';
import { MyYarnDialog } from './panels/MyYarnDialog';
import { GaugeDialog } from './photo-tools/GaugeDialog';
import { SkeinDialog } from './photo-tools/SkeinDialog';
import { ClipArtDialog } from './clip-art/ClipArtDialog';
import { PastePictureDialog } from './clip-art/PastePictureDialog';
import { PaletteStrip } from './panels/PaletteStrip';
import { addTracingPhoto } from './layer-ops';
import { MAX_PICTURE_FILE_BYTES } from './picture-header';
import { platformWord, ToolRail } from './panels/ToolRail';
import { SidePanel } from './panels/SidePanel';
import { editorCommands } from './commands/editor-commands';
import { startOutline } from './tools/outline';
import { EditorController, type ControllerOptions } from './canvas/controller';
import { CanvasGestures } from './canvas/gestures';
import type { EditorHostInputs } from './host';
import { useDocumentRevision, useUiState } from './react-bindings';
import { sourceOf } from './canvas/renderer-link';
import './editor.css';
import { releaseThing } from './tools/thing-select';

export interface ChartEditorProps extends EditorHostInputs {
  controllerOptions?: ControllerOptions;
  /** Hands out the controller (the host's commands and tests drive it). */
  onController?: (controller: EditorController | null) => void;
}

/**
 * The menu keys on the canvas open the chart menu at the keyboard cursor; every
 * other key reaches the editor's commands through the window's dispatcher.
 */
export function canvasKey(ctl: EditorController, ev: Pick<KeyboardEvent, 'key' | 'shiftKey' | 'ctrlKey' | 'metaKey' | 'altKey'>): boolean {
  const plainShiftF10 = ev.key === 'F10' && ev.shiftKey && !ev.ctrlKey && !ev.metaKey && !ev.altKey;
  if (ev.key !== 'ContextMenu' && !plainShiftF10) return false;
  ctl.keyboardContextMenu();
  return true;
}

export function ChartEditor(props: ChartEditorProps) {
  const { doc, controllerOptions, onController } = props;
  const ctl = useMemo(() => new EditorController(doc, props, controllerOptions), [doc]); // eslint-disable-line react-hooks/exhaustive-deps
  const rendererRef = useRef<ChartRenderer | null>(null);
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const [cursor, setCursor] = useState<string>('default');
  const menu = useUiState(ctl.store, (s) => s.contextMenu);
  const announce = useUiState(ctl.store, (s) => s.announce);
  const t = props.t;

  const progress = useMemo(() => new ProgressSession(ctl), [ctl]);
  useEffect(() => {
    ctl.setProps(props.progress ? props : { ...props, progress });
  });
  useEffect(() => progress.connect(), [progress]);
  // Smart selection's picture and model go with the editor.
  useEffect(() => () => releaseThing(ctl), [ctl]);
  // Piece tags wait for the renderer: linked again once it exists.
  const [rendererReady, setRendererReady] = useState(false);
  useEffect(() => (rendererReady ? linkPieceTags(ctl) : undefined), [ctl, rendererReady]);
  useEffect(() => progress.rebind(), [progress, props.progressSubject?.key, props.progressSubject?.name]);

  useEffect(() => {
    ctl.connect();
    onController?.(ctl);
    return () => {
      onController?.(null);
      ctl.disconnect();
    };
  }, [ctl]); // eslint-disable-line react-hooks/exhaustive-deps

  const formRef = useRef<PanelForm>('docked');
  const photoInput = useRef<HTMLInputElement | null>(null);
  const commandList = useMemo(
    () => editorCommands(ctl, {
      isCanvasFocused: () => canvasRef.current !== null && document.activeElement === canvasRef.current,
      panelForm: () => formRef.current,
      pickPhoto: () => photoInput.current?.click(),
    }),
    [ctl],
  );
  const registry = props.commands;
  useEffect(() => {
    if (!props.active || !registry?.register || !registry.get || !registry.beforeExecute || !registry.notifyStateChanged) return;
    return bindEditorCommands(ctl, registry as EditorRegistry, commandList);
  }, [ctl, props.active, registry, commandList]);

  // While active, the editor takes the pictures the host receives.
  useEffect(() => (props.active ? claimHostPictures(ctl) : undefined), [ctl, props.active, props.systemPicture]);

  const commandOf = (id: string) => (props.active ? registry?.get?.(id) : undefined) ?? commandList.find((c) => c.id === id);
  const runCommand = (id: string, args?: Record<string, unknown>) => void runEditorCommand(commandList, registry, props.active, id, args);
  const commandEnabled = (id: string) => {
    const record = commandOf(id);
    return !!record && isCommandEnabled(record);
  };
  const addColorOpen = useUiState(ctl.store, (s) => s.addColorOpen);
  const addRowsOpen = useUiState(ctl.store, (s) => s.addRowsColumnsOpen);
  const insertOpen = useUiState(ctl.store, (s) => s.insertLineOpen);
  const myYarnOpen = useUiState(ctl.store, (s) => s.myYarnOpen);
  const skeinFor = useUiState(ctl.store, (s) => s.skeinFor);
  const gaugeOpen = useUiState(ctl.store, (s) => s.gaugeOpen);
  const clipArtOpen = useUiState(ctl.store, (s) => s.clipArtOpen);
  const pasteFile = useUiState(ctl.store, (s) => (s.pastePicture as { file?: unknown } | null)?.file);

  const rootRef = useRef<HTMLDivElement | null>(null);
  const stripHeight = useStripHeight(rootRef);
  const [size, setSize] = useState<{ width: number; height: number }>(UNMEASURED);
  useEffect(() => {
    const root = rootRef.current;
    if (!root || typeof ResizeObserver !== 'function') return;
    const measure = () => {
      const box = root.getBoundingClientRect();
      setSize((was) => (was.width === box.width && was.height === box.height ? was : { width: box.width, height: box.height }));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(root);
    return () => observer.disconnect();
  }, []);
  const pinned = useUiState(ctl.store, (s) => s.inspectorPinned);
  const layout = editorLayout(size.width, size.height, props.settings?.scale, pinned);
  const compact = layout.size === 'compact';
  formRef.current = layout.form;
  const panelState = useUiState(ctl.store, (s) => `${s.inspectorOpen}|${s.inspectorHidden}|${s.displayMode}|${s.floating}`);
  const panelShown = sidePanelShown(layout.form, ctl.store.get());
  const finished = /^virtual/.test(ctl.store.get().displayMode);
  void panelState;

  // Room round a fitted chart follows the layout; the controller refits.
  useEffect(() => {
    ctl.setFitPadding(layout.size === 'regular' ? 48 : 24);
    const box = canvasRef.current?.getBoundingClientRect();
    if (box) ctl.canvasResized(box.width, box.height, window.devicePixelRatio || 1);
  }, [ctl, layout.size]);

  // As an overlay, the side panel opens by itself when a selection or a floating piece comes into being.
  const revision = useDocumentRevision(doc);
  const floating = useUiState(ctl.store, (s) => s.floating);
  const hasSelection = floating !== null || doc.selectionBounds !== null;
  const hadSelection = useRef(hasSelection);
  useEffect(() => {
    if (hasSelection && !hadSelection.current && layout.form === 'overlay') ctl.store.set({ inspectorOpen: true });
    hadSelection.current = hasSelection;
  }, [ctl, hasSelection, layout.form]);

  const pattern = doc.pattern;
  const canvasLabel = t('editor.canvas.chartLabel', {
    title: pattern.meta.title.trim() || t('editor.canvas.untitled'),
    craft: t(`craft.name.${pattern.craft}`),
    cols: pattern.grid.cols,
    rows: pattern.grid.rows,
    cellsPlural: t(`noun.cellsPlural.${pattern.craft}`),
  });
  void revision;
  const showZoom = props.settings?.showZoomSlider !== false;

  useEffect(() => {
    if (!props.pendingTool) return;
    if (props.pendingTool === 'outline') startOutline(ctl);
    else ctl.setTool(props.pendingTool);
    props.onPendingToolConsumed?.();
  }, [ctl, props.pendingTool]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const renderer = new ChartRenderer({ canvas, source: sourceOf(doc.pattern), theme: props.renderTheme, lowLatency: true });
    rendererRef.current = renderer;
    ctl.attachRenderer(renderer);
    setRendererReady(true);
    progress.applyOverlay();
    ctl.menuReturnFocus = canvas;
    const gestures = new CanvasGestures(ctl, canvas);
    const detach = gestures.attach(canvas);
    // The renderer is sized to the device-pixel content box where the page reports it.
    let device: { width: number; height: number } | undefined;
    const fit = () => {
      const box = canvas.getBoundingClientRect();
      ctl.canvasResized(box.width, box.height, window.devicePixelRatio || 1, device);
    };
    fit();
    const observer = typeof ResizeObserver === 'function'
      ? new ResizeObserver((entries) => {
        const size = entries[0]?.devicePixelContentBoxSize?.[0];
        device = size ? { width: size.inlineSize, height: size.blockSize } : undefined;
        fit();
      })
      : null;
    try {
      observer?.observe(canvas, { box: 'device-pixel-content-box' });
    } catch {
      observer?.observe(canvas);
    }
    // A move to a screen of another pixel ratio resizes the backing store.
    let ratioQuery: MediaQueryList | null = null;
    const watchRatio = () => {
      ratioQuery?.removeEventListener('change', onRatio);
      ratioQuery = typeof matchMedia === 'function' ? matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`) : null;
      ratioQuery?.addEventListener('change', onRatio);
    };
    const onRatio = () => {
      device = undefined;
      fit();
      watchRatio();
    };
    watchRatio();
    const stopView = ctl.onView(() => setCursor(ctl.panDragging ? 'grabbing' : ctl.panMode ? 'grab' : 'default'));
    return () => {
      stopView();
      ratioQuery?.removeEventListener('change', onRatio);
      observer?.disconnect();
      detach();
      ctl.attachRenderer(null);
      ctl.menuReturnFocus = null;
      rendererRef.current = null;
      renderer.destroy();
    };
  }, [ctl]); // eslint-disable-line react-hooks/exhaustive-deps

  // A chart whose tab is in the background keeps no pictures of itself; it draws them again when it shows.
  useEffect(() => rendererRef.current?.setShown(props.active), [ctl, props.active, rendererReady]);

  // A theme chosen while the chart is open repaints it in the new colours.
  const themeSeen = useRef(props.renderTheme);
  useEffect(() => {
    if (themeSeen.current === props.renderTheme) return;
    themeSeen.current = props.renderTheme;
    rendererRef.current?.setTheme(props.renderTheme);
  }, [props.renderTheme]);

  const onKeyDown = (ev: KeyboardEvent<HTMLCanvasElement>) => {
    if (canvasKey(ctl, ev) || spaceMarksDone(ctl, ev)) ev.preventDefault();
  };

  return (
    <div
      ref={rootRef}
      className={`ql-editor ql-editor--${layout.size}${layout.short ? ' ql-editor--short' : ''}`}
      data-doc={props.docId}
      data-panel-form={layout.form}
      onDragOver={(ev) => {
        if (!ev.dataTransfer.types.includes('Files')) return;
        ev.preventDefault();
        ev.dataTransfer.dropEffect = 'copy';
      }}
      onDrop={(ev) => {
        const files = [...ev.dataTransfer.files];
        if (files.length === 0) return;
        ev.preventDefault();
        void dropFiles(ctl, files, { x: ev.clientX, y: ev.clientY });
      }}
    >
      {!compact && <ToolRail ctl={ctl} commandOf={commandOf} run={runCommand} compact={false} platform={platformWord(props.platform)} />}
      <div className="ql-editor__main">
        <div
          className="ql-editor__stage"
          data-pan={ctl.panDragging ? 'dragging' : ctl.panMode ? 'true' : undefined}
          data-cursor={cursor}
          data-zoom={showZoom ? 'true' : undefined}
          data-finished={finished ? 'true' : undefined}
          data-flswitch={props.finishedRedesign ? 'true' : undefined}
        >
          <canvas
            ref={canvasRef}
            className="ql-editor__canvas"
            tabIndex={0}
            role="application"
            aria-roledescription={t('editor.canvas.roleDescription')}
            aria-label={canvasLabel}
            aria-description={t('editor.canvas.description')}
            style={{ cursor }}
            onKeyDown={onKeyDown}
          />
          <CloseLinesPreview ctl={ctl} />
          {floating === 'paste' && <OffChartSquares ctl={ctl} />}
          {!(finished && props.finishedRedesign) && <RowGutterView ctl={ctl} />}
          {showZoom && <ZoomControl ctl={ctl} run={runCommand} onHeight={(px) => ctl.setBottomInset(px + 8)} />}
          <ReadOnlyBanner ctl={ctl} />
          <HighlightPill ctl={ctl} />
          <ColorCheckBanner ctl={ctl} />
          {floating === 'paste' && <PieceBar ctl={ctl} run={runCommand} commandOf={commandOf} platform={platformWord(props.platform)} />}
          {floating === 'paste' && <TurnHandle ctl={ctl} run={runCommand} />}
          <GradientLine ctl={ctl} />
          <TextDraftFrame ctl={ctl} />
          <FloatBar ctl={ctl} run={runCommand} />
          {!panelShown && !props.panelToggleInChrome && (
            <ShowPanelButton ctl={ctl} onShow={() => ctl.store.set(toggleSidePanel(layout.form, ctl.store.get()))} />
          )}
        </div>
        <div className="ql-editor__notices">
          {!(finished && props.finishedRedesign) && <TinySquaresNotice ctl={ctl} layout={layout.size} />}
          {hostNode(props.canvasNotices)}
          {hostNode(props.canvasGuidance)}
        </div>
        <PaletteStrip ctl={ctl} run={runCommand} enabled={commandEnabled} />
        {addColorOpen && <AddColorPopover ctl={ctl} />}
      </div>
      <SidePanel ctl={ctl} form={layout.form} run={runCommand} commandOf={commandOf} enabled={commandEnabled} compact={layout.size !== 'regular'} overlayBottom={stripHeight} />
      {compact && <ToolRail ctl={ctl} commandOf={commandOf} run={runCommand} compact platform={platformWord(props.platform)} />}
      {addRowsOpen && <AddRowsColumnsDialog ctl={ctl} />}
      {insertOpen && <InsertLinesDialog ctl={ctl} />}
      {myYarnOpen && <MyYarnDialog ctl={ctl} />}
      {skeinFor && <SkeinDialog ctl={ctl} colorKey={skeinFor.key} />}
      {gaugeOpen && <GaugeDialog ctl={ctl} />}
      {clipArtOpen && <ClipArtDialog ctl={ctl} />}
      {pasteFile instanceof Blob && <PastePictureDialog ctl={ctl} file={pasteFile as File} />}
      <div className="ql-visually-hidden" aria-live="polite">{announce}</div>
      <EditorToast ctl={ctl} form={layout.form} />
      {menu && <OwnMenu ctl={ctl} />}
      <input
        ref={photoInput}
        type="file"
        hidden
        accept=".jpg,.jpeg,.png,.webp,.gif,.bmp"
        title={t('layers.photo.defaultName')}
        onChange={(ev) => {
          const file = ev.target.files?.[0];
          ev.target.value = '';
          if (!file) return;
          // Too many bytes is refused before the file is even read.
          if (file.size > MAX_PICTURE_FILE_BYTES) ctl.toast(t('layers.photo.tooBig'));
          else void file.arrayBuffer().then((buffer) => addTracingPhoto(ctl, { name: file.name, bytes: new Uint8Array(buffer) }));
        }}
      />
    </div>
  );
}

/**
 * The palette strip's height, kept as it changes: an overlay side panel stops
 * above the strip so Add color and the rest of the strip stay in reach while it is open.
 */
function useStripHeight(rootRef: { current: HTMLDivElement | null }): number {
  const [height, setHeight] = useState(0);
  useEffect(() => {
    const strip = rootRef.current?.querySelector<HTMLElement>('.ql-strip');
    if (!strip || typeof ResizeObserver === 'undefined') return;
    const measure = () => setHeight(Math.ceil(strip.getBoundingClientRect().height));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(strip);
    return () => observer.disconnect();
  }, [rootRef]);
  return height;
}

/** The editor's own context menu, used when the host offers none. */
function OwnMenu({ ctl }: { ctl: EditorController }) {
  const menu = useUiState(ctl.store, (s) => s.contextMenu)!;
  const listRef = useRef<HTMLDivElement | null>(null);
  const [place, setPlace] = useState({ left: menu.x, top: menu.y });
  // Placed at the requested point, then moved to stay 8 px inside the window.
  useLayoutEffect(() => {
    const box = listRef.current?.getBoundingClientRect();
    if (!box) return;
    const left = Math.max(8, Math.min(menu.x, window.innerWidth - 8 - box.width));
    const top = Math.max(8, Math.min(menu.y, window.innerHeight - 8 - box.height));
    setPlace({ left, top });
  }, [menu]);
  useEffect(() => {
    listRef.current?.querySelector<HTMLButtonElement>('[role="menuitem"]:not([disabled])')?.focus();
  }, [menu]);
  const close = () => {
    ctl.closeContextMenu();
    menu.returnFocus?.focus({ preventScroll: true });
  };
  const onKeyDown = (ev: KeyboardEvent<HTMLDivElement>) => {
    const items = [...(listRef.current?.querySelectorAll<HTMLButtonElement>('[role="menuitem"]:not([disabled])') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    if (ev.key === 'Escape') close();
    else if (ev.key === 'ArrowDown') items[(at + 1) % items.length]?.focus();
    else if (ev.key === 'ArrowUp') items[(at - 1 + items.length) % items.length]?.focus();
    else if (ev.key === 'Home') items[0]?.focus();
    else if (ev.key === 'End') items.at(-1)?.focus();
    else if (ev.key === 'Tab') close();
    else return;
    ev.preventDefault();
    ev.stopPropagation();
  };
  return (
    <div
      ref={listRef}
      className="ql-editor__menu"
      role="menu"
      aria-label={menu.label}
      style={place}
      onKeyDown={onKeyDown}
      onBlur={(ev) => { if (!ev.currentTarget.contains(ev.relatedTarget as Node | null)) ctl.closeContextMenu(); }}
    >
      {menu.items.map((item) => (
        <button
          key={item.id}
          type="button"
          role="menuitem"
          disabled={item.disabled}
          title={item.disabled ? item.reason : undefined}
          onClick={() => { close(); item.run(); }}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}
