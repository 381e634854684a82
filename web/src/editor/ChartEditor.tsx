/**
 * The chart editor the editor host mounts: the chart canvas with its renderer
 * and gestures, the keyboard cursor keys, and the editor's own toast and menu
 * for hosts that offer none.
 */
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { ChartRenderer } from '../render';
import { bindEditorCommands, runEditorCommand, type EditorRegistry } from './command-binding';
import { editorLayout, UNMEASURED, type PanelForm } from './layout';
import { platformWord, ToolRail } from './ToolRail';
import { SidePanel } from './SidePanel';
import { editorCommands } from './commands';
import { EditorController, type ControllerOptions } from './controller';
import { CanvasGestures } from './gestures';
import type { EditorHostInputs } from './host';
import { useUiState } from './react-bindings';
import { sourceOf } from './renderer-link';
import './editor.css';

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
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const [cursor, setCursor] = useState<string>('default');
  const toast = useUiState(ctl.store, (s) => s.toast);
  const menu = useUiState(ctl.store, (s) => s.contextMenu);
  const announce = useUiState(ctl.store, (s) => s.announce);
  const t = props.t;

  useEffect(() => {
    ctl.setProps(props);
  });

  useEffect(() => {
    ctl.connect();
    onController?.(ctl);
    return () => {
      onController?.(null);
      ctl.disconnect();
    };
  }, [ctl]); // eslint-disable-line react-hooks/exhaustive-deps

  const formRef = useRef<PanelForm>('docked');
  const commandList = useMemo(
    () => editorCommands(ctl, {
      isCanvasFocused: () => canvasRef.current !== null && document.activeElement === canvasRef.current,
      panelForm: () => formRef.current,
    }),
    [ctl],
  );
  const registry = props.commands;
  useEffect(() => {
    if (!props.active || !registry?.register || !registry.get || !registry.beforeExecute || !registry.notifyStateChanged) return;
    return bindEditorCommands(ctl, registry as EditorRegistry, commandList);
  }, [ctl, props.active, registry, commandList]);

  const commandOf = (id: string) => (props.active ? registry?.get?.(id) : undefined) ?? commandList.find((c) => c.id === id);
  const runCommand = (id: string) => void runEditorCommand(commandList, registry, props.active, id);

  const rootRef = useRef<HTMLDivElement | null>(null);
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

  useEffect(() => {
    if (!props.pendingTool) return;
    ctl.setTool(props.pendingTool);
    props.onPendingToolConsumed?.();
  }, [ctl, props.pendingTool]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const renderer = new ChartRenderer({ canvas, source: sourceOf(doc.pattern), theme: props.renderTheme, lowLatency: true });
    ctl.attachRenderer(renderer);
    ctl.menuReturnFocus = canvas;
    const gestures = new CanvasGestures(ctl, canvas);
    const detach = gestures.attach(canvas);
    const fit = () => {
      const box = canvas.getBoundingClientRect();
      ctl.canvasResized(box.width, box.height, window.devicePixelRatio || 1);
    };
    fit();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(fit) : null;
    observer?.observe(canvas);
    const stopView = ctl.onView(() => setCursor(ctl.panDragging ? 'grabbing' : ctl.panMode ? 'grab' : 'default'));
    return () => {
      stopView();
      observer?.disconnect();
      detach();
      ctl.attachRenderer(null);
      ctl.menuReturnFocus = null;
      renderer.destroy();
    };
  }, [ctl]); // eslint-disable-line react-hooks/exhaustive-deps

  const onKeyDown = (ev: KeyboardEvent<HTMLCanvasElement>) => {
    if (canvasKey(ctl, ev)) ev.preventDefault();
  };

  return (
    <div ref={rootRef} className={`ql-editor ql-editor--${layout.size}${layout.short ? ' ql-editor--short' : ''}`} data-doc={props.docId} data-panel-form={layout.form}>
      {!compact && <ToolRail ctl={ctl} commandOf={commandOf} run={runCommand} compact={false} platform={platformWord(props.platform)} />}
      <canvas
        ref={canvasRef}
        className="ql-editor__canvas"
        tabIndex={0}
        role="application"
        aria-label={t('editor.canvas.label')}
        aria-description={t('editor.canvas.description')}
        style={{ cursor }}
        onKeyDown={onKeyDown}
      />
      <SidePanel ctl={ctl} form={layout.form} />
      {compact && <ToolRail ctl={ctl} commandOf={commandOf} run={runCommand} compact platform={platformWord(props.platform)} />}
      <div className="ql-visually-hidden" aria-live="polite">{announce}</div>
      {toast && (
        <div className="ql-editor__toast" role="status">
          <span>{toast.message}</span>
          {toast.action && (
            <button type="button" onClick={() => { toast.action!.run(); ctl.store.set({ toast: null }); }}>{toast.action.label}</button>
          )}
          <button type="button" aria-label={t('editor.toast.dismiss')} onClick={() => ctl.store.set({ toast: null })}>×</button>
        </div>
      )}
      {menu && <OwnMenu ctl={ctl} />}
    </div>
  );
}

/** The editor's own context menu, used when the host offers none. */
function OwnMenu({ ctl }: { ctl: EditorController }) {
  const menu = useUiState(ctl.store, (s) => s.contextMenu)!;
  const listRef = useRef<HTMLDivElement | null>(null);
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
      style={{ left: menu.x, top: menu.y }}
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
